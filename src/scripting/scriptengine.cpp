// SPDX-License-Identifier: GPL-3.0-or-later
// The script object of the windows and trelvano-run: Qt's strings, the
// output list and the runtime error handler over the plain script object.

#include "scripting/scriptengine.h"

#include "scripting/rtllocale.h"

namespace {

TCustomPascalScript::Message::Kind messageKind(TScriptHost::CompileMessage::Kind kind)
{
    switch (kind) {
    case TScriptHost::CompileMessage::Error: return TCustomPascalScript::Message::Error;
    case TScriptHost::CompileMessage::Warning: return TCustomPascalScript::Message::Warning;
    case TScriptHost::CompileMessage::Hint: return TCustomPascalScript::Message::Hint;
    }
    return TCustomPascalScript::Message::Error;
}

} // namespace

TCustomPascalScript::TCustomPascalScript() : TScriptHost(&SystemFormatSettings) {}

TCustomPascalScript::~TCustomPascalScript() = default;

bool TCustomPascalScript::compileText(const QByteArray &text)
{
    const bool ok = compileSource(std::string_view(text.constData(), size_t(text.size())));
    m_messages.clear();
    for (const CompileMessage &m : compileMessages())
        m_messages.push_back({messageKind(m.kind), m.row, m.column, QString::fromStdString(m.text)});
    return ok;
}

int TCustomPascalScript::messageCount() const { return int(m_messages.size()); }

const TCustomPascalScript::Message &TCustomPascalScript::message(int index) const
{
    return m_messages.at(size_t(index));
}

QString TCustomPascalScript::messageLine(const Message &message)
{
    // Indexed by the kind's number, so the order must follow Message::Kind.
    static const char *const kinds[] = {"Error", "Warning", "Hint"};
    // The module name between "] " and "(" is always empty for a script file.
    return QStringLiteral("[%1] (%2:%3): %4")
        .arg(QLatin1String(kinds[message.kind]), QString::number(message.row), QString::number(message.column),
             message.text);
}

QString TCustomPascalScript::locatedMessage(const std::string &message, int row, int column) const
{
    return QString::fromStdString(locatedError(message, row, column));
}

void TCustomPascalScript::reportRuntimeError(const QString &message)
{
    // The handler takes precedence and gets the bare message; the prefix is added only for Output.
    // With neither set the message is dropped.
    if (RuntimeErrorHandler)
        RuntimeErrorHandler(message);
    else if (Output)
        Output->Add(QStringLiteral("Runtime error: ") + message);
}

void TCustomPascalScript::writeOutput(std::string_view line)
{
    if (Output)
        Output->Add(QString::fromUtf8(line.data(), qsizetype(line.size())));
}

void TCustomPascalScript::clearOutput()
{
    if (Output)
        Output->Clear();
}

void TCustomPascalScript::reportError(const std::string &message)
{
    reportRuntimeError(QString::fromStdString(message));
}

void TCustomPascalScript::reportTimerError(const std::string &message)
{
    // Without a handler the error is dropped, as the time manager would.
    if (RuntimeErrorHandler)
        RuntimeErrorHandler(QString::fromStdString(message));
}

std::string TCustomPascalScript::scriptName() const { return FileName.toStdString(); }
