// SPDX-License-Identifier: GPL-3.0-or-later
// The long time of day without a zone, in every locale.

#include "timing/timeofdaytext.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSet>

namespace {

struct LocaleCase {
    const char *locale;
    const char *expected; // 10:48:28 in the locale's long form, without a zone
};

// The zone sits at the end, at the start, in brackets, after a comma or after a
// unit; whatever framed it goes, the rest of the locale's text stays.
const LocaleCase localeCases[] = {
    {"C", "10:48:28"},
    {"en_US", "10:48:28 AM"},
    {"de_DE", "10:48:28"},
    {"es_ES", "10:48:28"},
    {"ca_ES", "10:48:28"},
    {"be_BY", "10:48:28"},
    {"sq_AL", "10:48:28 E PARADITES"},
    {"bg_BG", "10:48:28 \u0447."},
    {"yue_HK", "\u4e0a\u534810:48:28"},
    {"zh_HK", "\u4e0a\u534810:48:28"},
    {"ja_JP", "10\u664248\u520628\u79d2"},
    {"ko_KR", "\uc624\uc804 10\uc2dc 48\ubd84 28\ucd08"},
    {"fr_CA", "10 h 48 min 28 s"},
    {"fr_CH", "10.48:28 h"},
    {"nds_DE", "Klock 10.48:28"},
    {"nn_NO", "kl. 10:48:28"},
    {"da_DK", "10.48.28"},
};

class LongTimeTextTest : public ::testing::TestWithParam<LocaleCase> {};

} // namespace

TEST_P(LongTimeTextTest, LeavesOutTheZoneAndWhatFramedIt)
{
    const QLocale locale(QString::fromLatin1(GetParam().locale));
    EXPECT_EQ(LongTimeText(QTime(10, 48, 28), locale), QString::fromUtf8(GetParam().expected))
        << "format " << locale.timeFormat(QLocale::LongFormat).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Locales, LongTimeTextTest, ::testing::ValuesIn(localeCases),
                         [](const ::testing::TestParamInfo<LocaleCase> &info) {
                             return std::string(info.param.locale);
                         });

// Every locale Qt knows: the seconds are there, the zone is not, and no
// bracket, comma or blank dangles at either end.
TEST(LongTimeText, NoLocaleLeavesDebris)
{
    const QString zone = QDateTime::currentDateTime().timeZoneAbbreviation();
    ASSERT_FALSE(zone.isEmpty());
    QSet<QString> formats;
    for (const QLocale &locale :
         QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        if (formats.contains(locale.timeFormat(QLocale::LongFormat)))
            continue;
        formats.insert(locale.timeFormat(QLocale::LongFormat));
        const QString text = LongTimeText(QTime(10, 48, 28), locale);
        const std::string context = locale.name().toStdString() + ": \"" + text.toStdString() + '"';
        ASSERT_FALSE(text.isEmpty()) << context;
        EXPECT_FALSE(text.contains(zone)) << context;
        EXPECT_TRUE(text.contains(locale.toString(28))) << context;
        for (const QChar end : {text.front(), text.back()}) {
            EXPECT_FALSE(end.isSpace() || end == QLatin1Char(',') || end.category() == QChar::Punctuation_Open ||
                         end.category() == QChar::Punctuation_Close)
                << context;
        }
        EXPECT_FALSE(text.contains(QLatin1String("()")) || text.contains(QLatin1String("[]"))) << context;
    }
    EXPECT_GT(formats.size(), 10);
}

TEST(LongTimeText, QuotesInTheFormatStayLiteral)
{
    // A literal that contains a field letter and a quote must not turn into a field.
    const QLocale locale(QStringLiteral("eo"));
    EXPECT_EQ(LongTimeText(QTime(10, 48, 28), locale), QStringLiteral("10-a horo kaj 48:28"));
}
