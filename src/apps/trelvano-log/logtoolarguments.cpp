// SPDX-License-Identifier: GPL-3.0-or-later
#include "logtoolarguments.h"

#include "main/commandline.h"

// Turns the arguments of trelvano-log into a TLogToolCommand in two passes. The first argument
// picks the action, then a loop sorts the rest into inputs and the options that action accepts,
// and a closing switch checks that the action got what it needs. The format of convert is settled
// only in that switch, because it may depend on the output name, which is the last input. Each
// failure puts one line in error and returns false; command may then be half filled, so it is to
// be used only after true.
QString logToolUsage()
{
    return QStringLiteral("Usage: trelvano-log decode --db FILE [--db FILE ...] IN [-o OUT.csv]\n"
                          "       trelvano-log info FILE...\n"
                          "       trelvano-log convert IN OUT [--format NAME]\n"
                          "       trelvano-log plot --db FILE [--db FILE ...] IN --signal MESSAGE.SIGNAL [--signal ...]\n"
                          "                         -o OUT.png|OUT.svg [--size WxH]");
}

bool parseLogToolArguments(const QStringList &args, TLogToolCommand &command, QString &error)
{
    // Starts from the defaults, so a command object used before keeps no databases, inputs or
    // format from its last parse.
    command = TLogToolCommand();
    if (args.isEmpty()) {
        error = QStringLiteral("No command given.");
        return false;
    }
    const QString verb = args.first();
    if (verb == QLatin1String("decode"))
        command.action = TLogToolAction::Decode;
    else if (verb == QLatin1String("info"))
        command.action = TLogToolAction::Info;
    else if (verb == QLatin1String("convert"))
        command.action = TLogToolAction::Convert;
    else if (verb == QLatin1String("plot"))
        command.action = TLogToolAction::Plot;
    else {
        error = QStringLiteral("Unknown command: %1").arg(verb);
        return false;
    }

    QString formatName;
    bool haveOutput = false;
    bool optionsEnded = false;
    for (int i = 1; i < args.size(); ++i) {
        QString arg = args.at(i);
        // Once "--" was seen, every argument is an input, so "-- -a.log" reads a file whose name
        // starts with a dash.
        if (optionsEnded || !IsOptionArgument(arg)) {
            command.inputs << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        QString value;
        bool hasValue = false;
        // Only long options are split, at the first "=": "--db=a=b.dbc" gives the value "a=b.dbc".
        // A short "-o=x.csv" stays whole and ends as an unknown option.
        const int eq = arg.indexOf(QLatin1Char('='));
        if (arg.startsWith(QLatin1String("--")) && eq > 0) {
            value = arg.mid(eq + 1);
            arg = arg.left(eq);
            hasValue = true;
        }
        // The same option can be right for one action and unknown for another: --size passes for
        // plot but not for decode, and info accepts none. A new option has to be added here as
        // well as in the chain below, whose last branch takes whatever is left.
        const bool takesValue = (command.action == TLogToolAction::Decode &&
                                 (arg == QLatin1String("--db") || arg == QLatin1String("-o") ||
                                  arg == QLatin1String("--output"))) ||
                                (command.action == TLogToolAction::Convert && arg == QLatin1String("--format")) ||
                                (command.action == TLogToolAction::Plot &&
                                 (arg == QLatin1String("--db") || arg == QLatin1String("-o") ||
                                  arg == QLatin1String("--output") || arg == QLatin1String("--signal") ||
                                  arg == QLatin1String("--size")));
        if (!takesValue) {
            // Quotes args.at(i) and not arg, which has already lost its "=value" part.
            error = QStringLiteral("Unknown option for %1: %2").arg(verb, args.at(i));
            return false;
        }
        if (!hasValue) {
            if (i + 1 >= args.size()) {
                error = QStringLiteral("Option %1 needs a value.").arg(arg);
                return false;
            }
            // The next argument is taken whatever it looks like, even with a leading dash, and the
            // loop does not see it again.
            value = args.at(++i);
        }
        // Catches "--db=" as well as an empty next argument. The code below relies on it: an empty
        // output or formatName there means the option was not given.
        if (value.isEmpty()) {
            error = QStringLiteral("Option %1 needs a value.").arg(arg);
            return false;
        }
        if (arg == QLatin1String("--db")) {
            command.databases << value;
        } else if (arg == QLatin1String("--signal")) {
            // Splits at the first dot only to check the form; the whole text is stored. No dot
            // (-1) and a leading dot (0) both fail dot <= 0, and "Engine." fails because its dot
            // at 6 is the last of 7 characters.
            const int dot = value.indexOf(QLatin1Char('.'));
            if (dot <= 0 || dot == value.size() - 1) {
                error = QStringLiteral("--signal takes MESSAGE.SIGNAL: %1").arg(value);
                return false;
            }
            command.signalNames << value;
        } else if (arg == QLatin1String("--size")) {
            // Lower case first, so "1600X900" works too. "1600" or "1x2x3" does not give two
            // parts, which leaves wide and high false and is refused below together with text that
            // is no number.
            const QStringList parts = value.toLower().split(QLatin1Char('x'));
            bool wide = false, high = false;
            const int width = parts.size() == 2 ? parts[0].toInt(&wide) : 0;
            const int height = parts.size() == 2 ? parts[1].toInt(&high) : 0;
            if (!wide || !high || width < 100 || height < 100 || width > 16384 || height > 16384) {
                error = QStringLiteral("--size takes WIDTHxHEIGHT in pixels, 100 to 16384 each: %1").arg(value);
                return false;
            }
            command.size = QSize(width, height);
        } else if (arg == QLatin1String("--format")) {
            if (!formatName.isEmpty()) {
                error = QStringLiteral("Option --format given twice.");
                return false;
            }
            formatName = value;
        } else {
            // Only -o and --output get here, so the two spellings share one flag and "-o a.csv
            // --output b.csv" is refused.
            if (haveOutput) {
                error = QStringLiteral("Option -o given twice.");
                return false;
            }
            command.output = value;
            haveOutput = true;
        }
    }

    switch (command.action) {
    case TLogToolAction::Decode:
        if (command.databases.isEmpty()) {
            error = QStringLiteral("decode needs at least one --db FILE.");
            return false;
        }
        if (command.inputs.size() != 1) {
            error = command.inputs.isEmpty() ? QStringLiteral("decode needs a log file.")
                                             : QStringLiteral("decode takes one log file.");
            return false;
        }
        return true;
    case TLogToolAction::Plot:
        if (command.databases.isEmpty()) {
            error = QStringLiteral("plot needs at least one --db FILE.");
            return false;
        }
        if (command.inputs.size() != 1) {
            error = command.inputs.isEmpty() ? QStringLiteral("plot needs a log file.")
                                             : QStringLiteral("plot takes one log file.");
            return false;
        }
        if (command.signalNames.isEmpty()) {
            error = QStringLiteral("plot needs at least one --signal MESSAGE.SIGNAL.");
            return false;
        }
        if (command.output.isEmpty()) {
            error = QStringLiteral("plot needs -o OUT.png or -o OUT.svg.");
            return false;
        }
        return true;
    case TLogToolAction::Info:
        if (command.inputs.isEmpty()) {
            error = QStringLiteral("info needs at least one file.");
            return false;
        }
        return true;
    case TLogToolAction::Convert:
        if (command.inputs.size() != 2) {
            error = QStringLiteral("convert needs an input and an output file.");
            return false;
        }
        // From "in.log out.asc" this leaves inputs with "in.log" alone and moves "out.asc" to
        // output, as main() expects when it passes inputs.first() and output on.
        command.output = command.inputs.takeLast();
        if (!formatName.isEmpty()) {
            // A name given with --format wins over the extension. Both branches refuse an empty
            // result, because main() dereferences command.format without a check.
            command.format = LogFormatOfName(formatName);
            if (!command.format) {
                error = QStringLiteral("Unknown log format: %1 (known: %2).").arg(formatName, LogFormatNames());
                return false;
            }
        } else {
            command.format = LogFormatOfExtension(command.output);
            if (!command.format) {
                error = QStringLiteral("The extension of %1 names no log format: use .log, .asc, .trc or .blf, "
                                       "or name the format with --format (%2).")
                            .arg(command.output, LogFormatNames());
                return false;
            }
        }
        return true;
    }
    return true;
}
