// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The identifier rows of the filter dialog as a model without widgets. Each
// row is an identifier with its extended flag and a tick: ticked rows are the
// filter's identifiers, unticked rows are candidates seen in the trace. Each
// (identifier, flag) pair has at most one row. The rows stay sorted: ticked
// before unticked in both directions, then by identifier (unsigned) in the
// chosen direction; rows that differ only in the flag keep their order.

#include <QAbstractTableModel>

#include <cstdint>
#include <vector>

class TFilterIdListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Row {
        uint32_t id = 0;
        bool ext = false;
        bool checked = false;
    };

    explicit TFilterIdListModel(QObject *parent = nullptr);

    // Ticks the row of the pair when there is one (whatever checked says);
    // otherwise adds a row, ticked when checked is true. Returns the row's
    // position afterwards.
    int AddId(uint32_t id, bool ext, bool checked);
    int count() const { return int(m_rows.size()); }
    const Row &row(int index) const { return m_rows[size_t(index)]; }
    // Position of the pair's row; -1 when there is none.
    int rowOf(uint32_t id, bool ext) const;

    // Sets the tick of each row without sorting; resort() afterwards.
    void setChecked(const QList<int> &rows, bool checked);
    // Restores the order; persistent indexes (the view's selection) follow their rows.
    void resort();
    // Deletes the rows at these positions.
    void removeRowsAt(QList<int> rows);

    bool descending() const { return m_descending; }
    void setDescending(bool descending);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // A tick changed by the user: the row changes alone, then tickChanged tells the dialog.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

Q_SIGNALS:
    void tickChanged(int row, bool checked);

private:
    // Row a sorts before row b.
    bool before(const Row &a, const Row &b) const;
    // Where a row belongs: after every row that does not sort after it.
    int insertPosition(const Row &row) const;

    std::vector<Row> m_rows;
    bool m_descending = false;
};
