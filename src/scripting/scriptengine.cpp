// The script object. (The engine binding follows as soon as the engine's
// host interface is in place; until then nothing compiles.)

#include "scripting/scriptengine.h"

#include "scripting/scripthandler.h"

struct TCustomPascalScript::State {
    std::vector<Message> messages;
    bool compiled = false;
};

TCustomPascalScript::TCustomPascalScript() : m_state(std::make_unique<State>()) {}
TCustomPascalScript::~TCustomPascalScript() = default;

bool TCustomPascalScript::compileText(const QByteArray &)
{
    m_state->messages.clear();
    m_state->messages.push_back({Message::Error, 1, 1, QStringLiteral("No script engine")});
    m_state->compiled = false;
    return false;
}

bool TCustomPascalScript::isCompiled() const { return m_state->compiled; }
int TCustomPascalScript::messageCount() const { return int(m_state->messages.size()); }
const TCustomPascalScript::Message &TCustomPascalScript::message(int index) const
{
    return m_state->messages.at(size_t(index));
}

QString TCustomPascalScript::messageLine(const Message &message)
{
    static const char *const kinds[] = {"Error", "Warning", "Hint"};
    // The module name between "] " and "(" is always empty for a script file.
    return QStringLiteral("[%1] (%2:%3): %4")
        .arg(QLatin1String(kinds[message.kind]))
        .arg(message.row)
        .arg(message.column)
        .arg(message.text);
}

bool TCustomPascalScript::hasOnStart() const { return false; }
bool TCustomPascalScript::hasOnStop() const { return false; }
bool TCustomPascalScript::hasOnKey() const { return false; }
bool TCustomPascalScript::hasOnMessage() const { return false; }

void TCustomPascalScript::RunOnStart() {}
void TCustomPascalScript::RunOnStop() {}
void TCustomPascalScript::RunOnKey(char) {}
void TCustomPascalScript::RunOnMessage(const TScriptMsg &) {}

void TCustomPascalScript::reportRuntimeError(const QString &message)
{
    if (RuntimeErrorHandler)
        RuntimeErrorHandler(message);
    else if (Output)
        Output->Add(QStringLiteral("Runtime error: ") + message);
}
