// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/runoptions.h"

#include "replay/replayentry.h"

#include <cmath>

// Turns a command line into a TRunOptions or a one-line error, and words the usage and summary
// lines. parseRunArguments walks the arguments once from left to right; --speed and --loop change
// the last replay collected so far, so their place matters. The log format is settled after the
// walk, because --log and --log-format may come in either order. Files are only named here, not
// opened.
QString runUsage()
{
    return QStringLiteral("Usage: trelvano-run CONFIG [--duration SECONDS] [--log FILE [--log-format NAME]] "
                          "[--replay FILE [--speed X] [--loop]]...");
}

namespace {

// Seconds as "." decimal text (never the locale's separator) to milliseconds.
bool parseSeconds(const QString &text, int64_t &ms)
{
    bool ok = false;
    const double seconds = text.trimmed().toDouble(&ok); // QString::toDouble uses the C locale
    // NaN would slip through both comparisons, so isfinite has to catch it. The upper limit keeps
    // the product at 1e12 milliseconds, well inside int64_t. On refusal ms is left alone.
    if (!ok || !std::isfinite(seconds) || seconds < 0 || seconds > 1e9)
        return false;
    // Rounds to the nearest millisecond: "1.5" gives 1500, "0.0004" gives 0.
    ms = int64_t(std::llround(seconds * 1000.0));
    return true;
}

} // namespace

bool parseRunArguments(const QStringList &args, TRunOptions &options, QString &error)
{
    // Starts from the defaults, so nothing survives from an earlier call. After a failure options
    // holds whatever was parsed up to then.
    options = TRunOptions();
    bool haveDuration = false;
    bool haveLog = false;
    bool speedGiven = false; // for the last --replay
    QString formatName;
    for (int i = 0; i < args.size(); ++i) {
        QString arg = args.at(i);
        QString value;
        bool hasValue = false;
        // Splits at the first "=": "--log=a=b.asc" gives the value "a=b.asc". An argument without
        // leading dashes is not split, so a configuration file name may contain "=".
        const int eq = arg.indexOf(QLatin1Char('='));
        if (arg.startsWith(QLatin1String("--")) && eq > 0) {
            value = arg.mid(eq + 1);
            arg = arg.left(eq);
            hasValue = true;
        }
        // Handled apart from the options below, since it must not take the next argument as its
        // value.
        if (arg == QLatin1String("--loop")) {
            // The empty check stands before last(), which needs an entry to return.
            if (hasValue || options.replays.isEmpty() || options.replays.last().loop) {
                error = hasValue ? QStringLiteral("Option --loop takes no value.")
                                 : options.replays.isEmpty() ? QStringLiteral("Option --loop needs a --replay before it.")
                                                             : QStringLiteral("Option --loop given twice for one replay.");
                return false;
            }
            options.replays.last().loop = true;
            continue;
        }
        if (arg == QLatin1String("--duration") || arg == QLatin1String("--log") ||
            arg == QLatin1String("--log-format") || arg == QLatin1String("--replay") || arg == QLatin1String("--speed")) {
            if (!hasValue) {
                if (i + 1 >= args.size()) {
                    error = QStringLiteral("Option %1 needs a value.").arg(arg);
                    return false;
                }
                // Takes the next argument whatever it looks like, and steps over it. "--duration
                // -1" therefore reports an invalid duration rather than an unknown option.
                value = args.at(++i);
            }
            if (arg == QLatin1String("--duration")) {
                // haveDuration is tested first, so a second --duration is refused before
                // parseSeconds can overwrite the first value.
                if (haveDuration || !parseSeconds(value, options.durationMs)) {
                    error = haveDuration ? QStringLiteral("Option --duration given twice.")
                                         : QStringLiteral("Invalid duration: %1").arg(value);
                    return false;
                }
                haveDuration = true;
            } else if (arg == QLatin1String("--replay")) {
                if (value.isEmpty()) {
                    error = QStringLiteral("Option --replay needs a file name.");
                    return false;
                }
                // Sets the file alone; speed and loop keep their defaults of 1.0 and false until
                // options after it change them.
                options.replays.append({value});
                speedGiven = false;
            } else if (arg == QLatin1String("--speed")) {
                bool number = false;
                const double speed = value.trimmed().toDouble(&number);
                if (options.replays.isEmpty() || speedGiven || !number || !std::isfinite(speed) ||
                    speed < TReplayEntry::MinSpeed || speed > TReplayEntry::MaxSpeed) {
                    error = options.replays.isEmpty() ? QStringLiteral("Option --speed needs a --replay before it.")
                            : speedGiven ? QStringLiteral("Option --speed given twice for one replay.")
                                         : QStringLiteral("Invalid speed: %1 (a factor from 0.01 to 1000)").arg(value);
                    return false;
                }
                options.replays.last().speed = speed;
                // A flag is needed because the default 1.0 is also a speed the user may give; for
                // --loop the value itself tells whether it was given.
                speedGiven = true;
            } else if (arg == QLatin1String("--log-format")) {
                // An empty formatName stands for "not given yet", which works because an empty
                // value is refused here.
                if (!formatName.isEmpty() || value.isEmpty()) {
                    error = formatName.isEmpty() ? QStringLiteral("Option --log-format needs a format name.")
                                                 : QStringLiteral("Option --log-format given twice.");
                    return false;
                }
                formatName = value;
            } else {
                if (haveLog || value.isEmpty()) {
                    error = haveLog ? QStringLiteral("Option --log given twice.")
                                    : QStringLiteral("Option --log needs a file name.");
                    return false;
                }
                options.logFile = value;
                haveLog = true;
            }
        } else if (arg.startsWith(QLatin1String("--")) || (arg.startsWith(QLatin1Char('-')) && arg.size() > 1)) {
            // Quotes the argument as typed, since arg has lost any "=value" part by now.
            error = QStringLiteral("Unknown option: %1").arg(args.at(i));
            return false;
        } else if (options.configFile.isEmpty()) {
            // A lone "-" also lands here, because the option test asks for more than one
            // character.
            options.configFile = arg;
        } else {
            error = QStringLiteral("Only one configuration file may be given.");
            return false;
        }
    }
    if (options.configFile.isEmpty()) {
        error = QStringLiteral("No configuration file given.");
        return false;
    }
    // A given name wins over the extension, so "--log run.txt --log-format NAME" works although
    // .txt is not among the known extensions. The name is checked before the missing --log is
    // reported.
    if (!formatName.isEmpty()) {
        const std::optional<TLogFormat> format = LogFormatOfName(formatName);
        if (!format) {
            error = QStringLiteral("Unknown log format: %1 (known: %2).").arg(formatName, LogFormatNames());
            return false;
        }
        if (!haveLog) {
            error = QStringLiteral("Option --log-format needs --log.");
            return false;
        }
        options.logFormat = *format;
    } else if (haveLog) {
        // Without --log there is nothing to derive, and logFormat keeps its default.
        const std::optional<TLogFormat> format = LogFormatOfExtension(options.logFile);
        if (!format) {
            error = QStringLiteral("The extension of the log file %1 names no log format: use .log, .asc, .trc or .blf, "
                                   "or name the format with --log-format (%2).")
                        .arg(options.logFile, LogFormatNames());
            return false;
        }
        options.logFormat = *format;
    }
    return true;
}

// Converts with QString::number, which uses no locale: a million reads 1000000, without group
// separators.
QString runSummaryLine(uint32_t txCount, uint32_t rxCount, int32_t tracedCount)
{
    return QStringLiteral("Tx: %1  Rx: %2  Traced: %3")
        .arg(QString::number(txCount), QString::number(rxCount), QString::number(tracedCount));
}
