// SPDX-License-Identifier: GPL-3.0-or-later
#include "trace/traceunit.h"

#include "generator/generator.h"
#include "main/imagelistunit.h"
#include "main/textcelldelegateunit.h"
#include "main/titlepanelunit.h"
#include "trace/findmsgunit.h"
#include "trace/logprogressunit.h"
#include "trace/messagelist.h"
#include "trace/tracelogformat.h"
#include "trace/tracemodel.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFontDatabase>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Builds the trace window around a TTraceModel and keeps the grid, its menus and the main window's
// actions in step with that model. The timer drives UpdateView(), which lets the model take in
// pending messages and then re-evaluates which actions are enabled. Rows, pause, scrolling and
// sort state are read back from the model; the form itself keeps the search criteria, the keys of
// expanded rows, the Channel column's width and m_applying, which stops header changes made by
// code from being signalled as changes by the user. Any action handed over may be null, so each
// use is guarded.
constexpr int UpdateTimerInterval = 100; // milliseconds at creation
constexpr int FontPixelSize = 13;

// "Courier New" where installed, else the system's fixed-width font.
QFont traceFont()
{
    QFont font = QFontDatabase::families().contains(QStringLiteral("Courier New"))
                     ? QFont(QStringLiteral("Courier New"))
                     : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The hint and the fixed pitch steer Qt's font matching to another monospaced face when the
    // family cannot be matched exactly.
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(FontPixelSize);
    return font;
}

} // namespace

// The list is kept by reference and also handed to the model, so it must outlive the window. The
// child objects get the form or the grid as parent and are deleted along with it.
TtraceForm::TtraceForm(TMessageList &messageList, QWidget *parent)
    : QWidget(parent), m_messageList(messageList)
{
    setObjectName(QStringLiteral("traceForm"));
    setWindowTitle(QStringLiteral("Trace Window"));
    setAccessibleName(QStringLiteral("Trace Window"));
    setProperty("helpKeyword", QStringLiteral("HTML/MessageTrace.html"));

    pnlTitle = new TTitlePanel(Qt::Horizontal, QStringLiteral("Trace Window"),
                               imageListIcon(ImageIndex::TitleTrace), QString(), this);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    pnlTitle->setAccessibleName(QStringLiteral("Trace Window"));

    m_model = new TTraceModel(m_messageList, this);
    m_model->SetTimeDecoration(imageListIcon(ImageIndex::TraceMessage));

    vstMessages = new TTraceGrid(this);
    vstMessages->setObjectName(QStringLiteral("vstMessages"));
    vstMessages->setAccessibleName(QStringLiteral("Trace messages"));
    // Set before the modelReset and rowsInserted connections below. Slots run in the order they
    // were connected, so the grid has dealt with the new rows by the time restoreExpanded() opens
    // some of them.
    vstMessages->setModel(m_model);
    // A view does not take ownership of its delegate, so the grid is passed as parent to have it
    // deleted.
    auto *cells = new TTextCellDelegate(vstMessages);
    cells->SetPictureColumn(TTraceModel::ColTime);
    vstMessages->setItemDelegate(cells);
    vstMessages->setIconSize(QSize(16, 16));
    vstMessages->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstMessages->setSelectionMode(QAbstractItemView::SingleSelection);
    vstMessages->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vstMessages->setFrameShape(QFrame::NoFrame);
    vstMessages->setFont(traceFont());
    vstMessages->setContextMenuPolicy(Qt::CustomContextMenu);
    vstMessages->setRootIsDecorated(false); // arrows only once a database knows messages
    vstMessages->setIndentation(14);
    QHeaderView *header = vstMessages->horizontalHeader();
    header->setFont(QApplication::font()); // the grid is monospaced, its header keeps the window font
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setAccessibleName(QStringLiteral("Trace columns"));
    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        // Hiding a section reports a width of 0, which must not replace the remembered Channel
        // width. The width is noted even while settings are applied; only the signal is held back.
        if (column == TTraceModel::ColChannel && width > 0)
            m_channelWidth = width;
        if (!m_applying)
            Q_EMIT configModified();
    });
    connect(header, &QHeaderView::sectionClicked, this, &TtraceForm::vstMessagesHeaderClick);
    connect(m_model, &TTraceModel::rowsScrolled, vstMessages, &QAbstractItemView::scrollToBottom);
    connect(vstMessages, &TTraceGrid::expanded, this, [this](const QModelIndex &index) { rememberExpanded(index, true); });
    connect(vstMessages, &TTraceGrid::collapsed, this, [this](const QModelIndex &index) { rememberExpanded(index, false); });
    // The view forgets what it expanded when rows are laid out anew; a key opens again when its row comes back.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { restoreExpanded(0, m_model->RowCount() - 1); });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &parent, int first, int last) {
        // An insertion below a valid parent concerns the signal rows of one message; expansion is
        // remembered for top-level rows only.
        if (!parent.isValid())
            restoreExpanded(first, last);
    });
    connect(vstMessages, &QWidget::customContextMenuRequested, this, &TtraceForm::PopupMenuTracePopup);
    // Channel reads best next to Time; it shows only for frames of several channels.
    header->moveSection(header->visualIndex(TTraceModel::ColChannel), 1);
    // Hidden before channelsShownChanged is connected: showChannelColumn() compares with this
    // state and returns early when nothing changes.
    header->setSectionHidden(TTraceModel::ColChannel, true);
    connect(m_model, &TTraceModel::channelsShownChanged, this, &TtraceForm::showChannelColumn);

    tmrUpdate = new QTimer(this);
    tmrUpdate->setObjectName(QStringLiteral("tmrUpdate"));
    tmrUpdate->setInterval(UpdateTimerInterval);
    connect(tmrUpdate, &QTimer::timeout, this, &TtraceForm::UpdateView);

    PopupMenuTrace = new QMenu(this);
    PopupMenuTrace->setObjectName(QStringLiteral("PopupMenuTrace"));
    PopupMenuTrace->setAccessibleName(QStringLiteral("Trace menu"));
    mnuScrolling = new QAction(QStringLiteral("Scrolling"), this);
    mnuScrolling->setObjectName(QStringLiteral("mnuScrolling"));
    mnuScrolling->setCheckable(true);
    mnuScrolling->setShortcut(QKeySequence(Qt::Key_F10));
    mnuScrolling->setStatusTip(QStringLiteral("Toggle scrolling mode on/off"));
    mnuPause = new QAction(QStringLiteral("Pause"), this);
    mnuPause->setObjectName(QStringLiteral("mnuPause"));
    mnuPause->setCheckable(true);
    mnuPause->setShortcut(QKeySequence(Qt::Key_F8));
    mnuPause->setStatusTip(QStringLiteral("Pause/resume message tracing"));
    // The items hand their check mark to the main window's actions and run them.
    // (The actions act on toggled, so setting the mark runs them.)
    connect(mnuScrolling, &QAction::triggered, this, [this](bool checked) {
        if (m_actions.scroll)
            m_actions.scroll->setChecked(checked);
    });
    connect(mnuPause, &QAction::triggered, this, [this](bool checked) {
        if (m_actions.pause)
            m_actions.pause->setChecked(checked);
    });

    mnuTimeDisplay = new QMenu(QStringLiteral("&Time Display"), this);
    mnuTimeDisplay->setObjectName(QStringLiteral("mnuTimeDisplay"));
    mnuTimeDisplay->setAccessibleName(QStringLiteral("Time display menu"));
    // A QActionGroup is exclusive by default, so checking one item clears the other two;
    // setTimeDisplay() relies on that.
    auto *timeGroup = new QActionGroup(this);
    // The handler inside copies display because it runs long after this lambda's parameters are
    // gone. The number is both the TTraceModel::TimeDisplay value and the item's index in
    // setTimeDisplay().
    auto timeItem = [&](const char *name, const QString &caption, const QString &hint, int display) {
        QAction *item = mnuTimeDisplay->addAction(caption);
        item->setObjectName(QString::fromLatin1(name));
        item->setCheckable(true);
        item->setStatusTip(hint);
        item->setToolTip(hint);
        timeGroup->addAction(item);
        connect(item, &QAction::triggered, this, [this, display] { setTimeDisplay(display, true); });
        return item;
    };
    mnuTimeRelative = timeItem("mnuTimeRelative", QStringLiteral("&Relative"),
                               QStringLiteral("Show the time since the start of the measurement"), 0);
    mnuTimeDelta = timeItem("mnuTimeDelta", QStringLiteral("&Delta"),
                            QStringLiteral("Show the time since the previous frame of the trace"), 1);
    mnuTimeAbsolute = timeItem("mnuTimeAbsolute", QStringLiteral("&Absolute"),
                               QStringLiteral("Show the date and time of day of each frame"), 2);
    mnuTimeRelative->setChecked(true);
    mnuTimeDisplay->setToolTipsVisible(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlTitle);
    layout->addWidget(vstMessages, 1);

    runFindDialog = [](TFindMsgDialog &dialog) { return dialog.exec() == QDialog::Accepted; };

    // Has to come last: applying settings uses the header, the model and the three time items
    // created above.
    ResetSettings();
}

TtraceForm::~TtraceForm() = default;

// The scroll and pause actions are not put into the menu themselves; mnuScrolling and mnuPause
// stand in for them and pass their check mark on.
void TtraceForm::SetActions(const TTraceActions &actions)
{
    m_actions = actions;
    // Makes a repeated call possible. QMenu::clear() deletes only actions the menu owns, here the
    // separators; the form's items and the main window's actions survive.
    PopupMenuTrace->clear();
    PopupMenuTrace->addAction(mnuScrolling);
    PopupMenuTrace->addAction(mnuPause);
    if (actions.clear)
        PopupMenuTrace->addAction(actions.clear);
    PopupMenuTrace->addMenu(mnuTimeDisplay);
    PopupMenuTrace->addSeparator();
    if (actions.copy)
        PopupMenuTrace->addAction(actions.copy);
    PopupMenuTrace->addSeparator();
    for (QAction *action : {actions.find, actions.findNext}) {
        if (action)
            PopupMenuTrace->addAction(action);
    }
    PopupMenuTrace->addSeparator();
    for (QAction *action : {actions.loadLog, actions.saveLog}) {
        if (action)
            PopupMenuTrace->addAction(action);
    }
}

void TtraceForm::SetDecoder(const TTraceDecoder *decoder)
{
    m_model->SetDecoder(decoder);
    vstMessages->setRootIsDecorated(decoder != nullptr);
}

// ---------------------------------------------------------------- measurement and display

void TtraceForm::MeasurementStarted()
{
    m_model->MeasurementStarted();
    // Starts with the interval the last UpdateView() chose, or 100 ms if there has been none.
    tmrUpdate->start();
}

void TtraceForm::MeasurementStopped()
{
    m_model->MeasurementStopped();
    tmrUpdate->stop();
}

// The row count may differ afterwards, so the actions that depend on it are refreshed at once
// instead of at the next tick.
void TtraceForm::Rebuild()
{
    m_model->Rebuild();
    updateActions();
}

void TtraceForm::ResetView()
{
    m_model->ResetView();
}

void TtraceForm::ClearAll()
{
    m_model->ClearAll();
}

// May be called directly as well as by the timer. The timer is started again only if it was
// running, so a call during a pause or after a stop does not wake it.
void TtraceForm::UpdateView()
{
    // The timer rests while the rows are updated, so updates never overlap.
    const bool timerOn = tmrUpdate->isActive();
    tmrUpdate->stop();
    m_model->UpdateView();
    // The model derives the next interval from the bus load, taken as 0 without a source. It is
    // set while the timer is stopped because setInterval() on an active QTimer restarts it; the
    // new wait then begins after the update has finished.
    tmrUpdate->setInterval(m_model->UpdateInterval(m_busload ? m_busload() : 0));
    if (timerOn)
        tmrUpdate->start();
    updateActions();
}

// Through this method Save can only become enabled, since enableSaveLog() is called just when its
// condition already holds. Turning Save off happens in SetPaused(), which calls enableSaveLog()
// unconditionally.
void TtraceForm::updateActions()
{
    const bool hasRows = m_model->RowCount() > 0;
    if (m_actions.clear)
        m_actions.clear->setEnabled(hasRows);
    if (m_actions.find)
        m_actions.find->setEnabled(hasRows);
    if (m_actions.findNext)
        m_actions.findNext->setEnabled(hasRows && m_findValid);
    // Rows that arrived after Save was decided (a pause or stop before the
    // first update) make it available too.
    if (hasRows && (m_model->Paused() || !m_model->Running()))
        enableSaveLog();
}

// Save needs rows and a trace that stands still. With 20 rows in a running measurement it is
// disabled; pausing enables it, and resuming disables it again.
void TtraceForm::enableSaveLog()
{
    if (m_actions.saveLog)
        m_actions.saveLog->setEnabled(m_model->RowCount() > 0 && (m_model->Paused() || !m_model->Running()));
}

bool TtraceForm::Paused() const
{
    return m_model->Paused();
}

// The model is switched first because enableSaveLog() and updateActions() read the pause state
// back from it. Resuming starts the timer only during a measurement; otherwise it would keep
// ticking over a stopped trace.
void TtraceForm::SetPaused(bool value)
{
    m_model->SetPaused(value);
    enableSaveLog();
    if (value)
        tmrUpdate->stop();
    else if (m_model->Running())
        tmrUpdate->start();
    updateActions();
}

bool TtraceForm::Scrolling() const
{
    return m_model->Scrolling();
}

void TtraceForm::SetScrolling(bool value)
{
    if (value == m_model->Scrolling())
        return;
    m_model->SetScrolling(value);
    updateActions();
}

int TtraceForm::RowCount() const
{
    return m_model->RowCount();
}

bool TtraceForm::HasFocusedMsg() const
{
    return m_model->Entry(focusedRow()) != nullptr;
}

void TtraceForm::mnuCopyClick()
{
    // With a signal row focused this is the entry of its message, as focusedRow() goes up to the
    // parent. A CAN FD payload travels separately because the message's own data field holds just
    // the first 8 bytes; for other frames the payload pointer is null.
    const TMsgListEntry *entry = m_model->Entry(focusedRow());
    // Data and remote frames, CAN FD ones with all their bytes; the generator sends no error frames.
    if (entry && m_generator && !entry->msg.error)
        m_generator->SetClipboardMsg(entry->msg, entry->msg.fd ? EntryData(*entry) : nullptr);
}

void TtraceForm::vstMessagesHeaderClick(int column)
{
    // The Message column comes from the databases, not from the frames: it does not sort.
    if (column == TTraceModel::ColMessage) {
        // The header has already moved its indicator to the clicked column by the time
        // sectionClicked arrives, so it is put back to what the model is sorted by.
        vstMessages->horizontalHeader()->setSortIndicator(m_model->SortColumn(), m_model->SortOrder());
        return;
    }
    // A click makes the column the sort column and reverses the direction,
    // also when the column changes. (Right clicks never reach here.)
    const Qt::SortOrder order =
        m_model->SortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    // Replaces the direction the header picked when it flipped its own indicator. Sorted ascending
    // by Time, a click on another sortable column gives that column in descending order, and the
    // next click, on whichever column, ascending.
    vstMessages->horizontalHeader()->setSortIndicator(column, order);
    m_model->sort(column, order);
    Q_EMIT configModified();
}

// Serves both the menu items and ApplySettings(). With byUser false neither the column width nor
// configModified() is touched, so loading a configuration does not mark it as changed.
void TtraceForm::setTimeDisplay(int display, bool byUser)
{
    // A stored value outside the range is pulled to the nearest mode: 7 becomes 2, -1 becomes 0.
    // The result also indexes items below, so it must stay within 0 to 2.
    const auto mode = TTraceModel::TimeDisplay(std::clamp(display, 0, 2));
    const bool changed = mode != m_model->GetTimeDisplay();
    m_model->SetTimeDisplay(mode);
    // The order must match the values of TTraceModel::TimeDisplay. Setting the mark emits toggled,
    // not triggered, so the items' handlers do not call back into this method.
    QAction *items[] = {mnuTimeRelative, mnuTimeDelta, mnuTimeAbsolute};
    items[int(mode)]->setChecked(true);
    if (byUser && changed) {
        // A date and time of day needs more room than seconds do.
        QHeaderView *header = vstMessages->horizontalHeader();
        // The sample text has the 23 characters of a full date and time. The column is only ever
        // widened here; going back to seconds leaves it wide. The resize also emits
        // configModified() through the header's sectionResized handler.
        const int wanted = vstMessages->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00.000")) + 44;
        if (mode == TTraceModel::TimeDisplay::Absolute && header->sectionSize(TTraceModel::ColTime) < wanted)
            header->resizeSection(TTraceModel::ColTime, wanted);
        Q_EMIT configModified();
    }
}

void TtraceForm::PopupMenuTracePopup(const QPoint &pos)
{
    // setChecked() emits toggled but not triggered, so bringing the marks in line with the model
    // does not run the handlers that forward them to the main window's actions.
    mnuScrolling->setChecked(m_model->Scrolling());
    mnuPause->setChecked(m_model->Paused());
    const QModelIndex at = vstMessages->indexAt(pos);
    // A click on a signal row counts for its message; a click below the last row gives an invalid
    // index and thus -1.
    const int row = at.parent().isValid() ? at.parent().row() : at.row();
    // exec() below runs an event loop of its own, so the timer goes on adding rows while the menu
    // is open. In a live scrolling trace Copy is disabled and the click selects nothing.
    const bool liveScrolling = m_model->Running() && m_model->Scrolling() && !m_model->Paused();
    const bool copyEnabled = row >= 0 && !liveScrolling;
    if (m_actions.copy)
        m_actions.copy->setEnabled(copyEnabled);
    // Done before the menu opens, because mnuCopyClick() takes the focused row and not the clicked
    // position.
    if (copyEnabled)
        selectRow(row);
    // An item view reports the menu position in viewport coordinates, hence the viewport in the
    // mapping. The call returns once the menu is closed.
    PopupMenuTrace->exec(vstMessages->viewport()->mapToGlobal(pos));
    if (m_actions.copy)
        m_actions.copy->setEnabled(true); // Ctrl+C works again once the menu is closed
}

// Expects a valid top-level row. Besides selecting, it moves the current index, which focusedRow()
// reads, so Copy and the next FindNext() carry on from this row.
void TtraceForm::selectRow(int row)
{
    QItemSelectionModel *selection = vstMessages->selectionModel();
    selection->clearSelection();
    const QModelIndex index = m_model->index(row, 0);
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    vstMessages->scrollTo(index);
}

int TtraceForm::focusedRow() const
{
    const QModelIndex current = vstMessages->currentIndex();
    return current.parent().isValid() ? current.parent().row() : current.row();
}

// Keys are noted only in the per-identifier display and only for message rows. The lookup keeps
// each key in the list once, which matters because expand() in restoreExpanded() emits expanded
// and so ends up here again.
void TtraceForm::rememberExpanded(const QModelIndex &index, bool expanded)
{
    if (m_model->Scrolling() || index.parent().isValid())
        return;
    const uint64_t key = m_model->KeyOfRow(index.row());
    const auto at = std::find(m_expandedKeys.begin(), m_expandedKeys.end(), key);
    if (expanded && at == m_expandedKeys.end())
        m_expandedKeys.push_back(key);
    else if (!expanded && at != m_expandedKeys.end())
        m_expandedKeys.erase(at);
}

// Keys without a row at the moment stay in the list and take effect when rowsInserted brings their
// row back. A key found here is already listed, so rememberExpanded(), called through expand(),
// does not alter the vector during the loop.
void TtraceForm::restoreExpanded(int first, int last)
{
    if (m_model->Scrolling() || m_expandedKeys.empty())
        return;
    // After a reset to an empty model last is -1 and the loop does not run.
    last = std::min(last, m_model->RowCount() - 1);
    for (int row = std::max(first, 0); row <= last; ++row) {
        if (std::find(m_expandedKeys.begin(), m_expandedKeys.end(), m_model->KeyOfRow(row)) != m_expandedKeys.end())
            vstMessages->expand(m_model->index(row, 0));
    }
}

void TtraceForm::showChannelColumn(bool shown)
{
    QHeaderView *header = vstMessages->horizontalHeader();
    if (shown == !header->isSectionHidden(TTraceModel::ColChannel))
        return;
    // The former value is put back at the end instead of false, so a call that arrives while
    // ApplySettings() is working does not lift its suppression early.
    const bool applying = m_applying;
    m_applying = true; // showing or hiding the column is no change of the configuration
    header->setSectionHidden(TTraceModel::ColChannel, !shown);
    if (shown) {
        // A remembered width of 0 would show the column with no visible extent, so the default
        // takes its place.
        const int width = m_channelWidth > 0 ? m_channelWidth
                                             : TraceWindowSettings::DefaultColumnWidths[TTraceModel::ColChannel];
        header->resizeSection(TTraceModel::ColChannel, width);
    }
    m_applying = applying;
}

// ---------------------------------------------------------------- search

void TtraceForm::SetFindCriteria(uint32_t id, bool ext, int channel)
{
    m_findId = id;
    m_findExt = ext;
    m_findChannel = channel;
    // Marks the other three criteria as usable. The Find Next action is not touched here: Find()
    // enables it directly, and updateActions() takes this flag into account.
    m_findValid = true;
}

void TtraceForm::FindNext(bool fromStart)
{
    const int rows = m_model->RowCount();
    if (rows == 0)
        return;
    const int focused = focusedRow();
    // With 10 rows and row 3 focused the search starts at 4; with row 9 or nothing focused it
    // starts at 0.
    const int start = fromStart || focused < 0 || focused >= rows - 1 ? 0 : focused + 1;
    // Clearing the selection leaves the current index in place. After a search without a match
    // nothing is selected, yet the next one starts behind the same row.
    vstMessages->selectionModel()->clearSelection();
    const int row = m_model->FindMatchingRow(m_findId, m_findExt, start, m_findChannel);
    if (row >= 0)
        selectRow(row);
}

bool TtraceForm::Find()
{
    TFindMsgDialog dialog(window());
    // Before the first confirmed search the dialog starts with 0 and a standard identifier.
    dialog.SetValues(m_findValid ? m_findId : 0, m_findValid && m_findExt);
    std::vector<TFindMsgDialog::ChannelChoice> channels;
    // The list stays empty unless the trace shows its channels. Channel numbers start at 1, not 0.
    if (m_model->ShowsChannels()) {
        for (int number = 1; number <= m_messageList.ChannelCount(); ++number)
            channels.push_back({number, QString::fromStdString(m_messageList.ChannelName(uint8_t(number)))});
    }
    dialog.SetChannels(channels, m_findValid ? m_findChannel : TTraceModel::AnyChannel);
    if (!runFindDialog(dialog))
        return false;
    uint32_t id = 0;
    bool ext = false;
    if (!dialog.GetValues(id, ext))
        return false; // an empty field: criteria and selection stay as they were
    SetFindCriteria(id, ext, dialog.Channel());
    if (m_actions.findNext)
        m_actions.findNext->setEnabled(true);
    vstMessages->setFocus();
    FindNext(true);
    return true;
}

// ---------------------------------------------------------------- log files

TtraceForm::LogResult TtraceForm::SaveLog(const QString &fileName, TLogFormat format)
{
    // Index of the last message to write. Paused at 500 messages while the list has grown to 800,
    // it is 499; for an empty list it is -1, and the progress total becomes 0.
    const int32_t last = (m_model->Paused() ? m_model->FrozenCount() : m_messageList.Count()) - 1;
    TLogTransferProgress progress(window(), QStringLiteral("Saving the log file..."), qMax(0, last + 1));
    const TLogTransferResult result = WriteTraceLog(format, fileName, m_messageList, last,
                                                    [&progress] { progress.step(); }, m_lastSaveReport);
    return result == TLogTransferResult::Done ? LogResult::Done
           : result == TLogTransferResult::Cancelled ? LogResult::Cancelled
                                                     : LogResult::Failed;
}

TtraceForm::LogResult TtraceForm::LoadLog(const QString &fileName)
{
    TLogTransferProgress progress(window(), QStringLiteral("Loading the log file..."), EstimateLogLines(fileName));
    // ClearAll() is handed over as a callback so that the reader decides when the rows go. Calling
    // it beforehand would empty the grid even for a file that turns out to be unreadable.
    const TLogTransferResult result =
        ReadTraceLog(fileName, m_messageList, [this] { ClearAll(); }, [&progress] { progress.step(); },
                     m_lastLoadReport);
    return result == TLogTransferResult::Done ? LogResult::Done
           : result == TLogTransferResult::Cancelled ? LogResult::Cancelled
                                                     : LogResult::Failed;
}

// ---------------------------------------------------------------- settings

TraceWindowSettings TtraceForm::Settings() const
{
    TraceWindowSettings settings;
    const QHeaderView *header = vstMessages->horizontalHeader();
    // Widths are read by logical column, so the order into which the user has dragged the columns
    // is not part of the settings.
    for (int column = 0; column < TraceWindowSettings::ColumnCount; ++column)
        settings.ColumnWidths[size_t(column)] = header->sectionSize(column);
    // A hidden section reports size 0; the remembered width replaces it so that saving while the
    // column is hidden does not lose it.
    settings.ColumnWidths[TTraceModel::ColChannel] = m_channelWidth;
    settings.SortColumn = m_model->SortColumn();
    settings.SortAscending = m_model->SortOrder() == Qt::AscendingOrder;
    settings.TimeDisplay = int(m_model->GetTimeDisplay());
    return settings;
}

void TtraceForm::ApplySettings(const TraceWindowSettings &settings)
{
    m_applying = true;
    QHeaderView *header = vstMessages->horizontalHeader();
    for (int column = 0; column < TraceWindowSettings::ColumnCount; ++column)
        header->resizeSection(column, settings.ColumnWidths[size_t(column)]);
    // Set directly because resizing a hidden section emits no sectionResized, so the handler would
    // not pick the width up.
    m_channelWidth = settings.ColumnWidths[TTraceModel::ColChannel];
    const Qt::SortOrder order = settings.SortAscending ? Qt::AscendingOrder : Qt::DescendingOrder;
    // A column number outside the table, such as -1 or ColumnCount, falls back to the default sort
    // column instead of reaching the header and the model.
    const int column = settings.SortColumn >= 0 && settings.SortColumn < TraceWindowSettings::ColumnCount
                           ? settings.SortColumn
                           : TraceWindowSettings().SortColumn;
    header->setSortIndicator(column, order);
    m_model->sort(column, order);
    setTimeDisplay(settings.TimeDisplay, false);
    m_applying = false;
}
