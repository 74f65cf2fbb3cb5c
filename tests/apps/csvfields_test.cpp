// SPDX-License-Identifier: GPL-3.0-or-later
// The decoded CSV's fields: quoting as RFC 4180 asks, and numbers exactly as
// std::to_chars writes their shortest form (with its faster path for whole
// values checked against it).

#include "apps/trelvano-log/csvfields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// Checks csvField(), csvFieldSize() and putShortest() without running a program. Quoting is
// compared with a table of texts; numbers go through shortest() and reference(), which turn the
// same double into text by the two routes, so that any difference shows as unequal strings.
std::string shortest(double value)
{
    char text[40];
    return std::string(text, putShortest(text, value));
}

std::string reference(double value)
{
    char text[40];
    return std::string(text, std::to_chars(text, text + 40, value).ptr);
}

} // namespace

TEST(CsvFields, QuotedOnlyWhenNeededWithQuotesDoubled)
{
    const std::pair<const char *, const char *> cases[] = {
        {"", ""},
        {"rpm", "rpm"},
        {"bar,abs", "\"bar,abs\""},
        {"Second \"sport\"", "\"Second \"\"sport\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
        {"\"", "\"\"\"\""},
        {" spaced ", " spaced "},
    };
    for (const auto &[text, field] : cases) {
        EXPECT_EQ(csvField(text), field) << text;
        // csvFieldSize() has to be an upper bound: a single quote character grows to four.
        EXPECT_LE(csvField(text).size(), csvFieldSize(text));
    }
}

TEST(CsvFields, NumbersAreWhatToCharsWritesShortest)
{
    std::vector<double> values;
    for (int64_t n = -200000; n <= 200000; ++n)
        values.push_back(double(n));
    for (int64_t mantissa : {1, 2, 9, 12, 99, 123, 999, 1001, 123456789}) {
        // Seventeen powers of ten, 1 to 1e16, move each mantissa across the switch between plain
        // and exponent notation.
        for (double scale = 1; scale < 1e17; scale *= 10) {
            values.push_back(double(mantissa) * scale);
            values.push_back(-double(mantissa) * scale);
        }
    }
    std::mt19937_64 random(3);
    for (int i = 0; i < 100000; ++i) {
        // Shifting by 11 to 50 bits leaves at most 53, which a double holds exactly.
        values.push_back(double(int64_t(random() >> (11 + random() % 40))));
        values.push_back(double(int64_t(random() % 100000)) * 0.125 - 1000);
        values.push_back(std::ldexp(double(random() >> 11), int(random() % 200) - 100));
    }
    // The first four lie around 2^53, where doubles stop holding every whole number.
    for (double v : {9007199254740991.0, 9007199254740992.0, -9007199254740992.0, 9007199254740994.0, 1e21,
                     0.1, 0.30000000000000004, 1e-300, 5e-324, 1.7976931348623157e308, -1.5})
        values.push_back(v);
    for (double v : values)
        ASSERT_EQ(shortest(v), reference(v)) << v;
    // std::to_chars would write "-0" here, hence the literal instead of reference().
    EXPECT_EQ(shortest(-0.0), "0");
    // The shorter form wins: "1e+05" has five characters against six. For 10000 both have five,
    // and the plain form is taken.
    EXPECT_EQ(shortest(1e8), "1e+08");
    EXPECT_EQ(shortest(100000), "1e+05");
    EXPECT_EQ(shortest(10000), "10000");
}
