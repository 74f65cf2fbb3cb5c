// SPDX-License-Identifier: GPL-3.0-or-later
// Identifier texts and the rules of an identifier entry field.

#include "can/identifiertext.h"

#include <gtest/gtest.h>

namespace {

// Pins down how identifiers are written as text and how an entry field treats what is typed. The
// field tests cover three stages: which characters may be typed, how the whole text is corrected
// and when the extended box gets ticked, and how a corrected text becomes a number.
TEST(IdentifierText, UpperCaseHexWithoutLeadingZerosAndAnXForExtended)
{
    EXPECT_EQ(identifierText(0, false), QStringLiteral("0"));
    EXPECT_EQ(identifierText(0x7ff, false), QStringLiteral("7FF"));
    EXPECT_EQ(identifierText(0x100, true), QStringLiteral("100x"));
    EXPECT_EQ(identifierText(0x1FFFFFFF, true), QStringLiteral("1FFFFFFFx"));
}

// One row: the text typed, the text the field shows afterwards, and whether the identifier needs
// the extended format.
struct FieldCase {
    const char *typed;
    const char *shown;
    bool tickExtended;
};

class IdentifierField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(IdentifierField, KeepsTheTextAnIdentifier)
{
    const FieldCase &c = GetParam();
    const IdentifierFieldCheck check = checkIdentifierField(QString::fromLatin1(c.typed));
    EXPECT_EQ(check.text, QString::fromLatin1(c.shown));
    EXPECT_EQ(check.tickExtended, c.tickExtended);
}

// 7FF is the largest 11-bit identifier, so 800 is the first to tick the box. Values above the
// 29-bit limit are cut to 1FFFFFFF, but a digit run too long for the conversion becomes 0, as does
// text with a sign, blank or prefix. Accepted text stays as typed: 00000800 keeps its zeros.
INSTANTIATE_TEST_SUITE_P(Cases, IdentifierField,
                         ::testing::Values(FieldCase{"", "", false}, FieldCase{"7FF", "7FF", false},
                                           FieldCase{"800", "800", true}, FieldCase{"1FFFFFFF", "1FFFFFFF", true},
                                           FieldCase{"20000000", "1FFFFFFF", true},
                                           FieldCase{"FFFFFFFF", "1FFFFFFF", true}, FieldCase{"G1", "0", false},
                                           FieldCase{"-1", "0", false}, FieldCase{"+1", "0", false},
                                           FieldCase{" ", "0", false}, FieldCase{"0x10", "0", false},
                                           FieldCase{" 10", "0", false}, FieldCase{"$10", "0", false},
                                           FieldCase{"00000800", "00000800", true},
                                           FieldCase{"FFFFFFFFFFFFFFFFF", "0", false}));

TEST(IdentifierField, ValueOfACheckedText)
{
    // A start value that no case produces, so the first check proves that the result was written.
    uint32_t id = 7;
    EXPECT_TRUE(identifierFieldValue(QStringLiteral("1FFFFFFF"), id));
    EXPECT_EQ(id, 0x1FFFFFFFu);
    // No cutting to the limit here, unlike in the field check: a value too large is refused.
    EXPECT_FALSE(identifierFieldValue(QStringLiteral("20000000"), id));
    EXPECT_FALSE(identifierFieldValue(QStringLiteral("zz"), id));
    EXPECT_FALSE(identifierFieldValue(QStringLiteral("0x10"), id));
    EXPECT_FALSE(identifierFieldValue(QString(), id));
    // Still the first result, so the refused texts left the output untouched.
    EXPECT_EQ(id, 0x1FFFFFFFu);
}

TEST(IdentifierField, TypedCharacters)
{
    for (char c : std::string("0123456789ABCDEFabcdef"))
        EXPECT_TRUE(isIdentifierDigit(QLatin1Char(c))) << c;
    // The x that identifierText appends for extended identifiers is not a digit and cannot be
    // typed.
    for (char c : std::string("gGxX -+$ "))
        EXPECT_FALSE(isIdentifierDigit(QLatin1Char(c))) << c;
}

} // namespace
