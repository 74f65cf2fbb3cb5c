// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/generatorsection.h"

#include "config/configlimits.h"
#include "config/configstore.h"
#include "generator/generatorlist.h"

#include <algorithm>

namespace {

// Each message's keys are read and written inside its own section "Message<n>".
QString messageSection(int n)
{
    return QStringLiteral("Message") + QString::number(n);
}

QString dataKey(int i)
{
    static const QString keys[8] = {QStringLiteral("Data0"), QStringLiteral("Data1"), QStringLiteral("Data2"),
                                    QStringLiteral("Data3"), QStringLiteral("Data4"), QStringLiteral("Data5"),
                                    QStringLiteral("Data6"), QStringLiteral("Data7")};
    return i < 8 ? keys[i] : QStringLiteral("Data") + QString::number(i);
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
        store.OpenKey(messageSection(n));
        // Unsigned fields are stored as their 32-bit pattern and read back the same.
        store.SetValue(QStringLiteral("Id"), int(e.msg.id));
        store.SetValue(QStringLiteral("Dlc"), int(e.msg.dlc));
        store.SetValue(QStringLiteral("Ext"), e.msg.ext);
        for (int i = 0; i < 8; ++i)
            store.SetValue(dataKey(i), int(e.msg.fd ? e.fdData[i] : e.msg.data[i]));
        // Written only where set, so that a classic message's element stays as it always was.
        if (e.msg.remote && !e.msg.fd)
            store.SetValue(QStringLiteral("Remote"), true);
        if (e.msg.fd) {
            store.SetValue(QStringLiteral("Fd"), true);
            store.SetValue(QStringLiteral("Brs"), bool(e.msg.brs));
            for (int i = 8; i < CanFdLength(e.msg.dlc); ++i)
                store.SetValue(dataKey(i), int(e.fdData[i]));
        }
        store.SetValue(QStringLiteral("Comment"), e.comment);
        store.SetValue(QStringLiteral("Key"), int(uint8_t(e.key)));
        store.SetValue(QStringLiteral("Period"), int(e.period));
        store.SetValue(QStringLiteral("Running"), e.running);
        store.SetValue(QStringLiteral("Editing"), e.editing);
        store.CloseKey();
    }
    store.SetValue(QStringLiteral("Messages/Total"), list.Count());
    for (int i = 0; i < TGeneratorList::ColumnCount; ++i)
        store.SetValue(widthKey(i), list.ColumnWidth(i));
    store.SetValue(QStringLiteral("Sorting/Column"), list.SortColumn());
    store.SetValue(QStringLiteral("Sorting/Ascending"), list.SortAscending());
    store.CloseKey();
}

void loadGeneratorSection(ConfigStore &store, TGeneratorList &list, StoredListBounds &bounds)
{
    store.OpenKey(QStringLiteral("GeneratorWindow"));
    list.Clear();
    // The messages are elements of the section itself, beside a few others.
    const int total = bounds.count(store.GetValue(QStringLiteral("Messages/Total"), 0), store.ElementCount(QString()));
    for (int n = 0; n < total; ++n) {
        TTreeData e; // count and nextDue start at 0
        store.OpenKey(messageSection(n));
        e.msg.id = uint32_t(store.GetValue(QStringLiteral("Id"), 0));
        e.msg.ext = store.GetValue(QStringLiteral("Ext"), false);
        // A frame never has more than 8 data bytes; a larger stored length would
        // make every reader of the entry run past its data.
        e.msg.fd = store.GetValue(QStringLiteral("Fd"), false);
        // A CAN FD message's Dlc is its DLC code, 0 to 15.
        e.msg.dlc = uint8_t(std::clamp(store.GetValue(QStringLiteral("Dlc"), 8), 0, e.msg.fd ? 15 : 8));
        for (int i = 0; i < 8; ++i)
            e.msg.data[i] = uint8_t(store.GetValue(dataKey(i), 0));
        if (e.msg.fd) {
            e.msg.brs = store.GetValue(QStringLiteral("Brs"), false);
            for (int i = 0; i < CanFdLength(e.msg.dlc); ++i)
                e.fdData[i] = uint8_t(store.GetValue(dataKey(i), 0));
        } else {
            e.msg.remote = store.GetValue(QStringLiteral("Remote"), false);
        }
        e.period = uint32_t(store.GetValue(QStringLiteral("Period"), 100));
        e.running = store.GetValue(QStringLiteral("Running"), false);
        e.key = char(store.GetValue(QStringLiteral("Key"), 0));
        e.comment = store.GetValue(QStringLiteral("Comment"), QString());
        e.editing = store.GetValue(QStringLiteral("Editing"), false);
        store.CloseKey();
        list.Append(e);
    }
    for (int i = 0; i < TGeneratorList::ColumnCount; ++i)
        list.SetColumnWidth(i, store.GetValue(widthKey(i), TGeneratorList::DefaultColumnWidths[size_t(i)]));
    const int column = store.GetValue(QStringLiteral("Sorting/Column"), -1);
    const bool ascending = store.GetValue(QStringLiteral("Sorting/Ascending"), true);
    list.SetSorting(column, ascending);
    store.CloseKey();
}
