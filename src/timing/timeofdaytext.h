// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The time of day as the user's locale writes it in its long form, without the
// time zone. Used by the start and end lines of a measurement and by the header
// of a log file, so that both read the same.

#include <QLocale>
#include <QString>
#include <QTime>

// The locale's long time format with the zone field and the punctuation that
// framed it ("(t)", ", t", "[t]") taken out; every other literal stays.
QString LongTimeFormatWithoutZone(const QLocale &locale);

// time in the long time format of locale, without the zone.
QString LongTimeText(const QTime &time, const QLocale &locale = QLocale::system());
