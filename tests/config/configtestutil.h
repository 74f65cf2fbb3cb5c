// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared helpers of the configuration tests: a temporary folder that is also
// the current directory's keeper, files, and a configuration with owners.

#include "config/configfile.h"
#include "filters/messagefilter.h"
#include "generator/generatorlist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// Readable failure messages for Qt's texts.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '{';
    for (const QString &text : list)
        *os << '"' << text.toStdString() << "\" ";
    *os << '}';
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(content);
}

inline QString fixturePath(const char *name)
{
    return QStringLiteral(TEST_DATA_DIR "/") + QString::fromUtf8(name);
}

// A configuration with its own generator list and filter manager, and a user
// settings folder of its own.
struct ConfigUnderTest {
    explicit ConfigUnderTest(const QString &settingsFolder)
        : config(list, filters, UserSettingsFile(settingsFolder)) {}
    TGeneratorList list;
    TMessageFilterManager filters;
    ConfigFile config;
};

// Every test runs in a temporary folder and gets the current directory back,
// since loading a configuration moves it.
class ConfigTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_savedCwd = QDir::currentPath();
    }
    void TearDown() override { QDir::setCurrent(m_savedCwd); }

    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    QString settingsFolder() const { return path(QStringLiteral("settings/Trelvano")); }

private:
    QTemporaryDir m_dir;
    QString m_savedCwd;
};
