// SPDX-License-Identifier: GPL-3.0-or-later
#include "generator/generatorunit.h"

#include <cstring>

#include "generator/editmessageunit.h"
#include "generator/generator.h"
#include "generator/generatormodel.h"
#include "generator/numbertext.h"
#include "main/imagelistunit.h"
#include "main/textcelldelegateunit.h"
#include "main/titlepanelunit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// A field read back from the dialog: empty is 0, a number is taken as it
// stands in 32 bits (the dialog keeps every field within its range).
uint32_t fieldValue(const QString &text, std::optional<int64_t> (*read)(QStringView))
{
    // An empty field and one the reader can't parse both give 0, so the caller can't tell them
    // apart from a typed 0.
    if (text.isEmpty())
        return 0;
    const std::optional<int64_t> value = read(text);
    return value ? uint32_t(*value) : 0;
}

} // namespace

// Builds the whole window in an order that matters: the model first, then the view on it, then the
// actions, because makeAction hangs each one on vstGenerator. The menu needs the actions, and
// RefreshColumns comes last because it needs the header. User commands change the generator's
// list, and configModified reports the changes to the owner. The form keeps a reference to the
// generator, which must outlive it.
TgeneratorForm::TgeneratorForm(TGenerator &generator, QWidget *parent)
    : QWidget(parent)
    , m_generator(generator)
{
    setObjectName(QStringLiteral("generatorForm"));
    setWindowTitle(QStringLiteral("Generator Window"));
    setProperty("helpKeyword", QStringLiteral("HTML/MessageGenerator.html"));

    pnlTitle = new TTitlePanel(Qt::Horizontal, QStringLiteral("Generator Window"),
                               imageListIcon(ImageIndex::TitleGenerator),
                               QStringLiteral("Hide the message generator window"), this);
    connect(pnlTitle, &TTitlePanel::closeClicked, this, &TgeneratorForm::btnCloseClick);

    m_model = new TGeneratorModel(m_generator, this);
    // A click on a check box changes the entry inside the model, so the form has to pass it on as
    // a changed configuration.
    connect(m_model, &TGeneratorModel::runningToggled, this, &TgeneratorForm::configModified);
    vstGenerator = new QTreeView(this);
    vstGenerator->setObjectName(QStringLiteral("vstGenerator"));
    vstGenerator->setAccessibleName(QStringLiteral("Generator messages"));
    vstGenerator->setModel(m_model);
    auto *cells = new TTextCellDelegate(vstGenerator);
    cells->SetCheckColumn(TGeneratorList::ColCycleTime);
    vstGenerator->setItemDelegate(cells);
    vstGenerator->setRootIsDecorated(false);
    vstGenerator->setItemsExpandable(false);
    vstGenerator->setUniformRowHeights(true);
    vstGenerator->setAllColumnsShowFocus(true);
    vstGenerator->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstGenerator->setSelectionMode(QAbstractItemView::SingleSelection);
    // No cell opens a text editor, which leaves the double click free for
    // vstGeneratorColumnDblClick.
    vstGenerator->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vstGenerator->setFrameShape(QFrame::NoFrame);
    vstGenerator->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView *header = vstGenerator->header();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setStretchLastSection(false);
    header->setSortIndicatorShown(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(13);
    vstGenerator->setFont(font);
    // The grid is monospaced; its header keeps the window font.
    header->setFont(QApplication::font());
    // Stores a width the user dragged. The signal also fires for widths set by code, so m_applying
    // holds it back while RefreshColumns copies the list's widths to the header.
    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (m_applying)
            return;
        m_generator.List().SetColumnWidth(column, width);
        Q_EMIT configModified();
    });
    connect(header, &QHeaderView::sectionClicked, this, &TgeneratorForm::vstGeneratorHeaderClick);
    // Mouse presses on a header arrive at its viewport, not at the header itself, so the filter
    // that notes the pressed button has to sit there.
    header->viewport()->installEventFilter(this);
    connect(vstGenerator, &QAbstractItemView::doubleClicked, this, &TgeneratorForm::vstGeneratorColumnDblClick);
    // The items are enabled just before the menu opens, so they match the focused row, the
    // clipboard and the list at that moment.
    connect(vstGenerator, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        PpmGeneratorPopup();
        PpmGenerator->popup(vstGenerator->viewport()->mapToGlobal(pos));
    });
    vstGenerator->installEventFilter(this);

    // ActListGenerator; the list's own keys act only while it has the focus, so
    // Ctrl+C elsewhere stays the trace's.
    actNew = makeAction("actNew", QStringLiteral("New Message..."), QKeySequence(Qt::Key_Insert),
                        QStringLiteral("Create a new message in the generator window"), ImageIndex::NewMessage,
                        &TgeneratorForm::actNewExecute);
    actEdit = makeAction("actEdit", QStringLiteral("Edit Message..."), QKeySequence(),
                         QStringLiteral("Edit the currently selected message"), ImageIndex::EditMessage,
                         &TgeneratorForm::actEditExecute);
    actCut = makeAction("actCut", QStringLiteral("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X),
                        QStringLiteral("Cut the currently selected message to the clipboard"), ImageIndex::Cut,
                        &TgeneratorForm::actCutExecute);
    actCopy = makeAction("actCopy", QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C),
                         QStringLiteral("Copy the currently selected message to the clipboard"), ImageIndex::Copy,
                         &TgeneratorForm::actCopyExecute);
    actPaste = makeAction("actPaste", QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V),
                          QStringLiteral("Paste a message from the clipboard"), ImageIndex::Paste,
                          &TgeneratorForm::actPasteExecute);
    actDelete = makeAction("actDelete", QStringLiteral("Delete"), QKeySequence(Qt::Key_Delete),
                           QStringLiteral("Remove the currently selected message"), ImageIndex::DeleteMessage,
                           &TgeneratorForm::actDeleteExecute);
    actClearAll = makeAction("actClearAll", QStringLiteral("Clear All"), QKeySequence(Qt::SHIFT | Qt::Key_Delete),
                             QStringLiteral("Clear all messages from the generator window"), ImageIndex::ClearAll,
                             &TgeneratorForm::actClearAllExecute);

    PpmGenerator = new QMenu(this);
    PpmGenerator->setObjectName(QStringLiteral("PpmGenerator"));
    PpmGenerator->addActions({actNew, actEdit});
    PpmGenerator->addSeparator();
    PpmGenerator->addActions({actCut, actCopy, actPaste});
    PpmGenerator->addSeparator();
    PpmGenerator->addActions({actDelete, actClearAll});
    // What the menu showed does not bind the keys: each command checks for itself.
    connect(PpmGenerator, &QMenu::aboutToHide, this, [this] {
        // The enabling waits for the next pass of the event loop, so the actions keep the state
        // the menu showed until it has finished closing. Without it a shortcut would stay dead: a
        // menu opened with no row focused disables Copy, and Qt ignores the keys of a disabled
        // action.
        QTimer::singleShot(0, this, [this] {
            for (QAction *action : std::as_const(m_actions))
                action->setEnabled(true);
        });
    });

    TmrRefresh = new QTimer(this);
    TmrRefresh->setObjectName(QStringLiteral("TmrRefresh"));
    TmrRefresh->setInterval(RefreshIntervalMs);
    connect(TmrRefresh, &QTimer::timeout, this, &TgeneratorForm::TmrRefreshTimer);
    // The overload without an argument keeps the interval set above. The timer runs between these
    // two signals, so an idle window does no periodic repainting.
    connect(&m_generator, &TGenerator::transmissionStarted, TmrRefresh, qOverload<>(&QTimer::start));
    connect(&m_generator, &TGenerator::transmissionStopped, TmrRefresh, &QTimer::stop);
    connect(&m_generator, &TGenerator::repaintRequested, this, &TgeneratorForm::RefreshVisibleRows);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlTitle);
    layout->addWidget(vstGenerator, 1);

    vstGenerator->header()->resizeSection(TGeneratorModel::ColMessage, 110);
    RefreshColumns();
}

TgeneratorForm::~TgeneratorForm() = default;

// Creates one command and registers it in three places: its handler, the list view and m_actions,
// which actionForKey searches. An action made elsewhere would be missing from the key handling in
// eventFilter.
QAction *TgeneratorForm::makeAction(const char *name, const QString &caption, const QKeySequence &shortcut,
                                    const QString &hint, int image, void (TgeneratorForm::*handler)())
{
    auto *action = new QAction(imageListIcon(image), caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(shortcut);
    // This context counts from the widgets an action was added to. Together with addAction on
    // vstGenerator below, it limits the shortcut to the time the list has the focus, although the
    // form is the action's parent.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    action->setStatusTip(hint);
    action->setToolTip(hint);
    connect(action, &QAction::triggered, this, handler);
    vstGenerator->addAction(action);
    m_actions.append(action);
    return action;
}

// Copies widths and sort arrow from the list to the header, the opposite direction to the
// sectionResized handler. The Message column has no width in the list and keeps the one it has.
void TgeneratorForm::RefreshColumns()
{
    // resizeSection emits sectionResized at once. Without this flag, showing a freshly loaded
    // configuration would write the widths back and mark it as modified.
    m_applying = true;
    const TGeneratorList &list = m_generator.List();
    for (int column = 0; column < TGeneratorList::ColumnCount; ++column)
        vstGenerator->header()->resizeSection(column, list.ColumnWidth(column));
    vstGenerator->header()->setSortIndicator(list.SortColumn(),
                                             list.SortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    m_applying = false;
}

int TgeneratorForm::FocusedRow() const
{
    const QModelIndex current = vstGenerator->currentIndex();
    // The row is also checked against the list's own count, so callers may pass any result of 0 or
    // more straight to List().Get.
    return current.isValid() && current.row() < m_generator.List().Count() ? current.row() : -1;
}

// Finds the range by asking which rows lie at the top and bottom edge of the viewport, so its cost
// does not grow with the length of the list.
std::pair<int, int> TgeneratorForm::VisibleRows() const
{
    if (!vstGenerator->isVisible())
        return {-1, -1};
    const QModelIndex top = vstGenerator->indexAt(QPoint(0, 0));
    if (!top.isValid())
        return {-1, -1};
    const QModelIndex bottom = vstGenerator->indexAt(QPoint(0, vstGenerator->viewport()->height() - 1));
    // No row at the bottom edge means the list ends above it, so the last row counts as visible.
    // With 5 rows of 20 pixels in a viewport 300 high, the bottom index is invalid and the result
    // is {0, 4}.
    return {top.row(), bottom.isValid() ? bottom.row() : m_model->rowCount() - 1};
}

void TgeneratorForm::RefreshVisibleRows()
{
    const auto [first, last] = VisibleRows();
    m_model->RefreshRows(first, last);
}

int TgeneratorForm::execDialog(TEditMessageDialog &dialog)
{
    return dialog.exec();
}

bool TgeneratorForm::askQuestion(const QString &question)
{
    // No is the default button, so a hasty Enter does not delete anything.
    return QMessageBox::question(window(), QStringLiteral("Confirmation"), question,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

// Sorting moves rows, so the entry to keep in focus is given by address and its row is looked up
// afterwards. An entry that is not in the list leaves the view's current row as it is.
void TgeneratorForm::sortAndShow(const TTreeData *keepFocused)
{
    m_generator.List().Sort(); // a new order repaints the whole list
    const int row = m_generator.List().IndexOf(keepFocused);
    if (row >= 0)
        vstGenerator->setCurrentIndex(m_model->index(row, 0));
}

// ---------------------------------------------------------------- editing

bool TgeneratorForm::EditMessage(TTreeData &entry)
{
    // Owned by the main window, centred on it.
    TEditMessageDialog dialog(window());
    // From here ticks, keys and double clicks skip the entry; should it leave
    // the list while the dialog is open, the dialog closes without a change.
    TEditingGuard guard(m_generator.List(), entry);
    // The guard reports the removal while the dialog's own event loop runs; reject ends that loop,
    // and execDialog returns without Accepted.
    connect(&guard, &TEditingGuard::entryRemoved, &dialog, &QDialog::reject);
    if (m_databaseSource)
        dialog.SetDatabases(m_databaseSource());
    dialog.LoadFromData(entry);
    // Both tests are needed. Once the guard has lost its entry, the reference points to something
    // no longer in the list and must not be written, whatever the dialog returned.
    if (execDialog(dialog) != QDialog::Accepted || !guard.Entry())
        return false;

    TCanMsg &msg = entry.msg;
    msg.id = fieldValue(dialog.EdtID->text(), readHexText);
    msg.ext = dialog.ChbExtID->isChecked();
    msg.fd = dialog.ChbFd->isChecked();
    // These flags exclude each other by frame type: the bit rate switch exists just in CAN FD, the
    // remote frame just in classic CAN. A box left ticked from the other type is dropped here.
    msg.brs = msg.fd && dialog.ChbBrs->isChecked();
    msg.remote = !msg.fd && dialog.ChbRemote->isChecked();
    // A classic frame's length, a CAN FD frame's DLC code.
    msg.dlc = uint8_t(std::min<uint32_t>(fieldValue(dialog.DlcText(), readDecimalText), msg.fd ? 15 : 8));
    const auto bytes = dialog.DataBytes();
    // The same bytes go to both buffers, each filled to its own size, so the message's data and
    // the start of fdData agree. DataBytes must supply at least as many bytes as the larger of the
    // two.
    std::memcpy(msg.data, bytes.data(), sizeof msg.data);
    std::memcpy(entry.fdData, bytes.data(), sizeof entry.fdData);
    entry.period = fieldValue(dialog.EdtPeriod->text(), readDecimalText);
    entry.running = !dialog.ChbPaused->isChecked();
    entry.key = dialog.GetTriggerKey();
    entry.comment = dialog.EdtComment->text();
    // The row is looked up after the dialog closes, because other rows may have come or gone while
    // it was open.
    const int row = m_generator.List().IndexOf(&entry);
    m_generator.EntryChanged(row);
    m_model->RefreshRows(row, row);
    Q_EMIT configModified();
    return true;
}

// Without the dialog the new row stays where it was appended and the caller emits configModified,
// as actPasteExecute does. With it, EditMessage emits the signal on acceptance, and the list is
// sorted afterwards, so the returned row can differ from the first one.
int TgeneratorForm::AppendMessage(const TTreeData *source, bool openDialog)
{
    TGeneratorList &list = m_generator.List();
    const int row = source ? list.Append(*source) : list.Append();
    TTreeData *entry = &list.Get(row);
    vstGenerator->setCurrentIndex(m_model->index(row, 0));
    if (!openDialog)
        return row;
    if (!EditMessage(*entry)) {
        // If the entry left the list while the dialog was open, IndexOf no longer finds it and
        // DeleteMessage ignores the negative row. The pointer is used just for comparing here.
        DeleteMessage(list.IndexOf(entry));
        return -1;
    }
    sortAndShow(entry);
    return list.IndexOf(entry);
}

void TgeneratorForm::DeleteMessage(int row)
{
    // Callers may hand over the result of a failed lookup; a row outside the list changes nothing
    // and emits nothing.
    if (row < 0 || row >= m_generator.List().Count())
        return;
    m_generator.List().Delete(row);
    Q_EMIT configModified();
}

// ---------------------------------------------------------------- actions

void TgeneratorForm::actNewExecute()
{
    AppendMessage(nullptr, true);
}

void TgeneratorForm::actEditExecute()
{
    const int row = FocusedRow();
    if (row < 0)
        return;
    TTreeData &entry = m_generator.List().Get(row);
    if (EditMessage(entry))
        sortAndShow(&entry);
}

void TgeneratorForm::actCutExecute()
{
    const int row = FocusedRow();
    if (row < 0)
        return;
    // The copy has to come first, since the row number stands for another entry, or none, after
    // the deletion. Cut asks no question, as the message can be pasted back.
    m_generator.CopyToClipboard(row);
    DeleteMessage(row);
}

void TgeneratorForm::actCopyExecute()
{
    const int row = FocusedRow();
    if (row >= 0)
        m_generator.CopyToClipboard(row);
}

void TgeneratorForm::actPasteExecute()
{
    if (m_generator.ClipboardEmpty())
        return;
    AppendMessage(&m_generator.ClipboardMsg(), false);
    Q_EMIT configModified();
}

void TgeneratorForm::actDeleteExecute()
{
    const int row = FocusedRow();
    if (row < 0)
        return;
    // The entry is remembered by address rather than by row, so a list that changes behind the
    // question box can't make the wrong message go.
    const TTreeData *entry = &m_generator.List().Get(row);
    if (!askQuestion(QStringLiteral("Are you sure you want to delete this message?")))
        return;
    DeleteMessage(m_generator.List().IndexOf(entry)); // the list may have changed while the box was open
}

void TgeneratorForm::actClearAllExecute()
{
    if (m_generator.List().IsEmpty())
        return;
    if (!askQuestion(QStringLiteral("Are you sure you want to remove all messages?")))
        return;
    m_generator.List().Clear();
    Q_EMIT configModified();
}

void TgeneratorForm::PpmGeneratorPopup()
{
    const bool focused = FocusedRow() >= 0;
    for (QAction *action : {actEdit, actCut, actCopy, actDelete})
        action->setEnabled(focused);
    actPaste->setEnabled(!m_generator.ClipboardEmpty());
    actClearAll->setEnabled(!m_generator.List().IsEmpty());
    actNew->setEnabled(true);
}

// ---------------------------------------------------------------- list events

void TgeneratorForm::vstGeneratorColumnDblClick(const QModelIndex &index)
{
    // The row comes from the view's focus and the clicked index supplies the column. During a
    // measurement a double click sends the entry, except in the Data column, which still opens the
    // dialog. Without a measurement every column opens it.
    const int row = FocusedRow();
    if (row < 0 || !index.isValid())
        return;
    if (m_generator.MeasurementRunning() && index.column() != TGeneratorList::ColData) {
        m_generator.TransmitEntry(row);
        return;
    }
    TTreeData &entry = m_generator.List().Get(row);
    if (EditMessage(entry))
        sortAndShow(&entry);
}

void TgeneratorForm::vstGeneratorHeaderClick(int column)
{
    // The Message column comes from the databases, not the list: it does not sort.
    if (m_headerRightPressed || column >= TGeneratorList::ColumnCount)
        return;
    const int row = FocusedRow();
    // Taken before HeaderClick and the sort, while the row number still belongs to the focused
    // entry. Null when no row has the focus.
    const TTreeData *focused = row >= 0 ? &m_generator.List().Get(row) : nullptr;
    m_generator.List().HeaderClick(column);
    // The list decides on column and direction; this puts the header's arrow in line with that
    // decision.
    RefreshColumns();
    sortAndShow(focused);
    Q_EMIT configModified();
}

void TgeneratorForm::TmrRefreshTimer()
{
    // Transmissions change the counts, so a tick announces just the Count cells on screen and
    // stays cheap with thousands of rows.
    const auto [first, last] = VisibleRows();
    m_model->RefreshCounts(first, last);
}

void TgeneratorForm::btnCloseClick()
{
    // A window without a parent has no owner to hide it, so the button does nothing there.
    if (parentWidget())
        Q_EMIT closeRequested();
}

QAction *TgeneratorForm::actionForKey(const QKeyEvent *event) const
{
    // The keypad flag is removed so that Del on the number pad matches Delete. The other modifiers
    // count: Shift+Delete finds actClearAll, not actDelete.
    const QKeySequence pressed(QKeyCombination(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key())));
    for (QAction *action : m_actions)
        if (!action->shortcut().isEmpty() && action->shortcut() == pressed)
            return action;
    return nullptr;
}

bool TgeneratorForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == vstGenerator->header()->viewport()) {
        // Notes the button of the latest press for vstGeneratorHeaderClick, which gets a column
        // but no button. The event goes on to the header, so dragging and resizing still work.
        if (event->type() == QEvent::MouseButtonPress)
            m_headerRightPressed = static_cast<QMouseEvent *>(event)->button() == Qt::RightButton;
        return QWidget::eventFilter(watched, event);
    }
    if (watched != vstGenerator)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        // The list's own commands win over the main window's keys while it has the focus.
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        if (actionForKey(keyEvent) || keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter) {
            // Accepting the override makes Qt deliver the key as an ordinary KeyPress instead of
            // firing a shortcut. The branch below then runs the command, so a key accepted here
            // must also be handled there.
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::KeyPress) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        if (keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter) {
            // actEdit has no shortcut, so actionForKey can't find it and Return and Enter are
            // handled on their own.
            actEditExecute();
            return true;
        }
        if (QAction *action = actionForKey(keyEvent)) {
            // trigger does nothing on a disabled action, and the menu may have left this one
            // disabled. The handlers check focus, clipboard and list themselves, so enabling it is
            // harmless.
            action->setEnabled(true);
            action->trigger();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
