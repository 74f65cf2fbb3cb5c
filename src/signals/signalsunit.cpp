// SPDX-License-Identifier: GPL-3.0-or-later
#include "signals/signalsunit.h"
#include "main/clearbuttonunit.h"

#include "main/imageindex.h"
#include "main/imagelistunit.h"
#include "main/textcelldelegateunit.h"
#include "main/titlepanelunit.h"
#include "signals/signalwatchmodel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// Builds the signals window around a model it refers to but does not own, so the model has to
// outlive the form. The constructor creates the title panel, filter box, grid, context menu and
// notice label and connects them. Filter text and Clear go straight to the model, whose change
// signals refresh both the grid and the notice. Plot requests take the selected view rows, turn
// them into model keys and leave through plotRequested.
TSignalsForm::TSignalsForm(TSignalWatchModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("signalsForm"));
    setWindowTitle(QStringLiteral("Signals"));
    setAccessibleName(QStringLiteral("Signals"));
    setProperty("helpKeyword", QStringLiteral("HTML/Signals.html"));

    pnlTitle = new TTitlePanel(Qt::Horizontal, QStringLiteral("Signals"), imageListIcon(ImageIndex::SignalsWindow),
                               QStringLiteral("Hide the signals window"), this);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    pnlTitle->setAccessibleName(QStringLiteral("Signals"));
    connect(pnlTitle, &TTitlePanel::closeClicked, this, &TSignalsForm::closeRequested);

    edtFilter = new QLineEdit(this);
    edtFilter->setObjectName(QStringLiteral("edtFilter"));
    edtFilter->setAccessibleName(QStringLiteral("Signal filter"));
    edtFilter->setPlaceholderText(QStringLiteral("Filter by message or signal name"));
    edtFilter->setToolTip(QStringLiteral("Show only the signals whose message or signal name contains this text"));
    EnableNamedClearButton(edtFilter, QStringLiteral("Clear the signal filter"));
    // Each change of the filter resets the model, so the grid drops its selection as the user
    // types.
    connect(edtFilter, &QLineEdit::textChanged, this, [this](const QString &text) { m_model.SetFilterText(text); });

    mnuClear = new QAction(imageListIcon(ImageIndex::ClearRemove), QStringLiteral("&Clear"), this);
    mnuClear->setObjectName(QStringLiteral("mnuClear"));
    mnuClear->setToolTip(QStringLiteral("Clear all signals from the signals window"));
    // Only the model is emptied. The position of the signal watch in the message list stays put,
    // so the grid refills from messages not yet read instead of the old ones.
    connect(mnuClear, &QAction::triggered, this, [this] { m_model.Clear(); });
    btnClear = new QToolButton(this);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnClear->setAccessibleName(QStringLiteral("Clear signals"));
    btnClear->setDefaultAction(mnuClear);
    btnClear->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnClear->setAutoRaise(true);

    vstSignals = new QTableView(this);
    vstSignals->setObjectName(QStringLiteral("vstSignals"));
    vstSignals->setAccessibleName(QStringLiteral("Signals grid"));
    vstSignals->setModel(&m_model);
    vstSignals->setItemDelegate(new TTextCellDelegate(vstSignals)); // repainted on every tick
    vstSignals->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstSignals->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vstSignals->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vstSignals->setDragEnabled(true);   // rows drop onto a plot window
    vstSignals->setDragDropMode(QAbstractItemView::DragOnly);
    vstSignals->setShowGrid(false);
    vstSignals->setWordWrap(false);
    vstSignals->setFrameShape(QFrame::NoFrame);
    // Enabling sorting sorts at once by the header's current section. The next line moves the
    // indicator to -1, which the model's sort() takes as order of arrival, so the grid starts
    // unsorted. The model must already be set for this to reach it.
    vstSignals->setSortingEnabled(true);
    vstSignals->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    vstSignals->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView *rows = vstSignals->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // One fixed height for every row, taken from the grid's font, spares the view from measuring
    // cells as rows arrive.
    rows->setDefaultSectionSize(QFontMetrics(vstSignals->font()).height() + 4);
    QHeaderView *header = vstSignals->horizontalHeader();
    header->setAccessibleName(QStringLiteral("Signal columns"));
    header->setSectionsMovable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(true);
    // In the order of the Column enum: Message gets 100 and Signal 110. The stretched last
    // section, Count, fills the space left over whatever its entry says.
    static constexpr int widths[TSignalWatchModel::ColumnCount] = {100, 110, 70, 45, 60, 70, 60, 60, 50};
    for (int column = 0; column < TSignalWatchModel::ColumnCount; ++column)
        header->resizeSection(column, widths[column]);
    connect(vstSignals, &QWidget::customContextMenuRequested, this, &TSignalsForm::popupMenu);
    // The clicked index is dropped because requestPlot takes no argument: a double click plots the
    // whole selection.
    connect(vstSignals, &QAbstractItemView::doubleClicked, this, &TSignalsForm::requestPlot);

    PopupMenuSignals = new QMenu(this);
    PopupMenuSignals->setObjectName(QStringLiteral("PopupMenuSignals"));
    PopupMenuSignals->setAccessibleName(QStringLiteral("Signals menu"));
    mnuPlot = PopupMenuSignals->addAction(QStringLiteral("&Plot"));
    mnuPlot->setObjectName(QStringLiteral("mnuPlot"));
    mnuPlot->setToolTip(QStringLiteral("Plot the selected signals"));
    connect(mnuPlot, &QAction::triggered, this, &TSignalsForm::requestPlot);
    PopupMenuSignals->addSeparator();
    // The same action also drives btnClear, so a change of its state shows in both places.
    PopupMenuSignals->addAction(mnuClear);
    SetPlotAvailable(false);

    lblDropped = new QLabel(this);
    lblDropped->setObjectName(QStringLiteral("lblDropped"));
    lblDropped->setAccessibleName(QStringLiteral("Signals left out"));
    lblDropped->setWordWrap(true);
    lblDropped->hide();
    // A tick's dataChanged picks up newly dropped values; the reset from Clear brings the count
    // back to zero and hides the label.
    connect(&m_model, &QAbstractItemModel::dataChanged, this, &TSignalsForm::showDropped);
    connect(&m_model, &QAbstractItemModel::modelReset, this, &TSignalsForm::showDropped);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(4);
    bar->addWidget(edtFilter, 1);
    bar->addWidget(btnClear);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlTitle);
    layout->addLayout(bar);
    layout->addWidget(vstSignals, 1);
    layout->addWidget(lblDropped);
    // Focus given to the form lands in the grid, so the arrow keys work there at once.
    setFocusProxy(vstSignals);
}

// Returns keys because row numbers are only good until the next sort or filter change, while a key
// stays with its signal. Nothing selected gives an empty list.
QList<quint64> TSignalsForm::SelectedKeys() const
{
    QList<int> rows;
    for (const QModelIndex &index : vstSignals->selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection lists rows in the order they were selected, not from top to bottom.
    std::sort(rows.begin(), rows.end());
    QList<quint64> keys;
    for (int row : rows)
        keys.append(m_model.KeyOfRow(row));
    return keys;
}

// The count is of values, not of signals: one signal without a row that comes in 50 frames adds
// 50.
void TSignalsForm::showDropped()
{
    const uint64_t dropped = m_model.DroppedSamples();
    lblDropped->setVisible(dropped > 0);
    if (dropped > 0)
        lblDropped->setText(QStringLiteral("The grid holds %1 signals at most: %2 values of further signals were left out.")
                                .arg(m_model.Capacity())
                                .arg(dropped));
}

void TSignalsForm::SetPlotAvailable(bool available)
{
    // Kept beside the action's visibility because a double click reaches requestPlot without
    // passing through mnuPlot.
    m_plotAvailable = available;
    mnuPlot->setVisible(available);
}

void TSignalsForm::popupMenu(const QPoint &position)
{
    mnuPlot->setEnabled(!SelectedKeys().isEmpty());
    // EntryCount includes rows hidden by the filter, so Clear stays available when the filter
    // matches nothing.
    mnuClear->setEnabled(m_model.EntryCount() > 0);
    // The position arrives in viewport coordinates, below the header, hence the viewport's
    // mapping. exec returns only after the menu has closed.
    PopupMenuSignals->exec(vstSignals->viewport()->mapToGlobal(position));
    // Clear was disabled for the menu only; without this line the shared action would leave the
    // toolbar button greyed out.
    mnuClear->setEnabled(true);
}

void TSignalsForm::requestPlot()
{
    const QList<quint64> keys = SelectedKeys();
    if (m_plotAvailable && !keys.isEmpty())
        Q_EMIT plotRequested(keys);
}
