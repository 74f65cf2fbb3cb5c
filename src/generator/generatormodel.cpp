// SPDX-License-Identifier: GPL-3.0-or-later
#include "generator/generatormodel.h"

#include "generator/generator.h"

#include <QHash>

#include <algorithm>

namespace {

QString hexUpper(uint32_t value)
{
    return QString::number(value, 16).toUpper();
}

} // namespace

TGeneratorModel::TGeneratorModel(TGenerator &generator, QObject *parent)
    : QAbstractTableModel(parent), m_generator(generator)
{
    // The begin calls must run before the list changes and the end calls after it. This works
    // because the slots are called directly inside the list's emits, so model and list have to
    // live in the same thread. The generator is held by reference and must outlive the model's use
    // of it.
    TGeneratorList *list = &m_generator.List();
    connect(list, &TGeneratorList::aboutToInsert, this, [this](int index) { beginInsertRows({}, index, index); });
    connect(list, &TGeneratorList::inserted, this, [this] { endInsertRows(); });
    connect(list, &TGeneratorList::aboutToRemove, this, [this](int index) { beginRemoveRows({}, index, index); });
    connect(list, &TGeneratorList::removed, this, [this] { endRemoveRows(); });
    connect(list, &TGeneratorList::aboutToReset, this, [this] { beginResetModel(); });
    connect(list, &TGeneratorList::reset, this, [this] { endResetModel(); });
    connect(list, &TGeneratorList::aboutToReorder, this, &TGeneratorModel::beforeReorder);
    connect(list, &TGeneratorList::reordered, this, &TGeneratorModel::afterReorder);
}

QString TGeneratorModel::CellText(const TTreeData &entry, int column)
{
    switch (column) {
    case TGeneratorList::ColId:
        return entry.msg.ext ? hexUpper(entry.msg.id) + QLatin1Char('x') : hexUpper(entry.msg.id);
    case TGeneratorList::ColDlc: // a CAN FD message's length
        return QString::number(entry.msg.fd ? CanFdLength(entry.msg.dlc) : entry.msg.dlc);
    case TGeneratorList::ColData: {
        if (entry.msg.remote && !entry.msg.fd)
            return QStringLiteral("Remote");
        QString text;
        const int length = entry.msg.fd ? CanFdLength(entry.msg.dlc) : std::min<int>(entry.msg.dlc, 8);
        const uint8_t *data = entry.msg.fd ? entry.fdData : entry.msg.data;
        text.reserve(length * 3);
        for (int i = 0; i < length; ++i) {
            text += QStringLiteral("%1").arg(data[i], 2, 16, QLatin1Char('0')).toUpper();
            text += QLatin1Char(' ');
        }
        return text;
    }
    case TGeneratorList::ColCycleTime:
        return QString::number(entry.period);
    case TGeneratorList::ColKey:
        return entry.key == 0 ? QStringLiteral("none")
                              : QLatin1Char('\'') + QChar::fromLatin1(entry.key) + QLatin1Char('\'');
    case TGeneratorList::ColCount:
        return QString::number(entry.count);
    case TGeneratorList::ColComment:
        return entry.comment;
    default:
        return {};
    }
}

void TGeneratorModel::SetMessageNameSource(MessageNameSource source)
{
    m_messageName = std::move(source);
    RefreshMessageNames();
}

void TGeneratorModel::RefreshMessageNames()
{
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, ColMessage), index(rowCount() - 1, ColMessage), {Qt::DisplayRole});
}

QString TGeneratorModel::HeaderText(int column)
{
    if (column == ColMessage)
        return QStringLiteral("Message");
    static const char *const headers[TGeneratorList::ColumnCount] = {"ID",  "DLC",   "Data",   "Cycle Time",
                                                                    "Key", "Count", "Comment"};
    return column >= 0 && column < TGeneratorList::ColumnCount ? QString::fromLatin1(headers[column]) : QString();
}

QString TGeneratorModel::RealPeriodText(const TTransmitStamps::Summary &summary)
{
    // A span of 420 ms reads "the last 0.42 s"; from 999.5 ms on it counts as the full second.
    const QString span = summary.spanMs >= 999.5 ? QStringLiteral("the last second")
                                                : QStringLiteral("the last %1 s").arg(summary.spanMs / 1000.0, 0, 'f', 2);
    if (summary.transmissions == 0)
        return QStringLiteral("Not sent in %1").arg(span);
    if (summary.transmissions == 1)
        return QStringLiteral("Sent once in %1").arg(span);
    // Each arg call fills the lowest marker still left, so the calls must follow the order of the
    // numbers. The span can go in first because its text holds no marker of its own.
    return QStringLiteral("Real period over %1: mean %2 ms, largest gap %3 ms (%4 transmissions)")
        .arg(span)
        .arg(summary.meanPeriodMs, 0, 'f', 2)
        .arg(summary.largestGapMs, 0, 'f', 2)
        .arg(summary.transmissions);
}

int TGeneratorModel::rowCount(const QModelIndex &parent) const
{
    // Cells have no children, so a valid parent must give 0; otherwise a tree view would find the
    // whole table again under each item.
    return parent.isValid() ? 0 : m_generator.List().Count();
}

int TGeneratorModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TGeneratorModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_generator.List().Count())
        return {};
    const TTreeData &entry = m_generator.List().Get(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (column == ColMessage)
            return m_messageName ? m_messageName(entry.msg.id, entry.msg.ext) : QString();
        return CellText(entry, column);
    case Qt::CheckStateRole:
        if (column == TGeneratorList::ColCycleTime)
            return entry.running ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        return headerData(column, Qt::Horizontal, role);
    case Qt::ToolTipRole:
        if (column == TGeneratorList::ColCycleTime && m_generator.MeasurementRunning())
            return RealPeriodText(m_generator.RealPeriod(index.row()));
        return {};
    default:
        return {};
    }
}

QVariant TGeneratorModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return HeaderText(section);
    case Qt::TextAlignmentRole: {
        const bool centred = section == TGeneratorList::ColDlc || section == TGeneratorList::ColKey;
        return QVariant::fromValue(Qt::Alignment((centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    default:
        return {};
    }
}

Qt::ItemFlags TGeneratorModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Without this flag Qt's standard delegate ignores clicks on the box and setData is not
    // called.
    if (index.column() == TGeneratorList::ColCycleTime)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool TGeneratorModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != TGeneratorList::ColCycleTime
        || index.row() >= m_generator.List().Count())
        return false;
    m_generator.SetEntryRunning(index.row(), value.toInt() == Qt::Checked);
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    Q_EMIT runningToggled(index.row());
    return true;
}

void TGeneratorModel::RefreshRows(int first, int last)
{
    static const QList<int> roles{Qt::DisplayRole, Qt::CheckStateRole};
    notifyChanged(first, last, 0, ColumnCount - 1, roles);
}

// Limited to one column and one role, so that frequent count updates do not make views refresh the
// other cells.
void TGeneratorModel::RefreshCounts(int first, int last)
{
    static const QList<int> roles{Qt::DisplayRole};
    notifyChanged(first, last, TGeneratorList::ColCount, TGeneratorList::ColCount, roles);
}

void TGeneratorModel::notifyChanged(int first, int last, int firstColumn, int lastColumn, const QList<int> &roles)
{
    first = std::max(first, 0);
    last = std::min(last, rowCount() - 1);
    if (first <= last)
        Q_EMIT dataChanged(index(first, firstColumn), index(last, lastColumn), roles);
}

void TGeneratorModel::beforeReorder()
{
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    m_movingIndexes = persistentIndexList();
    m_movingEntries.clear();
    m_movingEntries.reserve(m_movingIndexes.size());
    for (const QModelIndex &index : std::as_const(m_movingIndexes))
        m_movingEntries.push_back(&m_generator.List().Get(index.row()));
}

void TGeneratorModel::afterReorder()
{
    const TGeneratorList &list = m_generator.List();
    QHash<const TTreeData *, int> rows;
    rows.reserve(list.Count());
    for (int row = 0; row < list.Count(); ++row)
        rows.insert(&list.Get(row), row);
    QModelIndexList moved;
    moved.reserve(m_movingIndexes.size());
    for (qsizetype i = 0; i < m_movingIndexes.size(); ++i)
        moved.push_back(index(rows.value(m_movingEntries[i]), m_movingIndexes[i].column()));
    changePersistentIndexList(m_movingIndexes, moved);
    m_movingIndexes.clear();
    m_movingEntries.clear();
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
