// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The script object and the compile operations shared by Trelvano (script
// handler, configuration explorer) and Quillotra (syntax check, new files).

#include "main/outputlines.h"
#include "scripting/scripthost.h"

#include <QString>

#include <functional>

// One compiled script with the program's functions bound to it, as the
// windows and trelvano-run use it: lines go to an output list, errors to a
// handler, texts are Qt's.
class TCustomPascalScript final : public TScriptHost {
public:
    TCustomPascalScript();
    ~TCustomPascalScript() override;

    TOutputLines *Output = nullptr; // Write and Clear; runtime errors of OnMessage (not owned)
    // The script file's name without folder (set by CompileFile); runtime
    // errors name it.
    QString FileName;

    // Where runtime errors caught by RunOnMessage, by the script handler's
    // FireOnStop and by timer callbacks go. Unset: "Runtime error: <message>"
    // to Output, and timer callback errors are dropped (as the time manager
    // drops any error of a timer callback).
    std::function<void(const QString &message)> RuntimeErrorHandler;

    // One compiler message as the engine reports it.
    struct Message {
        enum Kind { Error, Warning, Hint } kind = Error;
        int row = 0;     // 1-based, in the file as written
        int column = 0;  // 1-based
        QString text;
    };

    // Compiles a complete program text (CompileFile appends "begin end.").
    bool compileText(const QByteArray &text);
    int messageCount() const;
    const Message &message(int index) const;
    // "[Error] (12:5): Unknown identifier 'Foo'"
    static QString messageLine(const Message &message);

    // Reports a caught runtime error: to RuntimeErrorHandler, else as the
    // line "Runtime error: <message>" to Output.
    void reportRuntimeError(const QString &message);

    // The engine's message with the file name and position:
    // "Division by zero (in 'counter.pas' at 12:5)".
    QString locatedMessage(const std::string &message, int row, int column) const;

    void writeOutput(std::string_view line) override;
    void clearOutput() override;
    void reportError(const std::string &message) override;
    void reportTimerError(const std::string &message) override;
    std::string scriptName() const override;

private:
    std::vector<Message> m_messages; // of the last compile
};

// Compiles one script file into the object: the "Compiling '" line, the
// message lines and the summary go to messages when given. A file that
// cannot be read (see readScriptSource) throws std::runtime_error after the
// "Compiling '" line. Nothing beside the script is written or deleted.
bool CompileFile(TCustomPascalScript &script, const QString &fileName, TOutputLines *messages);

// Syntax check of one file with its own script object; lines to messages.
// Signal and message names are checked against databases when given.
bool CompileScriptFile(const QString &fileName, TOutputLines *messages, const TDatabaseSet *databases = nullptr);

// The 47 lines of a new script, each ended by CR LF.
QString GetScriptTemplate();

// The summary line after a compile with messageCount messages of all kinds.
QString compileSummary(bool success, int messageCount);
