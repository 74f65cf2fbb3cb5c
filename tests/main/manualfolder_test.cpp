// SPDX-License-Identifier: GPL-3.0-or-later
// The manual is found beside the program in a build tree and in
// share/doc/trelvano/html when the program is installed under any prefix.

#include "main/manualfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void writeContentsPage(const QString &folder)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile page(QDir(folder).filePath(QStringLiteral("UserManual.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
}

TEST(ManualFolder, BuildTreeInstalledTreeAndNeither)
{
    const struct {
        const char *name;
        QStringList manuals; // folders below the prefix that hold a contents page
        QString expected;    // below the prefix
    } cases[] = {
        {"build tree", {"bin/help/html"}, "bin/help/html"},
        {"installed", {"share/doc/trelvano/html"}, "share/doc/trelvano/html"},
        {"both: the build tree's wins", {"bin/help/html", "share/doc/trelvano/html"}, "bin/help/html"},
        {"neither: named beside the program", {}, "bin/help/html"},
        {"a folder without the contents page does not count", {}, "bin/help/html"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir prefix;
        ASSERT_TRUE(QDir().mkpath(prefix.filePath(QStringLiteral("bin"))));
        ASSERT_TRUE(QDir().mkpath(prefix.filePath(QStringLiteral("share/doc/trelvano/html"))));
        for (const QString &manual : c.manuals)
            writeContentsPage(prefix.filePath(manual));
        EXPECT_EQ(ManualFolder(prefix.filePath(QStringLiteral("bin"))), prefix.filePath(c.expected));
    }
}

} // namespace
