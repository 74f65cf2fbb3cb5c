// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The trace window: the grid of traced messages, docked in the main window's
// trace panel. A timer brings the messages the list has gained into the rows;
// the rows themselves, the two display modes and the sort live in TTraceModel.
// The main window's Trace actions drive it and are handed to it, so that its
// updates can enable them and its pop-up menu can show them.

#include "trace/logformats.h"
#include "config/tracesettings.h"
#include "trace/tracegridunit.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QTimer;
class TFindMsgDialog;
class TGenerator;
class TMessageList;
class TTitlePanel;
class TTraceDecoder;
class TTraceModel;

// The main window's actions the trace window enables, disables and offers.
struct TTraceActions {
    QAction *scroll = nullptr;
    QAction *pause = nullptr;
    QAction *clear = nullptr;
    QAction *copy = nullptr;
    QAction *find = nullptr;
    QAction *findNext = nullptr;
    QAction *loadLog = nullptr;
    QAction *saveLog = nullptr;
};

class TtraceForm : public QWidget {
    Q_OBJECT
public:
    explicit TtraceForm(TMessageList &messageList, QWidget *parent = nullptr);
    ~TtraceForm() override;

    // Collaborators, set once by the main window.
    void SetActions(const TTraceActions &actions);
    void SetBusloadSource(std::function<int()> busload) { m_busload = std::move(busload); }
    void SetGenerator(TGenerator *generator) { m_generator = generator; }
    // The signal databases' view of the frames (not owned); nullptr: none.
    void SetDecoder(const TTraceDecoder *decoder);

    // Measurement hooks.
    void MeasurementStarted();
    void MeasurementStopped();
    void Rebuild();
    void ResetView();
    void ClearAll();
    // Brings the pending messages into the rows (the update timer's work).
    void UpdateView();

    bool Paused() const;
    void SetPaused(bool value);
    bool Scrolling() const;
    void SetScrolling(bool value);
    // Rows the grid holds.
    int RowCount() const;
    bool HasFocusedMsg() const;
    // Hands the focused row's frame to the generator's clipboard.
    void mnuCopyClick();

    // Search: the criteria stay until the next confirmed Find.
    // channel: a channel number or TTraceModel::AnyChannel.
    void SetFindCriteria(uint32_t id, bool ext, int channel = -1);
    bool FindValid() const { return m_findValid; }
    uint32_t FindId() const { return m_findId; }
    bool FindExt() const { return m_findExt; }
    int FindChannel() const { return m_findChannel; }
    // Selects the next row of the criteria after the focused one (or from the
    // top), wrapping around; without a match nothing stays selected.
    void FindNext(bool fromStart);
    // The Find flow: the dialog preset with the criteria; on OK the new
    // criteria and a search from the top. False when cancelled or the
    // identifier could not be read.
    bool Find();
    // Runs the find dialog modally; tests replace it.
    std::function<bool(TFindMsgDialog &)> runFindDialog;

    // Log files. Saving writes the messages up to the frozen count while
    // paused, all otherwise; loading replaces the message list (the rows are
    // emptied first) and leaves the trace as it was when reading fails.
    enum class LogResult { Done, Failed, Cancelled };
    // LastSaveReport() tells the frames the format could not hold.
    LogResult SaveLog(const QString &fileName, TLogFormat format = TLogFormat::Trelvano);
    const TLogSaveReport &LastSaveReport() const { return m_lastSaveReport; }
    // Any log format, recognised by its content; LastLoadReport() tells which and what was skipped.
    LogResult LoadLog(const QString &fileName);
    const TLogLoadReport &LastLoadReport() const { return m_lastLoadReport; }

    // Column widths and sort order of the configuration file.
    TraceWindowSettings Settings() const;
    void ApplySettings(const TraceWindowSettings &settings);
    void ResetSettings() { ApplySettings(TraceWindowSettings()); }

    TTraceModel *Model() const { return m_model; }

    TTitlePanel *pnlTitle = nullptr;
    TTraceGrid *vstMessages = nullptr;
    QMenu *PopupMenuTrace = nullptr;
    QAction *mnuScrolling = nullptr;
    QAction *mnuPause = nullptr;
    QMenu *mnuTimeDisplay = nullptr;
    QAction *mnuTimeRelative = nullptr;
    QAction *mnuTimeDelta = nullptr;
    QAction *mnuTimeAbsolute = nullptr;
    QTimer *tmrUpdate = nullptr;

Q_SIGNALS:
    // A column was resized or the sort order changed by the user.
    void configModified();

private:
    void vstMessagesHeaderClick(int column);
    void setTimeDisplay(int display, bool byUser);
    void PopupMenuTracePopup(const QPoint &pos);
    void updateActions();
    void enableSaveLog();
    void selectRow(int row);
    // The row of the focused message (a signal row counts as its message's); -1 when none.
    int focusedRow() const;
    // Per identifier, the keys the user expanded stay open when their rows are
    // laid out anew or come back after a Clear.
    void rememberExpanded(const QModelIndex &index, bool expanded);
    void restoreExpanded(int first, int last);
    // The Channel column shows while the trace holds frames of more than one channel.
    void showChannelColumn(bool shown);

    TMessageList &m_messageList;
    TTraceModel *m_model = nullptr;
    TTraceActions m_actions;
    std::function<int()> m_busload;
    TGenerator *m_generator = nullptr;
    uint32_t m_findId = 0;
    bool m_findExt = false;
    int m_findChannel = -1; // any
    int m_channelWidth = 0; // the Channel column's width, also while it is hidden
    bool m_findValid = false;
    bool m_applying = false; // settings being applied: no configModified
    TLogLoadReport m_lastLoadReport;
    TLogSaveReport m_lastSaveReport;
    std::vector<uint64_t> m_expandedKeys; // message keys open per identifier
};
