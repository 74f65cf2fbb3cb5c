// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a configuration file written from arbitrary bytes: through the
// configuration (every section) and through the bare store in existing mode.
// A file that loads must also save and load again to the same state: the
// file saved after the second load equals the one saved after the first.
// run.sh keeps inputs small (-max_len): the loader bounds every list count at
// 65536, so a short file may still ask for that many entries.

#include "config/configfile.h"
#include "config/configstore.h"
#include "filters/messagefilter.h"
#include "generator/generatorlist.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

const QString &workFolder()
{
    // In memory where possible: every run writes three files.
    static const std::unique_ptr<QTemporaryDir> folder = [] {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        auto dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/trelvano-fuzz-config-XXXXXX"));
        if (!dir->isValid()) {
            std::fprintf(stderr, "fuzz_config: no temporary folder\n");
            std::abort();
        }
        return dir;
    }();
    static const QString path = folder->path();
    return path;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_config: %s\n", what);
    std::abort();
}

// Loads path into a fresh configuration and saves it to savePath; false when
// the file is refused.
bool loadAndSave(const QString &path, const QString &savePath)
{
    TGeneratorList list;
    TMessageFilterManager filters;
    ConfigFile config(list, filters, UserSettingsFile::disabled());
    try {
        if (!config.LoadConfiguration(path))
            fail("an existing file counts as missing");
    } catch (const ConfigError &) {
        return false;
    }
    try {
        config.SaveConfiguration(savePath);
    } catch (const ConfigError &error) {
        std::fprintf(stderr, "fuzz_config: %s\n", error.what());
        fail("a loaded configuration cannot be saved");
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString folder = workFolder();
    const QString input = folder + QStringLiteral("/input.trx");
    const QString first = folder + QStringLiteral("/first.trx");
    const QString second = folder + QStringLiteral("/second.trx");
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            fail("cannot write the input file");
    }

    try {
        ConfigStore store(input, ConfigStore::Mode::Existing);
        (void)store.GetValue(QStringLiteral("MainWindow/Dimensions/Width"), 0);
        (void)store.GetValue(QStringLiteral("MainWindow/State/Maximized"), false);
        store.OpenKey(QStringLiteral("ConfigExplorer/Filters"));
        (void)store.GetValue(QStringLiteral("Filter1/Caption"), "");
        (void)store.GetValue(QStringLiteral("/GeneratorWindow/Messages/Total"), 0);
        store.CloseKey();
        (void)store.toXml();
    } catch (const ConfigError &) {
    }

    if (!loadAndSave(input, first))
        return 0;
    if (!loadAndSave(first, second))
        fail("a saved configuration does not load");
    if (readAll(first) != readAll(second))
        fail("a configuration saved, loaded and saved again changes");
    return 0;
}
