// SPDX-License-Identifier: GPL-3.0-or-later
// The runtime library's date and time settings taken from a Qt locale.

#include "scripting/rtllocale.h"

#include <QLocale>
#include <QString>

#include <string_view>

namespace {

// Turns a Qt locale into the date and time settings that Pascal-style formatting expects.
// FormatSettingsOfLocale() first finds the two separators in the locale's own formats, then passes
// them to pascalDateTimeFormat(), which rewrites each Qt format letter by letter. Names of months
// and days and the AM and PM texts are copied as UTF-8. The system's settings are built once and
// serve as the default when the runtime library is registered.
bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string toUtf8(const QString &text)
{
    return text.toStdString();
}

// The first separator of a Qt format among the candidates, outside quotes.
char firstSeparator(const QString &qtFormat, std::string_view candidates, char fallback)
{
    // The format's order decides, not that of the candidates: "dd.MM.yyyy" gives '.'. Quoted text
    // is passed over, as a full stop or dash there is no separator.
    bool quoted = false;
    for (const QChar ch : qtFormat) {
        if (ch == u'\'')
            quoted = !quoted;
        else if (!quoted && ch.unicode() < 0x80 && candidates.find(char(ch.unicode())) != std::string_view::npos)
            return char(ch.unicode());
    }
    return fallback;
}

} // namespace

// Reads runs of equal letters and writes their Pascal counterparts. With ':' as time separator
// "HH:mm:ss t" becomes "hh:nn:ss", and "d 'de' MMMM" becomes d "de" mmmm.
std::string pascalDateTimeFormat(const QString &qtFormat, char dateSeparator, char timeSeparator)
{
    const std::string in = toUtf8(qtFormat);
    std::string out;
    bool inQuote = false; // inside a "..." block of out
    // Neighbouring special characters share one quoted block, which the next plain character or
    // format code closes. Bytes of non-ASCII characters are not special and pass through one by
    // one, so UTF-8 stays intact.
    const auto literal = [&](char c) {
        // ASCII letters, separators and quote marks mean something to the
        // Pascal letters: write them quoted.
        const bool special = isLetter(c) || c == '/' || c == ':' || c == '\'' || c == '"';
        if (special && c != '"') {
            if (!inQuote)
                out += '"';
            inQuote = true;
            out += c;
            return;
        }
        if (inQuote)
            out += '"';
        inQuote = false;
        // A double quote cannot stand inside a block of double quotes, so it gets single quotes of
        // its own.
        out += c == '"' ? std::string("'\"'") : std::string(1, c);
    };
    const auto code = [&](std::string_view text) {
        if (inQuote)
            out += '"';
        inQuote = false;
        out += text;
    };
    for (size_t i = 0; i < in.size();) {
        const char c = in[i];
        if (c == '\'') {
            // Tested before quoted text: outside quotes a doubled mark is one literal quote, not
            // an empty quoted text.
            if (i + 1 < in.size() && in[i + 1] == '\'') {
                literal('\'');
                i += 2;
                continue;
            }
            // quoted text, in which '' is one quote mark
            for (++i; i < in.size(); ++i) {
                if (in[i] == '\'') {
                    if (i + 1 < in.size() && in[i + 1] == '\'') {
                        literal('\'');
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal(in[i]);
            }
            continue;
        }
        size_t count = 1;
        while (i + count < in.size() && in[i + count] == c)
            ++count;
        const auto repeat = [&](char letter, size_t n) { code(std::string(n, letter)); };
        switch (c) {
        case 'd':
            // Capped at four, because a fifth d means the whole short date in Pascal formats.
            repeat('d', std::min<size_t>(count, 4));
            break;
        case 'M':
            repeat('m', std::min<size_t>(count, 4));
            break;
        case 'y':
            code(count <= 2 ? "yy" : "yyyy");
            break;
        case 'h':
        case 'H':
            repeat('h', count >= 2 ? 2 : 1);
            break;
        case 'm':
            // Minutes become n, since m is the month in Pascal formats.
            repeat('n', count >= 2 ? 2 : 1);
            break;
        case 's':
            repeat('s', count >= 2 ? 2 : 1);
            break;
        case 'z':
            code(count >= 3 ? "zzz" : "z");
            break;
        case 'A':
        case 'a':
            // The run length counted above does not fit "AP", whose letters differ, so count is
            // set to the one or two letters that make up the marker.
            count = i + 1 < in.size() && (in[i + 1] == 'P' || in[i + 1] == 'p') ? 2 : 1;
            code("ampm");
            break;
        case 't': // the time zone: no Pascal letter for it
            break;
        default:
            // Only one character is handled here, so the rest of a run, such as a second blank,
            // gets its own turn and is not lost.
            count = 1;
            // If both separators are '.', the date separator wins in time formats too; "/" then
            // still prints a full stop.
            if (c == dateSeparator)
                code("/");
            else if (c == timeSeparator)
                code(":");
            else
                literal(c);
            break;
        }
        i += count;
    }
    // Closes a block left open when the format ends in literal text.
    if (inQuote)
        out += '"';
    // a dropped time zone leaves its blank behind
    const size_t first = out.find_first_not_of(' ');
    // A format with nothing but a time zone leaves no text; returning here keeps npos out of
    // substr().
    if (first == std::string::npos)
        return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

RtlFormatSettings FormatSettingsOfLocale(const QLocale &locale)
{
    RtlFormatSettings s;
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    const QString longTime = locale.timeFormat(QLocale::LongFormat);
    // Both separators must be known before the four conversions below, which replace them by "/"
    // and ":". The short date and the long time decide for all formats.
    s.dateSeparator = firstSeparator(shortDate, "/.-", '/');
    s.timeSeparator = firstSeparator(longTime, ":.", ':');
    s.shortDateFormat = pascalDateTimeFormat(shortDate, s.dateSeparator, s.timeSeparator);
    s.longDateFormat = pascalDateTimeFormat(locale.dateFormat(QLocale::LongFormat), s.dateSeparator, s.timeSeparator);
    s.shortTimeFormat = pascalDateTimeFormat(locale.timeFormat(QLocale::ShortFormat), s.dateSeparator, s.timeSeparator);
    s.longTimeFormat = pascalDateTimeFormat(longTime, s.dateSeparator, s.timeSeparator);
    s.timeAMString = toUtf8(locale.amText());
    s.timePMString = toUtf8(locale.pmText());
    for (int m = 1; m <= 12; ++m) {
        s.shortMonthNames[size_t(m - 1)] = toUtf8(locale.monthName(m, QLocale::ShortFormat));
        s.longMonthNames[size_t(m - 1)] = toUtf8(locale.monthName(m, QLocale::LongFormat));
    }
    // Slot 0 is Sunday, so Monday to Saturday keep Qt's numbers 1 to 6 as their slots.
    for (int d = 0; d < 7; ++d) {
        const int qtDay = d == 0 ? 7 : d; // Qt counts from Monday (1) to Sunday (7)
        s.shortDayNames[size_t(d)] = toUtf8(locale.dayName(qtDay, QLocale::ShortFormat));
        s.longDayNames[size_t(d)] = toUtf8(locale.dayName(qtDay, QLocale::LongFormat));
    }
    return s;
}

const RtlFormatSettings &SystemFormatSettings()
{
    // Built at the first call, safely even if threads race for it; a later change of the system's
    // locale is not picked up.
    static const RtlFormatSettings settings = FormatSettingsOfLocale(QLocale::system());
    return settings;
}

void RegisterRuntimeLibrary(engine::Script &script)
{
    // Passes a reference to the static settings, which stay in place until the program ends.
    RegisterRuntimeLibrary(script, SystemFormatSettings());
}
