// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How CAN identifiers are written and typed: upper-case hexadecimal without
// leading zeros, an extended identifier followed by a lower-case "x"; entry
// fields take hexadecimal digits only and keep the value within 29 bits.

#include <QChar>
#include <QString>

#include <cstdint>

constexpr uint32_t MaxStandardId = 0x7FF;
constexpr uint32_t MaxExtendedId = 0x1FFFFFFF;
constexpr int IdentifierFieldLength = 8; // characters

// "7FF", "100x".
QString identifierText(uint32_t id, bool ext);

// True for a character an identifier field accepts as typed (hexadecimal digits).
bool isIdentifierDigit(QChar c);

// What an identifier field does with a changed text.
struct IdentifierFieldCheck {
    QString text;              // the text the field shows afterwards
    bool tickExtended = false; // the value is above 7FF: the extended box gets ticked
};
// An empty text stays empty; text that is not a hexadecimal number becomes
// "0"; a value above 1FFFFFFF becomes "1FFFFFFF".
IdentifierFieldCheck checkIdentifierField(const QString &text);
// The value of a checked field's text; false when it holds no number.
bool identifierFieldValue(const QString &text, uint32_t &id);
