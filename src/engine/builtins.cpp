// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in routines written in C++: conversions, string routines, Format.
#include "engine/scriptimpl.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace engine {

namespace {

// Implements the script language's built-in conversions, string routines, number formatting and
// random numbers. systemFuncs pairs each Pascal declaration with a lambda that reads its arguments
// from a HostCall, calls the helpers here and returns through the same object; bad input ends in a
// VmError. FormatFloat parses a picture first and then walks it again to write the digits, while
// Format handles one specifier at a time. The random routines share one generator with a fixed
// first seed, so the numbers repeat from run to run until Randomize reseeds it.
std::mt19937_64& rng() {
    static std::mt19937_64 r(12345);
    return r;
}

// Being noreturn, it lets callers go straight on to use a parsed value after the check, without a
// branch for the failure.
[[noreturn]] void convertError(const std::string& msg) { throw VmError{ExcConvertError, msg}; }

// Accepts leading blanks, one sign, then decimal digits or hexadecimal ones after "$" or "0x".
// Anything behind the digits, a blank included, makes it fail, and `out` is written only on
// success.
bool parseInt(std::string_view s, int64_t& out) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    int base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A sign or prefix without a digit, such as "-" or "$", is no number.
    if (i >= s.size()) return false;
    uint64_t v = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        // Tests before multiplying, so that v * base + d cannot wrap around in 64 bits.
        if (v > (UINT64_MAX - uint64_t(d)) / uint64_t(base)) return false;
        v = v * uint64_t(base) + uint64_t(d);
    }
    // Decimal input must fit the signed range, which reaches one further below zero. Hexadecimal
    // input may use all 64 bits as a pattern: "$FFFFFFFFFFFFFFFF" gives -1.
    if (base == 10 && v > (neg ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX))) return false;
    // Negating as unsigned also works for the lowest Int64, whose magnitude has no positive signed
    // counterpart.
    out = neg ? int64_t(0 - v) : int64_t(v);
    return true;
}

// Strips every byte up to and including the space, so tabs, line ends and other control characters
// go too. The cast keeps bytes from 80 up from counting as negative and being stripped.
std::string trimmed(std::string_view s, bool left, bool right) {
    size_t a = 0, b = s.size();
    if (left)
        while (a < b && uint8_t(s[a]) <= ' ') ++a;
    if (right)
        while (b > a && uint8_t(s[b - 1]) <= ' ') --b;
    return std::string(s.substr(a, b - a));
}

// `digits` is a minimum: shorter numbers get leading zeros, longer ones stay whole, and a negative
// count adds nothing.
std::string hex(uint64_t v, int digits) {
    char buf[32];
    int n = std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(v));
    std::string s(buf, size_t(n));
    if (int(s.size()) < digits) s.insert(0, size_t(digits - int(s.size())), '0');
    return s;
}

// "1.5e-07" -> "1.5E-7" as the common Pascal library writes exponents
std::string pascalExponent(std::string s) {
    size_t e = s.find_first_of("eE");
    if (e == std::string::npos) return s;
    std::string mant = s.substr(0, e), ex = s.substr(e + 1);
    bool neg = !ex.empty() && ex[0] == '-';
    // Skips the sign and then the leading zeros, but leaves the last digit: "+00" ends as "0" and
    // "+20" as "20".
    size_t k = (!ex.empty() && (ex[0] == '-' || ex[0] == '+')) ? 1 : 0;
    while (k + 1 < ex.size() && ex[k] == '0') ++k;
    return mant + "E" + (neg ? "-" : "") + ex.substr(k);
}

// Infinity and NaN get fixed spellings here, because the text printf gives for them differs
// between C libraries.
std::string generalFloat(double v, int precision) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", precision, v);
    return pascalExponent(buf);
}

// Fixed notation with halves rounded away from zero, as the Pascal library does.
std::string fixedHalfAway(double v, int prec) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
    char buf[512];
    // Prints 20 digits more than wanted, so that the first dropped digit is that of the stored
    // value and not one printf has already rounded. 0.125 with two places gives 0.13, but 2.675 is
    // stored slightly lower and gives 2.67.
    std::snprintf(buf, sizeof buf, "%.*f", prec + 20, std::fabs(v));
    std::string s = buf;
    size_t dot = s.find('.');
    std::string keep = s.substr(0, prec > 0 ? dot + size_t(prec) + 1 : dot);
    if (s[dot + size_t(prec) + 1] >= '5') {
        // Carries the rounding leftwards over nines and the point: 9.99 with one place keeps
        // "9.9", which turns into "0.0" and gets a "1" in front, making "10.0".
        int i = int(keep.size()) - 1;
        for (; i >= 0; --i) {
            if (keep[size_t(i)] == '.') continue;
            if (keep[size_t(i)] == '9') {
                keep[size_t(i)] = '0';
                continue;
            }
            ++keep[size_t(i)];
            break;
        }
        if (i < 0) keep.insert(0, "1");
    }
    // A value that rounds to zero loses its minus: -0.001 with two places is "0.00".
    bool zero = keep.find_first_not_of("0.") == std::string::npos;
    if (v < 0 && !zero) keep.insert(0, "-");
    return keep;
}

// Expects fixed notation with an optional minus. A comma follows a digit when a multiple of three
// digits is still to come before the point: "-1234567.50" becomes "-1,234,567.50".
std::string withThousands(const std::string& fixed) {
    size_t start = fixed[0] == '-' ? 1 : 0;
    size_t dot = fixed.find('.');
    size_t intEnd = dot == std::string::npos ? fixed.size() : dot;
    std::string out = fixed.substr(0, start);
    for (size_t i = start; i < intEnd; ++i) {
        out += fixed[i];
        size_t left = intEnd - i - 1;
        if (left > 0 && left % 3 == 0) out += ',';
    }
    out += fixed.substr(intEnd);
    return out;
}

void ret(HostCall& c, const std::string& s) { c.returnString(s); }

// The first `count` significant digits of v >= 0, halves rounded away from
// zero as the fixed notation does; e10 receives the first digit's power of ten.
std::string significantHalfAway(double v, int count, int& e10) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%.*e", count - 1 + 20, v);
    std::string m = buf;
    size_t e = m.find('e');
    e10 = std::atoi(m.c_str() + e + 1);
    m.erase(e);
    // With the exponent and the point gone, only digits are left, so the one at index `count` is
    // the first to be dropped and decides the rounding.
    m.erase(std::remove(m.begin(), m.end(), '.'), m.end());
    std::string keep = m.substr(0, size_t(count));
    if (m[size_t(count)] >= '5') {
        int i = count - 1;
        for (; i >= 0 && keep[size_t(i)] == '9'; --i) keep[size_t(i)] = '0';
        if (i >= 0) {
            ++keep[size_t(i)];
        } else {  // 9.99 became 10.0
            // All kept digits were nines and are now zeros. For 9.996 and three digits, "000"
            // becomes "1000" and then "100", and the power of ten goes up by one.
            keep.insert(0, "1");
            keep.pop_back();
            ++e10;
        }
    }
    return keep;
}

// One section of a FormatFloat format: digit placeholders ('0' always
// written, '#' only when significant), '.', ',' (thousands), "E+00" and the
// like, quoted or other literal text.
struct FloatPicture {
    // A view into the caller's format, so a picture must not outlive that string.
    std::string_view text;
    // For example "#,##0.0#" has four places and one zero before the point, and a minimum of one
    // and a maximum of two after it.
    int intPlaces = 0;    // placeholders before the point
    int intZeros = 0;     // placeholders from the first '0' before the point
    int fracMin = 0;      // placeholders after the point up to the last '0'
    int fracMax = 0;      // all placeholders after the point
    bool thousands = false;
    bool scientific = false;
    bool expPlus = false;  // "E+": the sign is always written
    int expDigits = 0;
    char expLetter = 'E';
};

// Calls visit(index, ch) for each character of the section outside quotes;
// quoted text goes to literal(text).
template <class Visit, class Literal>
void walkPicture(std::string_view f, Visit visit, Literal literal) {
    for (size_t i = 0; i < f.size(); ++i) {
        char ch = f[i];
        if (ch == '\'' || ch == '"') {
            size_t end = f.find(ch, i + 1);
            // A quote that is never closed runs to the end of the section.
            if (end == std::string_view::npos) end = f.size();
            literal(f.substr(i + 1, end - i - 1));
            i = end;
            continue;
        }
        // The visitor returns the index of the last character it used up, and the loop steps on
        // from there; this is how an exponent is taken in one go.
        i = visit(i, ch);
    }
}

// The sign is required: an "E" followed by anything else is ordinary literal text.
bool exponentAt(std::string_view f, size_t i) {
    return (f[i] == 'E' || f[i] == 'e') && i + 1 < f.size() && (f[i + 1] == '+' || f[i + 1] == '-');
}

FloatPicture parsePicture(std::string_view f) {
    FloatPicture p;
    p.text = f;
    bool afterPoint = false;
    walkPicture(
        f,
        [&](size_t i, char ch) {
            // Placeholders behind the exponent no longer count; formatPicture writes that part as
            // it stands.
            if (p.scientific) return i;
            if (ch == '0' || ch == '#') {
                if (afterPoint) {
                    ++p.fracMax;
                    // A '0' makes every place up to it compulsory, so ".#0" always shows two
                    // decimals.
                    if (ch == '0') p.fracMin = p.fracMax;
                } else {
                    ++p.intPlaces;
                    // From the first '0' on, a '#' counts as a zero as well: "0##" pads to three
                    // digits.
                    if (ch == '0' || p.intZeros > 0) ++p.intZeros;
                }
            } else if (ch == '.') {
                afterPoint = true;
            } else if (ch == ',') {
                p.thousands = true;
            } else if (exponentAt(f, i)) {
                p.scientific = true;
                p.expLetter = ch;
                p.expPlus = f[i + 1] == '+';
                size_t k = i + 2;
                while (k < f.size() && f[k] == '0' && p.expDigits < 4) ++p.expDigits, ++k;
                // Points at the last zero taken, since walkPicture adds one itself.
                return k - 1;
            }
            return i;
        },
        [](std::string_view) {});
    return p;
}

// Rounds the value to as many digits as the picture has room for, then walks the picture and puts
// the digits in place of the placeholders. Literal text may stand between them: 5551234 under
// "000-0000" gives "555-1234".
std::string formatPicture(const FloatPicture& p, double v, bool withSign) {
    // the digits before and after the point, and the exponent
    std::string digits, frac;
    int exponent = 0;
    if (p.scientific) {
        int places = std::max(p.intPlaces, 1);
        int e10 = 0;
        std::string m = significantHalfAway(std::fabs(v), places + p.fracMax, e10);
        // The mantissa may have several digits before the point, which lowers the exponent: 1234
        // under "00.0E+0" has the digits "123" and e10 3, giving "12.3E+2". Zero is set apart, or
        // it would get an exponent below 0 here.
        exponent = v == 0 ? 0 : e10 - (places - 1);
        digits = m.substr(0, size_t(places));
        frac = m.substr(size_t(places));
    } else {
        std::string fixed = fixedHalfAway(std::fabs(v), p.fracMax);
        size_t dot = fixed.find('.');
        digits = fixed.substr(0, dot);
        if (dot != std::string::npos) frac = fixed.substr(dot + 1);
    }
    while (int(frac.size()) > p.fracMin && frac.back() == '0') frac.pop_back();
    // Without a '0' before the point a lone zero is left out: 0.5 under "#.##" is ".5".
    if (digits == "0" && p.intZeros == 0) digits.clear();
    if (int(digits.size()) < p.intZeros) digits.insert(0, size_t(p.intZeros - int(digits.size())), '0');
    // Looks at the rounded digits, not at v, so -0.001 under "0.00" is written without a minus.
    bool nonZero = digits.find_first_not_of('0') != std::string::npos || frac.find_first_not_of('0') != std::string::npos;

    std::string out;
    if (withSign && v < 0 && nonZero) out += '-';
    int place = 0, fracPlace = 0;
    bool afterPoint = false, done = false;
    // How many more digits there are than placeholders before the point; negative when there are
    // fewer.
    const int excess = int(digits.size()) - p.intPlaces;
    auto putDigit = [&](int index) {
        out += digits[size_t(index)];
        int left = int(digits.size()) - 1 - index;
        // The comma depends on the digits still to come, not on where the picture has its own
        // comma.
        if (p.thousands && left > 0 && left % 3 == 0) out += ',';
    };
    walkPicture(
        p.text,
        [&](size_t i, char ch) {
            if (done) {
                out += ch;
                return i;
            }
            if (ch == '0' || ch == '#') {
                if (afterPoint) {
                    if (fracPlace < int(frac.size())) out += frac[size_t(fracPlace)];
                    ++fracPlace;
                    return i;
                }
                // The first placeholder also writes the digits that have no place of their own, so
                // none are lost: 12345 under "#,##0" has an excess of 1 and comes out as "12,345".
                if (place == 0)
                    for (int k = 0; k < excess; ++k) putDigit(k);
                int index = excess + place++;
                // A negative index is a placeholder left of the number and writes nothing; zeros
                // wanted there were already added to `digits`.
                if (index >= 0) putDigit(index);
            } else if (ch == '.') {
                // The point appears only if decimals are left after the trailing zeros went: 5
                // under "0.##" is "5".
                if (!afterPoint && !frac.empty()) out += '.';
                afterPoint = true;
            } else if (ch == ',') {
            } else if (p.scientific && exponentAt(p.text, i)) {
                std::string e = std::to_string(std::abs(exponent));
                if (int(e.size()) < p.expDigits) e.insert(0, size_t(p.expDigits - int(e.size())), '0');
                out += p.expLetter;
                if (exponent < 0) out += '-';
                else if (p.expPlus) out += '+';
                out += e;
                // Passes over all the zeros of the exponent, also those beyond the four that
                // parsePicture counts.
                size_t k = i + 2;
                while (k < p.text.size() && p.text[k] == '0') ++k;
                done = true;
                return k - 1;
            } else {
                out += ch;
            }
            return i;
        },
        [&](std::string_view text) { out += text; });
    return out;
}

// Sections "positive;negative;zero"; an empty one falls back to the first,
// an empty format to the general one.
std::string formatFloat(std::string_view format, double v) {
    if (std::isnan(v) || std::isinf(v)) return generalFloat(v, 15);
    std::vector<std::string_view> sections;
    size_t start = 0;
    char quote = 0;
    // Runs one step past the end so that the last section is stored too; hence there is at least
    // one section, even for an empty format. Semicolons inside quotes do not split, and whatever
    // follows a third semicolon is ignored.
    for (size_t i = 0; i <= format.size(); ++i) {
        if (i < format.size() && quote) {
            if (format[i] == quote) quote = 0;
        } else if (i < format.size() && (format[i] == '\'' || format[i] == '"')) {
            quote = format[i];
        } else if (i == format.size() || format[i] == ';') {
            sections.push_back(format.substr(start, i - start));
            start = i + 1;
            if (sections.size() == 3) break;
        }
    }
    std::string_view section = sections[0];
    bool withSign = true;
    if (v < 0 && sections.size() > 1 && !sections[1].empty()) {
        section = sections[1];
        // A negative section brings its own mark, so no minus is added: -5 under "0.00;(0.00)" is
        // "(5.00)".
        withSign = false;
    }
    if (sections.size() > 2 && !sections[2].empty()) {
        FloatPicture first = parsePicture(section);
        // Zero is judged after rounding: 0.001 under "0.00;;nil" would print as 0.00 and so takes
        // the third section.
        if (formatPicture(first, v, false).find_first_of("123456789") == std::string::npos) section = sections[2];
    }
    // From 1e18 on, a picture without an exponent is dropped for the general notation: 1e18 under
    // "0.00" gives "1E18".
    if (section.empty() || (std::fabs(v) >= 1e18 && parsePicture(section).scientific == false))
        return generalFloat(v, 15);
    return formatPicture(parsePicture(section), v, withSign);
}


}  // namespace

// Fifteen significant digits hide binary rounding, so 0.1 + 0.2 reads "0.3"; the text may
// therefore not convert back to exactly the same double.
std::string floatToStr(double v) { return generalFloat(v, 15); }

// %[index:][-][width][.prec]type with d u x s f e g n m p and %%
std::string formatString(std::string_view fmt, const ConstArg* args, size_t count) {
    std::string out;
    // The argument the next specifier takes. A '*' uses one up as well, and an index moves this
    // position.
    size_t next = 0;
    // Does not return, in spite of its type: convertError throws, so the code after a call may
    // rely on the check.
    auto bad = [&]() -> std::string {
        convertError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
    };
    for (size_t i = 0; i < fmt.size(); ++i) {
        char ch = fmt[i];
        if (ch != '%') {
            out += ch;
            continue;
        }
        if (++i >= fmt.size()) bad();
        if (fmt[i] == '%') {
            out += '%';
            continue;
        }
        auto number = [&](int& v) -> bool {
            if (fmt[i] == '*') {
                if (next >= count || args[next].kind != ConstArg::Kind::Integer) bad();
                v = int(args[next++].integer);
                ++i;
                return true;
            }
            if (fmt[i] < '0' || fmt[i] > '9') return false;
            v = 0;
            while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
                v = v * 10 + (fmt[i] - '0');
                // Keeps the number far from overflowing an int and bounds the padding a format can
                // ask for.
                if (v > 100000) bad();
                ++i;
            }
            return true;
        };
        int width = -1, prec = -1;
        bool left = false;
        int n;
        if (i < fmt.size() && number(n)) {
            if (i < fmt.size() && fmt[i] == ':') {
                // The number was an index, counted from 0, and later specifiers go on from there:
                // after "%2:s" a plain "%s" takes argument 3.
                next = size_t(n);
                ++i;
            } else {
                width = n;
            }
        }
        if (i < fmt.size() && fmt[i] == '-') {
            left = true;
            ++i;
        }
        // The width is still open if the first number was an index or if there was none, as in
        // "%1:8d" or "%-8d".
        if (width < 0 && i < fmt.size()) number(width);
        if (i < fmt.size() && fmt[i] == '.') {
            ++i;
            // A point without digits means precision 0, which differs from -1, no precision given.
            prec = 0;
            if (i < fmt.size()) number(prec);
        }
        if (i >= fmt.size()) bad();
        char type = char(std::tolower(uint8_t(fmt[i])));
        if (next >= count) bad();
        const ConstArg& a = args[next++];
        std::string s;
        auto needFloat = [&]() {
            if (a.kind != ConstArg::Kind::Float) bad();
            return a.real;
        };
        switch (type) {
        case 'd': {
            if (a.kind != ConstArg::Kind::Integer) bad();
            int64_t v = a.integer;
            // Taken as unsigned so that the lowest Int64 has a magnitude too.
            uint64_t mag = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
            s = std::to_string(mag);
            // Precision is a minimum number of digits, and the sign comes afterwards: -7 with
            // "%.3d" is "-007".
            if (prec > int(s.size())) s.insert(0, size_t(prec) - s.size(), '0');
            if (v < 0) s.insert(0, "-");
            break;
        }
        case 'u': {
            if (a.kind != ConstArg::Kind::Integer) bad();
            int64_t v = a.integer;
            // A negative value that fits 32 bits is shown as a 32-bit pattern: -1 gives
            // 4294967295. Lower values use all 64 bits.
            uint64_t u = v < 0 && v >= INT32_MIN ? uint64_t(uint32_t(v)) : uint64_t(v);
            s = std::to_string(u);
            if (prec > int(s.size())) s.insert(0, size_t(prec) - s.size(), '0');
            break;
        }
        case 'x': {
            if (a.kind != ConstArg::Kind::Integer) bad();
            int64_t v = a.integer;
            s = hex(v < 0 && v >= INT32_MIN ? uint64_t(uint32_t(v)) : uint64_t(v), prec);
            break;
        }
        case 's':
            if (a.kind == ConstArg::Kind::String) s = std::string(a.text);
            else if (a.kind == ConstArg::Kind::Char) s = std::string(1, char(a.integer));
            else bad();
            // For strings the precision is a maximum length, counted in bytes.
            if (prec >= 0 && int(s.size()) > prec) s.resize(size_t(prec));
            break;
        case 'f': {
            double v = needFloat();
            // With this bound and at most 18 decimals, the text fixedHalfAway prints, 20 extra
            // digits included, fits its 512-byte buffer.
            if (std::fabs(v) >= 1e300) bad();
            s = fixedHalfAway(v, prec < 0 ? 2 : std::min(prec, 18));
            break;
        }
        case 'n':
        case 'm': {
            double v = needFloat();
            if (std::fabs(v) >= 1e300) bad();
            s = withThousands(fixedHalfAway(v, prec < 0 ? 2 : std::min(prec, 18)));
            // The minus goes before the currency sign: -1234.5 gives "-$1,234.50".
            if (type == 'm') s = s[0] == '-' ? "-$" + s.substr(1) : "$" + s;
            break;
        }
        case 'e': {
            char buf[512];
            int p = prec < 0 ? 15 : std::max(1, std::min(prec, 18));
            double v = needFloat();
            // Precision counts all significant digits, one of which stands before the point, hence
            // p - 1 decimals.
            std::snprintf(buf, sizeof buf, "%.*E", p - 1, v);
            std::string t = buf;
            size_t e = t.find('E');
            // Infinity and NaN have no exponent. Otherwise it is widened to three digits:
            // "1.5E+07" becomes "1.5E+007".
            if (e != std::string::npos) {
                std::string ex = t.substr(e + 2);
                while (ex.size() < 3) ex.insert(0, "0");
                t = t.substr(0, e + 2) + ex;
            }
            s = t;
            break;
        }
        case 'g':
            s = generalFloat(needFloat(), prec < 0 ? 15 : std::max(1, std::min(prec, 18)));
            break;
        case 'p':
            if (a.kind != ConstArg::Kind::Pointer) bad();
            s = hex(uint64_t(a.integer), 8);
            break;
        default:
            bad();
        }
        // The width only pads; a longer text is never cut.
        if (width > int(s.size())) {
            if (left) s.append(size_t(width) - s.size(), ' ');
            else s.insert(0, size_t(width) - s.size(), ' ');
        }
        out += s;
    }
    return out;
}

// The table is built on the first call and lives until the program ends. Each lambda addresses its
// arguments by their position in the declaration beside it, from 0, so a changed parameter list
// needs its indices changed too.
const std::vector<SystemFunc>& systemFuncs() {
    static const std::vector<SystemFunc> funcs = {
        {"function IntToStr(Value: Int64): string;", [](HostCall& c) { ret(c, std::to_string(c.integer(0))); }},
        {"function StrToInt(const S: string): Integer;",
         [](HostCall& c) {
             int64_t v;
             // The parser works in 64 bits, so the Integer range is checked here: "2147483648" is
             // refused although StrToInt64 takes it.
             if (!parseInt(c.string(0), v) || v < INT32_MIN || v > INT32_MAX)
                 convertError("'" + std::string(c.string(0)) + "' is not a valid integer value");
             c.returnInteger(v);
         }},
        {"function StrToInt64(const S: string): Int64;",
         [](HostCall& c) {
             int64_t v;
             if (!parseInt(c.string(0), v)) convertError("'" + std::string(c.string(0)) + "' is not a valid integer value");
             c.returnInteger(v);
         }},
        {"function StrToIntDef(const S: string; Default: Integer): Integer;",
         [](HostCall& c) {
             int64_t v;
             // Both unreadable text and a number beyond 32 bits give the default.
             if (!parseInt(c.string(0), v) || v < INT32_MIN || v > INT32_MAX) v = c.integer(1);
             c.returnInteger(v);
         }},
        {"function FloatToStr(Value: Extended): string;", [](HostCall& c) { ret(c, floatToStr(c.real(0))); }},
        {"function StrToFloat(const S: string): Extended;",
         [](HostCall& c) {
             std::string s = trimmed(c.string(0), true, true);
             char* end = nullptr;
             errno = 0;
             double v = s.empty() ? 0 : std::strtod(s.c_str(), &end);
             // The empty test must come first, as `end` is then still null. The letters are
             // refused because strtod also reads hexadecimal numbers, "nan" and "inf".
             if (s.empty() || *end || errno == ERANGE || s.find_first_of("xXnNiI") != std::string::npos)
                 convertError("'" + std::string(c.string(0)) + "' is not a valid floating point value");
             c.returnReal(v);
         }},
        {"function FormatFloat(const Format: string; Value: Extended): string;",
         [](HostCall& c) { ret(c, formatFloat(c.string(0), c.real(1))); }},
        {"function UpCase(Ch: Char): Char;",
         [](HostCall& c) {
             char ch = c.character(0);
             c.returnInteger(uint8_t(ch >= 'a' && ch <= 'z' ? ch - 32 : ch));
         }},
        {"function UpperCase(const S: string): string;",
         [](HostCall& c) {
             std::string s(c.string(0));
             // Only the ASCII letters change; all other bytes stay as they are.
             for (char& ch : s)
                 if (ch >= 'a' && ch <= 'z') ch = char(ch - 32);
             ret(c, s);
         }},
        {"function LowerCase(const S: string): string;",
         [](HostCall& c) {
             std::string s(c.string(0));
             for (char& ch : s)
                 if (ch >= 'A' && ch <= 'Z') ch = char(ch + 32);
             ret(c, s);
         }},
        {"function Trim(const S: string): string;", [](HostCall& c) { ret(c, trimmed(c.string(0), true, true)); }},
        {"function TrimLeft(const S: string): string;", [](HostCall& c) { ret(c, trimmed(c.string(0), true, false)); }},
        {"function TrimRight(const S: string): string;", [](HostCall& c) { ret(c, trimmed(c.string(0), false, true)); }},
        {"function StringOfChar(Ch: Char; Count: Integer): string;",
         [](HostCall& c) {
             int64_t n = c.integer(1);
             // Refused before the string is allocated; a negative count gives an empty string
             // instead.
             if (n > 0x7FFFFFF0) throw VmError{ExcOutOfMemory, "Out of memory"};
             ret(c, std::string(size_t(std::max<int64_t>(n, 0)), c.character(0)));
         }},
        {"function Copy(const S: string; Index: Integer; Count: Integer = 2147483647): string;",
         [](HostCall& c) {
             std::string_view s = c.string(0);
             // An index below 1 counts as 1 without shortening the count: Copy('hello', 0, 2) is
             // "he".
             int64_t i = std::max<int64_t>(c.integer(1), 1), n = c.integer(2);
             if (i > int64_t(s.size()) || n <= 0) return ret(c, "");
             ret(c, std::string(s.substr(size_t(i - 1), size_t(std::min<int64_t>(n, int64_t(s.size()) - i + 1)))));
         }},
        {"function Pos(const SubStr, S: string): Integer;",
         [](HostCall& c) {
             std::string_view sub = c.string(0), s = c.string(1);
             // Needed because find reports an empty string at offset 0, which would come out as
             // position 1.
             if (sub.empty()) return c.returnInteger(0);
             size_t at = s.find(sub);
             c.returnInteger(at == std::string_view::npos ? 0 : int64_t(at) + 1);
         }},
        {"procedure Delete(var S: string; Index, Count: Integer);",
         [](HostCall& c) {
             std::string s(c.string(0));
             int64_t i = c.integer(1), n = c.integer(2);
             // Unlike Copy, an index below 1 is not moved to 1; the string simply stays unchanged.
             if (i < 1 || i > int64_t(s.size()) || n <= 0) return;
             s.erase(size_t(i - 1), size_t(std::min<int64_t>(n, int64_t(s.size()) - i + 1)));
             c.setString(0, s);
         }},
        {"procedure Insert(const Source: string; var S: string; Index: Integer);",
         [](HostCall& c) {
             std::string src(c.string(0)), s(c.string(1));
             // An index outside the string goes to the nearer end: Insert('x', S, 9) turns "abc"
             // into "abcx".
             int64_t i = std::clamp<int64_t>(c.integer(2), 1, int64_t(s.size()) + 1);
             s.insert(size_t(i - 1), src);
             c.setString(1, s);
         }},
        {"function Format(const Format: string; const Args: array of const): string;",
         [](HostCall& c) {
             size_t n = c.arrayLength(1);
             std::vector<ConstArg> args;
             args.reserve(n);
             for (size_t k = 0; k < n; ++k) args.push_back(c.constArg(1, k));
             ret(c, formatString(c.string(0), args.data(), args.size()));
         }},
        {"function IntToHex(Value: Integer; Digits: Integer): string;",
         [](HostCall& c) {
             int64_t v = c.integer(0);
             // Negative values within 32 bits give eight digits, so IntToHex(-1, 4) is "FFFFFFFF".
             // Padding stops at 64 digits.
             ret(c, hex(v < 0 && v >= INT32_MIN ? uint64_t(uint32_t(v)) : uint64_t(v), int(std::min<int64_t>(c.integer(1), 64))));
         }},
        {"function CompareText(const S1, S2: string): Integer;",
         [](HostCall& c) {
             std::string a(c.string(0)), b(c.string(1));
             // The cast matters: tolower is undefined for a negative char, which bytes from 80 up
             // can be.
             for (char& ch : a) ch = char(std::tolower(uint8_t(ch)));
             for (char& ch : b) ch = char(std::tolower(uint8_t(ch)));
             int r = a.compare(b);
             c.returnInteger(r < 0 ? -1 : r > 0 ? 1 : 0);
         }},
        {"function CompareStr(const S1, S2: string): Integer;",
         [](HostCall& c) {
             int r = c.string(0).compare(c.string(1));
             // Only the sign of compare's result is defined, so it is reduced to -1, 0 or 1.
             c.returnInteger(r < 0 ? -1 : r > 0 ? 1 : 0);
         }},
        // ClassName and InheritsFrom of a class reference (class ids as integers)
        {"function ClassNameOf__(Cls: Integer): string;",
         [](HostCall& c) { ret(c, c.script().className(ClassId(c.integer(0)))); }},
        {"function ClassInherits__(Cls, Ancestor: Integer): Boolean;",
         [](HostCall& c) { c.returnBoolean(c.script().inheritsFrom(ClassId(c.integer(0)), ClassId(c.integer(1)))); }},
        {"procedure Randomize;",
         [](HostCall&) { rng().seed(uint64_t(std::chrono::steady_clock::now().time_since_epoch().count())); }},
        {"function RandomRange__(Range: Integer): Integer;",
         [](HostCall& c) {
             int64_t n = c.integer(0);
             // Gives 0 to n - 1; the test for n <= 0 also keeps the remainder from dividing by
             // zero.
             c.returnInteger(n <= 0 ? 0 : int64_t(rng()() % uint64_t(n)));
         }},
        {"function RandomFloat__: Extended;",
         [](HostCall& c) { c.returnReal(double(rng()() >> 11) * (1.0 / 9007199254740992.0)); }},
    };
    return funcs;
}

}  // namespace engine
