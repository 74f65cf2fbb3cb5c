// SPDX-License-Identifier: GPL-3.0-or-later
// The text of a new script file.

#include "scripting/scriptengine.h"

#include <QLatin1String>

#include <iterator>

namespace {

// Two slashes and 87 hyphens.
QString dashLine()
{
    // The line is 89 characters long in total, without a line break; the caller adds that.
    return QStringLiteral("//") + QString(87, QLatin1Char('-'));
}

} // namespace

// Lists the text line by line and joins it at the end. The four event procedures have empty
// bodies, so a new script declares them all but does nothing until they are filled in.
QString GetScriptTemplate()
{
    const QString dash = dashLine();
    // Entries carry no line ending of their own, and an empty QString stands for a blank line.
    const QString lines[] = {
        dash,
        QStringLiteral("// Global variables"),
        dash,
        QString(),
        QString(),
        dash,
        QStringLiteral("// NAME:           OnStart"),
        QStringLiteral("// DESCRIPTION:    Called each time a measurement is started."),
        dash,
        QStringLiteral("procedure OnStart;"),
        QStringLiteral("begin"),
        QString(),
        QStringLiteral("end;"),
        QString(),
        dash,
        QStringLiteral("// NAME:           OnStop"),
        QStringLiteral("// DESCRIPTION:    Called each time a measurement is stopped."),
        dash,
        QStringLiteral("procedure OnStop;"),
        QStringLiteral("begin"),
        QString(),
        QStringLiteral("end;"),
        QString(),
        dash,
        QStringLiteral("// NAME:           OnKey"),
        QStringLiteral("// PARAMETER:      key ASCII value of the key."),
        QStringLiteral("// DESCRIPTION:    Called each time a key is pressed."),
        dash,
        QStringLiteral("procedure OnKey(key: Char);"),
        QStringLiteral("begin"),
        QString(),
        QStringLiteral("end;"),
        QString(),
        dash,
        QStringLiteral("// NAME:           OnMessage"),
        QStringLiteral("// PARAMETER:      msg CAN message contents:"),
        QStringLiteral("//                       msg.id     --> message identifier"),
        QStringLiteral("//                       msg.dlc    --> number of data bytes in the message"),
        QStringLiteral("//                       msg.ext    --> true if the identifier is 29-bit."),
        QStringLiteral("//                       msg.data[] --> array with message data bytes."),
        QStringLiteral("// DESCRIPTION:    Called each time a CAN message was received."),
        dash,
        QStringLiteral("procedure OnMessage(msg: TScriptMsg);"),
        QStringLiteral("begin"),
        QString(),
        QStringLiteral("end;"),
        QString(),
    };
    // Checked when compiling, so adding or removing an entry means changing this number too: 5
    // lines for the variables block, 9 each for OnStart and OnStop, 10 for OnKey and 14 for
    // OnMessage make 47.
    static_assert(std::size(lines) == 47, "a new script has 47 lines");

    QString text;
    // Each entry gets CR LF on every platform, the last one included, so the text ends with a line
    // break. Writing it through a stream that translates line ends could double the CR.
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}
