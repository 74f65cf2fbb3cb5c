#pragma once
// The trace window: the grid of traced messages, docked in the main window's
// trace panel. This is its frame (title bar and grid) with the hooks the main
// window and the measurement control call; the rows come from the message list.

#include "config/tracesettings.h"

#include <QWidget>

class QStandardItemModel;
class QTreeView;
class TTitlePanel;

class TtraceForm : public QWidget {
    Q_OBJECT
public:
    explicit TtraceForm(QWidget *parent = nullptr);

    // Measurement hooks.
    void MeasurementStarted();
    void MeasurementStopped();
    void Rebuild();
    void ResetView();

    bool Paused() const { return m_paused; }
    void SetPaused(bool value);
    bool Scrolling() const { return m_scrolling; }
    void SetScrolling(bool value);
    // Rows the grid holds.
    int RowCount() const;
    bool HasFocusedMsg() const;
    // Hands the focused row's frame to the generator's clipboard.
    void mnuCopyClick();

    // Column widths and sort order of the configuration file.
    TraceWindowSettings Settings() const;
    void ApplySettings(const TraceWindowSettings &settings);
    void ResetSettings() { ApplySettings(TraceWindowSettings()); }

    TTitlePanel *pnlTitle = nullptr;
    QTreeView *vstMessages = nullptr;

signals:
    // A column was resized or the sort order changed by the user.
    void configModified();

private:
    QStandardItemModel *m_model = nullptr;
    bool m_paused = false;
    bool m_scrolling = false;
    bool m_applying = false; // settings being applied: no configModified
};
