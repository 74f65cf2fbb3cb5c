// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rows of the generator window: one row per entry of the generator list,
// the seven columns of the list with the texts the user sees and an eighth with
// the signal database's name of the row's message, the check box of cyclic
// transmission in the Cycle Time column and, during a measurement, the period
// the entry really went out with as that cell's tool tip. No widgets here; the
// window's list view shows this model.

#include "generator/generatorlist.h"
#include "generator/transmitstamps.h"

#include <QAbstractTableModel>
#include <QModelIndexList>
#include <QVector>

#include <functional>

class TGenerator;
struct TTreeData;

class TGeneratorModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    // The list's columns, then the database's message name (not kept in the configuration).
    static constexpr int ColMessage = TGeneratorList::ColumnCount;
    static constexpr int ColumnCount = ColMessage + 1;
    using MessageNameSource = std::function<QString(uint32_t id, bool ext)>;

    explicit TGeneratorModel(TGenerator &generator, QObject *parent = nullptr);

    // Where the Message column's names come from; without it the column is empty.
    void SetMessageNameSource(MessageNameSource source);
    // The names may have changed (databases loaded anew).
    void RefreshMessageNames();

    // The text of one cell (vstGeneratorGetText).
    static QString CellText(const TTreeData &entry, int column);
    static QString HeaderText(int column);
    // The Cycle Time cell's tool tip from the entry's recent transmissions.
    static QString RealPeriodText(const TTransmitStamps::Summary &summary);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Only the check box of the Cycle Time column can be set.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // The cells of rows first to last (cut to the list) may have changed: one
    // notice for the range. The window passes the rows it shows: a notice over
    // thousands of rows makes the view measure each of them, while rows off
    // screen need none, they are painted from the list when they come into view.
    void RefreshRows(int first, int last);
    // Only the Count cells of rows first to last: what transmissions change.
    void RefreshCounts(int first, int last);

Q_SIGNALS:
    // The user switched an entry's cyclic transmission with its check box.
    void runningToggled(int row);

private:
    void notifyChanged(int first, int last, int firstColumn, int lastColumn, const QList<int> &roles);
    void beforeReorder();
    void afterReorder();

    TGenerator &m_generator;
    MessageNameSource m_messageName;
    // Entries behind the persistent indexes while the list sorts.
    QModelIndexList m_movingIndexes;
    QVector<const TTreeData *> m_movingEntries;
};
