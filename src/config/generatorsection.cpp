#include "config/generatorsection.h"

#include "config/configlimits.h"
#include "config/configstore.h"
#include "generator/generatorlist.h"

#include <algorithm>

namespace {

QString messageKey(int n, const char *suffix)
{
    return QStringLiteral("Message") + QString::number(n) + QLatin1Char('/') + QLatin1String(suffix);
}

QString dataKey(int n, int i)
{
    return QStringLiteral("Message") + QString::number(n) + QStringLiteral("/Data") + QString::number(i);
}

QString widthKey(int column)
{
    return QStringLiteral("Columns/Width/C%1").arg(column);
}

} // namespace

void saveGeneratorSection(ConfigStore &store, const TGeneratorList &list)
{
    store.OpenKey(QStringLiteral("GeneratorWindow"));
    for (int n = 0; n < list.Count(); ++n) {
        const TTreeData &e = list.Get(n);
        // Unsigned fields are stored as their 32-bit pattern and read back the same.
        store.SetValue(messageKey(n, "Id"), int(e.msg.id));
        store.SetValue(messageKey(n, "Dlc"), int(e.msg.dlc));
        store.SetValue(messageKey(n, "Ext"), e.msg.ext);
        for (int i = 0; i < 8; ++i)
            store.SetValue(dataKey(n, i), int(e.msg.data[i]));
        store.SetValue(messageKey(n, "Comment"), e.comment);
        store.SetValue(messageKey(n, "Key"), int(uint8_t(e.key)));
        store.SetValue(messageKey(n, "Period"), int(e.period));
        store.SetValue(messageKey(n, "Running"), e.running);
        store.SetValue(messageKey(n, "Editing"), e.editing);
    }
    store.SetValue(QStringLiteral("Messages/Total"), list.Count());
    for (int i = 0; i < TGeneratorList::ColumnCount; ++i)
        store.SetValue(widthKey(i), list.ColumnWidth(i));
    store.SetValue(QStringLiteral("Sorting/Column"), list.SortColumn());
    store.SetValue(QStringLiteral("Sorting/Ascending"), list.SortAscending());
    store.CloseKey();
}

void loadGeneratorSection(ConfigStore &store, TGeneratorList &list)
{
    store.OpenKey(QStringLiteral("GeneratorWindow"));
    list.Clear();
    const int total = boundedCount(store.GetValue(QStringLiteral("Messages/Total"), 0));
    for (int n = 0; n < total; ++n) {
        TTreeData e; // count and nextDue start at 0
        e.msg.id = uint32_t(store.GetValue(messageKey(n, "Id"), 0));
        e.msg.ext = store.GetValue(messageKey(n, "Ext"), false);
        // A frame never has more than 8 data bytes; a larger stored length would
        // make every reader of the entry run past its data.
        e.msg.dlc = uint8_t(std::clamp(store.GetValue(messageKey(n, "Dlc"), 8), 0, 8));
        for (int i = 0; i < 8; ++i)
            e.msg.data[i] = uint8_t(store.GetValue(dataKey(n, i), 0));
        e.period = uint32_t(store.GetValue(messageKey(n, "Period"), 100));
        e.running = store.GetValue(messageKey(n, "Running"), false);
        e.key = char(store.GetValue(messageKey(n, "Key"), 0));
        e.comment = store.GetValue(messageKey(n, "Comment"), QString());
        e.editing = store.GetValue(messageKey(n, "Editing"), false);
        list.Append(e);
    }
    for (int i = 0; i < TGeneratorList::ColumnCount; ++i)
        list.SetColumnWidth(i, store.GetValue(widthKey(i), TGeneratorList::DefaultColumnWidths[size_t(i)]));
    const int column = store.GetValue(QStringLiteral("Sorting/Column"), -1);
    const bool ascending = store.GetValue(QStringLiteral("Sorting/Ascending"), true);
    list.SetSorting(column, ascending);
    store.CloseKey();
}
