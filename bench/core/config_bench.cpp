// SPDX-License-Identifier: GPL-3.0-or-later
// Figures of configuration files with long generator lists:
//   BM_LoadGeneratorMessages/N   parsing a file of N generator messages and reading them into the list
//   BM_SaveGeneratorMessages/N   writing the list and the file
// Both grow linearly: the messages per second (items_per_second) are about the
// same for 2,000 and 20,000 messages. Run by hand: bench_core --benchmark_filter=GeneratorMessages

#include "config/configlimits.h"
#include "config/configstore.h"
#include "config/generatorsection.h"
#include "generator/generatorlist.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void fillList(TGeneratorList &list, int count)
{
    for (int n = 0; n < count; ++n) {
        TTreeData e;
        e.msg.id = uint32_t(0x100 + n);
        e.msg.ext = n % 3 == 0;
        for (int i = 0; i < 8; ++i)
            e.msg.data[i] = uint8_t(n + i);
        e.period = uint32_t(10 + n % 1000);
        e.comment = QStringLiteral("message ") + QString::number(n);
        list.Append(e);
    }
}

void BM_LoadGeneratorMessages(benchmark::State &state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.trx"));
    {
        TGeneratorList list;
        fillList(list, count);
        ConfigStore store(path, ConfigStore::Mode::Fresh);
        saveGeneratorSection(store, list);
        store.Flush();
    }
    TGeneratorList list;
    for (auto _ : state) {
        ConfigStore store(path, ConfigStore::Mode::Existing);
        StoredListBounds bounds;
        loadGeneratorSection(store, list, bounds);
        if (list.Count() != count)
            state.SkipWithError("messages lost");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count); // messages per second
}
BENCHMARK(BM_LoadGeneratorMessages)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_SaveGeneratorMessages(benchmark::State &state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.trx"));
    TGeneratorList list;
    fillList(list, count);
    for (auto _ : state) {
        ConfigStore store(path, ConfigStore::Mode::Fresh);
        saveGeneratorSection(store, list);
        store.Flush();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count); // messages per second
}
BENCHMARK(BM_SaveGeneratorMessages)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
