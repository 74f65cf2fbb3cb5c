// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Signals window: a grid of every signal of every decoded message of the
// measurement (TSignalWatchModel), a filter box that narrows it to message and
// signal names as the user types, sorting by any column and Clear. Docked
// beside the trace; shown and hidden with View > Signals. The rows are filled
// by the measurement's signal watch on the trace's tick, not here.

#include <QList>
#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QTableView;
class QToolButton;
class TSignalWatchModel;
class TTitlePanel;

class TSignalsForm : public QWidget {
    Q_OBJECT
public:
    explicit TSignalsForm(TSignalWatchModel &model, QWidget *parent = nullptr);

    TSignalWatchModel &Model() { return m_model; }
    // The keys of the selected rows, top to bottom.
    QList<quint64> SelectedKeys() const;
    // "Plot" is offered once a plot window takes the signals.
    void SetPlotAvailable(bool available);
    bool PlotAvailable() const { return m_plotAvailable; }

    TTitlePanel *pnlTitle = nullptr;
    QLineEdit *edtFilter = nullptr;
    QToolButton *btnClear = nullptr;
    QTableView *vstSignals = nullptr;
    QLabel *lblDropped = nullptr; // shown only when the grid was full and left signals out
    QMenu *PopupMenuSignals = nullptr;
    QAction *mnuPlot = nullptr;
    QAction *mnuClear = nullptr;

Q_SIGNALS:
    void closeRequested();
    // The user asked to plot these signals (the context menu's Plot, a double click).
    void plotRequested(const QList<quint64> &keys);

private:
    void popupMenu(const QPoint &position);
    void requestPlot();
    void showDropped();

    TSignalWatchModel &m_model;
    bool m_plotAvailable = false;
};
