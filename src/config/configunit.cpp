// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/configunit.h"

#include "config/canconfigunit.h"
#include "config/explorersettings.h"
#include "config/scripteditorlauncher.h"
#include "filters/filterconfigunit.h"
#include "main/applicationunit.h"
#include "main/filedialogfolder.h"
#include "main/imagelistunit.h"
#include "main/outputlines.h"
#include "main/titlepanelunit.h"
#include "replay/replaydialogunit.h"
#include "trace/messagelist.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Paints each node with its picture from the main window's image list.
class ImageListDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base class fills the option from the standard roles first; the icon is then set from
    // ImageIndexRole, because the model answers no DecorationRole. The order matters, since the
    // base call would otherwise overwrite parts of the option.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant image = index.data(ConfigTreeModel::ImageIndexRole);
        if (image.isValid()) {
            option->icon = imageListIcon(image.toInt());
            // The style draws an icon only when this feature flag is set, and the base class sets
            // it only for a DecorationRole value.
            option->features |= QStyleOptionViewItem::HasDecoration;
        }
    }
};

// Adds an action that the menu owns. An empty hint makes the tooltip fall back to the caption but
// leaves the status tip empty: the filter's "Edit..." shows "Edit..." as its tooltip and nothing
// in a status bar.
QAction *menuItem(QMenu *menu, const char *name, const QString &caption, const QString &hint, int image)
{
    QAction *item = menu->addAction(imageListIcon(image), caption);
    item->setObjectName(QString::fromLatin1(name));
    item->setToolTip(hint.isEmpty() ? caption : hint);
    item->setStatusTip(hint);
    return item;
}

QMenu *makePopupMenu(const char *name, const QString &accessibleName, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QString::fromLatin1(name));
    menu->setAccessibleName(accessibleName);
    // QMenu hides the tooltips of its actions by default, so those set by menuItem() would not
    // appear without this.
    menu->setToolTipsVisible(true);
    return menu;
}

} // namespace

// The explorer is built first because the tree view takes its model from it. The menus and the
// first filling of the tree come last, once the view exists, since RebuildTree() expands it and
// selects a node in it.
TConfigForm::TConfigForm(ExplorerSettings &explorer, TMessageFilterManager &filters, QWidget *parent)
    : QWidget(parent)
    , m_explorer(new TConfigExplorer(explorer, filters, this))
{
    setObjectName(QStringLiteral("ConfigForm"));
    setWindowTitle(QStringLiteral("Configuration Explorer"));
    setAccessibleName(windowTitle());
    setProperty("helpKeyword", QStringLiteral("HTML/ConfigurationExplorer.html"));
    connect(m_explorer, &TConfigExplorer::configModified, this, &TConfigForm::configModified);

    pnlTitle = new TTitlePanel(Qt::Horizontal, QStringLiteral("Configuration"),
                               imageListIcon(ImageIndex::TitleConfigExplorer),
                               QStringLiteral("Hide the configuration explorer window"), this);
    connect(pnlTitle, &TTitlePanel::closeClicked, this, &TConfigForm::btnCloseClick);

    ttvConfig = new QTreeView(this);
    ttvConfig->setObjectName(QStringLiteral("ttvConfig"));
    ttvConfig->setAccessibleName(QStringLiteral("Configuration tree"));
    ttvConfig->setModel(&m_explorer->model());
    // A view does not take ownership of its delegate, so the delegate is made a child of the tree
    // and goes away with it.
    ttvConfig->setItemDelegate(new ImageListDelegate(ttvConfig));
    ttvConfig->setHeaderHidden(true);
    ttvConfig->setRootIsDecorated(true);
    ttvConfig->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ttvConfig->setSelectionMode(QAbstractItemView::SingleSelection);
    ttvConfig->setFrameShape(QFrame::NoFrame);
    ttvConfig->setIconSize(QSize(16, 16));
    // Lets the view measure one row and reuse the result; this holds because the style sheet below
    // gives each item the same height.
    ttvConfig->setUniformRowHeights(true);
    ttvConfig->setStyleSheet(QStringLiteral("QTreeView::item { height: 18px; }"));
    // The selection shows only while the tree has the focus.
    QPalette palette = ttvConfig->palette();
    // Only the colours change: the node stays selected, so selectedNode() still finds it while the
    // focus is elsewhere.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Inactive, QPalette::Base));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Inactive, QPalette::Text));
    ttvConfig->setPalette(palette);
    // Both objects are watched because a scroll area receives key events itself, while mouse,
    // context menu and drag events arrive at its viewport.
    ttvConfig->installEventFilter(this);
    ttvConfig->viewport()->installEventFilter(this);
    ttvConfig->setAcceptDrops(true); // .dbc files join the databases
    ttvConfig->viewport()->setAcceptDrops(true);
    // The index in the signal is ignored; the handler works on the selection, which lets the Enter
    // key and the Edit menu items share it.
    connect(ttvConfig, &QTreeView::doubleClicked, this, [this] { RunGuarded([this] { ttvConfigDblClick(); }); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlTitle);
    layout->addWidget(ttvConfig, 1);

    // Focus given to the form goes straight to the tree, where the key handling in eventFilter()
    // applies.
    setFocusProxy(ttvConfig);

    createMenus();
    RebuildTree();
}

void TConfigForm::createMenus()
{
    // Connects an action to a parameterless method through RunGuarded(). The inner lambdas copy
    // the method pointer, so the connections outlive this local helper.
    auto guarded = [this](QAction *item, void (TConfigForm::*handler)()) {
        connect(item, &QAction::triggered, this, [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
    };

    PopupMenuHardware = makePopupMenu("PopupMenuHardware", QStringLiteral("CAN hardware menu"), this);
    mnuConfigure = menuItem(PopupMenuHardware, "mnuConfigure", QStringLiteral("Configure..."),
                            QStringLiteral("Configure the CAN hardware interface"), ImageIndex::Configure);
    guarded(mnuConfigure, &TConfigForm::ConfigureCanInterface);

    PopupMenuFilterFolder = makePopupMenu("PopupMenuFilterFolder", QStringLiteral("Message filters menu"), this);
    MnuAddFilter = menuItem(PopupMenuFilterFolder, "MnuAddFilter", QStringLiteral("Add Message filter..."),
                            QStringLiteral("Add a message filter to the configuration"), ImageIndex::AddFilter);
    guarded(MnuAddFilter, &TConfigForm::AddFilter);

    PopupMenuFilter = makePopupMenu("PopupMenuFilter", QStringLiteral("Message filter menu"), this);
    MnuFilterEdit = menuItem(PopupMenuFilter, "MnuFilterEdit", QStringLiteral("Edit..."), {}, ImageIndex::EditFilter);
    PopupMenuFilter->addSeparator();
    MnuFilterRemove = menuItem(PopupMenuFilter, "MnuFilterRemove", QStringLiteral("Remove"), {},
                               ImageIndex::ClearRemove);
    // Editing from the menu takes the same path as a double-click, including the check for a
    // running measurement and the rebuild afterwards.
    guarded(MnuFilterEdit, &TConfigForm::ttvConfigDblClick);
    guarded(MnuFilterRemove, &TConfigForm::RemoveSelectedFilter);

    PopupMenuScriptFolder = makePopupMenu("PopupMenuScriptFolder", QStringLiteral("Scripts menu"), this);
    MnuAddScript = menuItem(PopupMenuScriptFolder, "MnuAddScript", QStringLiteral("Add Script..."),
                            QStringLiteral("Add a script to the configuration"), ImageIndex::AddScript);
    PopupMenuScriptFolder->addSeparator();
    MnuCompileAll = menuItem(PopupMenuScriptFolder, "MnuCompileAll", QStringLiteral("Compile All"),
                             QStringLiteral("Compile all script in the configuration"), ImageIndex::Compile);
    guarded(MnuAddScript, &TConfigForm::AddScript);
    guarded(MnuCompileAll, &TConfigForm::compileAll);

    PopupMenuScript = makePopupMenu("PopupMenuScript", QStringLiteral("Script menu"), this);
    MnuScriptEdit = menuItem(PopupMenuScript, "MnuScriptEdit", QStringLiteral("Edit..."),
                             QStringLiteral("Edit the script"), ImageIndex::EditScript);
    MnuScriptCompile = menuItem(PopupMenuScript, "MnuScriptCompile", QStringLiteral("Compile"),
                                QStringLiteral("Compile the script"), ImageIndex::Compile);
    PopupMenuScript->addSeparator();
    MnuScriptRemove = menuItem(PopupMenuScript, "MnuScriptRemove", QStringLiteral("Remove"),
                               QStringLiteral("Remove the script form the configuration"), ImageIndex::ClearRemove);
    // Connected by hand because EditScript() takes a node, which the helper above cannot pass. The
    // selection is read when the action triggers, not when the menu is built.
    connect(MnuScriptEdit, &QAction::triggered, this,
            [this] { RunGuarded([this] { EditScript(selectedNode()); }); });
    guarded(MnuScriptCompile, &TConfigForm::compileSelected);
    guarded(MnuScriptRemove, &TConfigForm::RemoveSelectedScript);

    PopupMenuDatabaseFolder = makePopupMenu("PopupMenuDatabaseFolder", QStringLiteral("Databases menu"), this);
    MnuAddDatabase = menuItem(PopupMenuDatabaseFolder, "MnuAddDatabase", QStringLiteral("Add Database..."),
                              QStringLiteral("Add a signal database (DBC file) to the configuration"),
                              ImageIndex::AddDatabase);
    guarded(MnuAddDatabase, &TConfigForm::AddDatabase);

    PopupMenuDatabase = makePopupMenu("PopupMenuDatabase", QStringLiteral("Database menu"), this);
    MnuDatabaseRemove = menuItem(PopupMenuDatabase, "MnuDatabaseRemove", QStringLiteral("Remove"),
                                 QStringLiteral("Remove the database from the configuration"), ImageIndex::ClearRemove);
    guarded(MnuDatabaseRemove, &TConfigForm::RemoveSelectedDatabase);

    PopupMenuReplayFolder = makePopupMenu("PopupMenuReplayFolder", QStringLiteral("Replays menu"), this);
    MnuAddReplay = menuItem(PopupMenuReplayFolder, "MnuAddReplay", QStringLiteral("Add Replay..."),
                            QStringLiteral("Add a log file to replay during a measurement"), ImageIndex::LoadLog);
    guarded(MnuAddReplay, &TConfigForm::AddReplay);

    PopupMenuReplay = makePopupMenu("PopupMenuReplay", QStringLiteral("Replay menu"), this);
    MnuReplayEdit = menuItem(PopupMenuReplay, "MnuReplayEdit", QStringLiteral("Edit..."),
                             QStringLiteral("Edit the replay"), ImageIndex::EditFilter);
    PopupMenuReplay->addSeparator();
    MnuReplayRemove = menuItem(PopupMenuReplay, "MnuReplayRemove", QStringLiteral("Remove"),
                               QStringLiteral("Remove the replay from the configuration"), ImageIndex::ClearRemove);
    guarded(MnuReplayEdit, &TConfigForm::ttvConfigDblClick);
    guarded(MnuReplayRemove, &TConfigForm::RemoveSelectedReplay);
}

// ---------------------------------------------------------------- tree

void TConfigForm::RebuildTree()
{
    // Painting is held back so that the collapsed, unselected state between the reset and the
    // restored view does not flicker.
    ttvConfig->setUpdatesEnabled(false);
    m_explorer->RebuildTree();
    // A model reset collapses the tree and clears the selection, so both are set again only after
    // the rebuild, with an index fetched from the new content.
    ttvConfig->expandAll();
    selectNode(m_explorer->CanInterfaceNode());
    ttvConfig->setUpdatesEnabled(true);
}

void TConfigForm::RemoveMissingScripts()
{
    // When nothing was removed, the user's own expansion and selection are left as they are.
    if (m_explorer->RemoveMissingScripts() > 0) {
        ttvConfig->expandAll();
        selectNode(m_explorer->CanInterfaceNode());
    }
}

QModelIndex TConfigForm::selectedNode() const
{
    const QModelIndex current = ttvConfig->currentIndex();
    // The current index alone is not enough: after clearSelection() the view still has a current
    // node that is no longer selected. That case returns an invalid index, so menu and key
    // handlers do nothing.
    return current.isValid() && ttvConfig->selectionModel()->isSelected(current) ? current : QModelIndex();
}

void TConfigForm::selectNode(const QModelIndex &node)
{
    // Sets the current and the selected node in one step, as selectedNode() requires both to
    // agree.
    ttvConfig->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
}

QWidget *TConfigForm::dialogOwner() const
{
    // The top-level window around the form, so dialogs centre on and block that window rather than
    // the embedded panel; it is the form itself when it stands alone.
    return window();
}

// ---------------------------------------------------------------- menus and keys

void TConfigForm::popupMenu(QMenu *menu, const QPoint &globalPosition)
{
    // Returns at once instead of waiting for a choice; the chosen action reaches its handler later
    // through its triggered signal.
    menu->popup(globalPosition);
}

// Like the other Popup methods, this returns whether openMenu() may show the menu. It also
// refreshes the Compile All item, which has to happen right before each showing because the script
// list can change in between.
bool TConfigForm::PopupMenuScriptFolderPopup()
{
    if (measurementRunning())
        return false;
    MnuCompileAll->setEnabled(m_explorer->CanCompileAll());
    return true;
}

bool TConfigForm::PopupMenuScriptPopup()
{
    return !measurementRunning();
}

bool TConfigForm::PopupMenuFilterFolderPopup()
{
    return !measurementRunning();
}

bool TConfigForm::PopupMenuFilterPopup()
{
    return !measurementRunning();
}

// Serves both the menu of the Databases folder and that of a single database.
bool TConfigForm::PopupMenuDatabasePopup()
{
    return !measurementRunning();
}

bool TConfigForm::PopupMenuReplayPopup()
{
    return !measurementRunning();
}

// Turns the explorer's choice of menu into a visible one. The checks for a running measurement sit
// here as well, so they hold for both the mouse and the menu key, whatever the explorer was told.
void TConfigForm::openMenu(TConfigExplorer::Menu menu, const QPoint &globalPosition)
{
    using Menu = TConfigExplorer::Menu;
    switch (menu) {
    // Opens during a measurement too, because ConfigureCanInterface() stops and restarts it by
    // itself.
    case Menu::Hardware:
        popupMenu(PopupMenuHardware, globalPosition);
        break;
    case Menu::FilterFolder:
        if (PopupMenuFilterFolderPopup())
            popupMenu(PopupMenuFilterFolder, globalPosition);
        break;
    case Menu::Filter:
        if (PopupMenuFilterPopup())
            popupMenu(PopupMenuFilter, globalPosition);
        break;
    case Menu::ScriptFolder:
        if (PopupMenuScriptFolderPopup())
            popupMenu(PopupMenuScriptFolder, globalPosition);
        break;
    case Menu::Script:
        if (PopupMenuScriptPopup())
            popupMenu(PopupMenuScript, globalPosition);
        break;
    case Menu::DatabaseFolder:
        if (PopupMenuDatabasePopup())
            popupMenu(PopupMenuDatabaseFolder, globalPosition);
        break;
    case Menu::Database:
        if (PopupMenuDatabasePopup())
            popupMenu(PopupMenuDatabase, globalPosition);
        break;
    case Menu::ReplayFolder:
        if (PopupMenuReplayPopup())
            popupMenu(PopupMenuReplayFolder, globalPosition);
        break;
    case Menu::Replay:
        if (PopupMenuReplayPopup())
            popupMenu(PopupMenuReplay, globalPosition);
        break;
    case Menu::None:
        break;
    }
}

void TConfigForm::ttvConfigContextPopup(const QPoint &position)
{
    // The position is in viewport coordinates, which both indexAt() and the mapping below expect.
    // The node under the mouse is selected first because the menu handlers act on the selection; a
    // click on empty space leaves the selection alone.
    const QModelIndex node = ttvConfig->indexAt(position);
    if (node.isValid())
        selectNode(node);
    openMenu(m_explorer->ContextMenuFor(node, measurementRunning()), ttvConfig->viewport()->mapToGlobal(position));
}

void TConfigForm::ShowPopupForSelection()
{
    const QModelIndex node = selectedNode();
    if (!node.isValid())
        return;
    // The menu opens at the lower left corner of the selected row, since a key press has no mouse
    // position to go by.
    const QRect text = ttvConfig->visualRect(node);
    openMenu(m_explorer->MenuForSelection(node), ttvConfig->viewport()->mapToGlobal(text.bottomLeft()));
}

// Returning true ends the event here; false lets the tree handle it as usual. Cases that break out
// fall through to the base class at the end.
bool TConfigForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ttvConfig || watched == ttvConfig->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            // Drag enter and drag move events derive from QDropEvent, so this one cast is valid
            // for all three types.
            auto *drop = static_cast<QDropEvent *>(event);
            QStringList paths;
            if (drop->mimeData()) {
                for (const QUrl &url : drop->mimeData()->urls()) {
                    // Other files are skipped one by one, so a single database file in a mixed
                    // drop is enough to have the drop accepted, and only the database files are
                    // added.
                    if (url.isLocalFile() && TConfigExplorer::IsDatabaseFile(url.toLocalFile()))
                        paths.append(url.toLocalFile());
                }
            }
            // Anything else goes on to the main window (a dropped configuration file).
            if (paths.isEmpty() || measurementRunning()) {
                // Also reached with database files while a measurement runs, since the list of
                // databases may not change then.
                drop->ignore();
                return false;
            }
            // Enter and move events must be accepted as well, or Qt would never deliver the drop;
            // the files are added only on the drop itself.
            drop->acceptProposedAction();
            if (event->type() == QEvent::Drop)
                RunGuarded([this, paths] { AddDatabaseFiles(paths); });
            return true;
        }
        case QEvent::ContextMenu: {
            // The menu key opens the selection's menu on its release; a right click opens the menu of the node under the mouse.
            auto *menuEvent = static_cast<QContextMenuEvent *>(event);
            if (menuEvent->reason() == QContextMenuEvent::Mouse)
                ttvConfigContextPopup(ttvConfig->viewport()->mapFromGlobal(menuEvent->globalPos()));
            // Consumed for the keyboard too, otherwise the menu key would be answered here and
            // again on its release.
            return true;
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Enter acts like a double-click on the selected node, and the event is consumed
                // so the tree does not process the key as well.
                RunGuarded([this] { ttvConfigDblClick(); });
                return true;
            }
            break;
        }
        case QEvent::KeyRelease: {
            auto *keyEvent = static_cast<QKeyEvent *>(event);
            // A key held down produces repeated releases; only the final, real one counts, so a
            // command runs once per key press.
            if (keyEvent->isAutoRepeat())
                break;
            if (keyEvent->key() == Qt::Key_Delete && !measurementRunning()) {
                RunGuarded([this] {
                    RemoveSelectedScript();
                    RemoveSelectedFilter();
                    RemoveSelectedDatabase();
                    RemoveSelectedReplay();
                });
                return true;
            }
            if (keyEvent->key() == Qt::Key_Menu) {
                ShowPopupForSelection();
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The shared edit action behind double-click, Enter and several menu items. It branches on the
// folder the selected node lies in; a folder node gives -1 and a database has no editor, so both
// end in the default case.
void TConfigForm::ttvConfigDblClick()
{
    const QModelIndex node = selectedNode();
    if (!node.isValid())
        return;
    switch (m_explorer->model().parentFolder(node)) {
    case ConfigTreeModel::HardwareFolder:
        ConfigureCanInterface();
        break;
    case ConfigTreeModel::FiltersFolder:
        if (!measurementRunning()) {
            const int index = m_explorer->FilterIndexOfNode(node);
            if (index >= 0) {
                EditFilter(index);
                // The rebuild runs even after a cancelled edit and selects the CAN interface node.
                // Clearing the selection afterwards keeps a following Enter or Delete from acting
                // on that node.
                RebuildTree();
                ttvConfig->clearSelection();
            }
        }
        break;
    case ConfigTreeModel::ScriptsFolder:
        // No check for a running measurement: a script may be opened in the editor at any time.
        EditScript(node);
        break;
    case ConfigTreeModel::ReplaysFolder:
        if (!measurementRunning())
            EditReplay(m_explorer->ReplayIndexOfNode(node));
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- replays

bool TConfigForm::execReplayDialog(TReplayDialog &dialog)
{
    // Blocks until the dialog closes; cancelling or closing it counts as false, and the callers
    // then change nothing.
    return dialog.exec() == QDialog::Accepted;
}

void TConfigForm::AddReplay()
{
    // Asked again here because the popup's check was made when the menu opened, not when the item
    // was chosen.
    if (measurementRunning())
        return;
    TReplayDialog dialog(dialogOwner());
    if (!execReplayDialog(dialog))
        return;
    TReplayEntry entry;
    QString problem;
    if (!dialog.GetEntry(entry, problem))
        return;
    // The returned index is used directly as the child's row, so the replay list and the folder's
    // children must stay in the same order.
    const int index = m_explorer->AddReplay(entry);
    ttvConfig->expand(m_explorer->model().folderIndex(ConfigTreeModel::ReplaysFolder));
    selectNode(m_explorer->model().childIndex(ConfigTreeModel::ReplaysFolder, index));
}

bool TConfigForm::EditReplay(int index)
{
    // A negative index, as for a node without a replay, is turned away here, so callers can pass a
    // lookup result unchecked.
    if (index < 0 || index >= m_explorer->settings().Replays.size() || measurementRunning())
        return false;
    TReplayDialog dialog(dialogOwner());
    dialog.SetEntry(m_explorer->settings().Replays.at(index));
    if (!execReplayDialog(dialog))
        return false;
    TReplayEntry entry;
    QString problem;
    // ChangeReplay() runs only when the dialog delivered a complete entry; otherwise the stored
    // replay stays untouched.
    return dialog.GetEntry(entry, problem) && m_explorer->ChangeReplay(index, entry);
}

void TConfigForm::RemoveSelectedReplay()
{
    const QModelIndex node = selectedNode();
    // The question doubles as the test: an empty text means there is nothing to remove for this
    // node, and no dialog appears. The other Remove methods work the same way.
    const QString question = m_explorer->RemoveReplayQuestion(node);
    if (question.isEmpty())
        return;
    if (askQuestion(question) == QMessageBox::Yes)
        m_explorer->RemoveReplay(node);
}

// ---------------------------------------------------------------- CAN interface

bool TConfigForm::execCanDialog(TCanConfigDialog &dialog)
{
    return dialog.exec() == QDialog::Accepted;
}

void TConfigForm::ConfigureCanInterface()
{
    // The menu and the double-click alike: a running measurement stops before
    // the dialog opens and starts again after it closes, on what was chosen.
    const bool running = measurementRunning();
    // The state was read before the stop, because afterwards it could no longer tell whether to
    // start again. Each host callback is optional and tested before its call.
    if (running && m_host.stopMeasurement)
        m_host.stopMeasurement();
    {
        // The inner block destroys the dialog before the measurement starts again below.
        TCanConfigDialog dialog(m_explorer->settings(), dialogOwner());
        if (execCanDialog(dialog))
            m_explorer->ApplyCanSettings(dialog.chosenSettings());
    }
    // Runs after a cancelled dialog as well, then with the unchanged settings.
    if (m_host.saveMostRecentCan)
        m_host.saveMostRecentCan(m_explorer->settings());
    if (running && m_host.startMeasurement)
        m_host.startMeasurement();
}

// ---------------------------------------------------------------- filters

bool TConfigForm::execFilterDialog(TFilterConfigDialog &dialog)
{
    return dialog.exec() == QDialog::Accepted;
}

// Fills the dialog with the filter's state, offers further identifiers from the trace, and hands
// the result to the explorer. It returns false when the filter does not exist, the dialog is
// cancelled or the explorer does not apply the edit; AddFilter() relies on this to undo its new
// filter.
bool TConfigForm::EditFilter(int index)
{
    if (!m_explorer->filters().Get(index))
        return false;
    TFilterConfigDialog dialog(dialogOwner());
    const FilterEdit state = m_explorer->FilterState(index);
    dialog.SetFilterName(state.name);
    dialog.SetFilterType(state.filterType);
    // The filter's own identifiers go in first and checked, ahead of the unchecked suggestions
    // from the trace.
    for (const TFilterId &id : state.ids)
        dialog.AddId(id.id, id.ext, true);
    // Without a trace list the dialog simply offers no suggestions. The identifier and its ext
    // flag always travel together, since a standard and an extended CAN identifier of the same
    // number are different.
    if (m_host.traceMessages) {
        TUniqueMessageIdList seen;
        for (int n = 0; n < m_host.traceMessages->Count(); ++n) {
            const TMsgListEntry *entry = m_host.traceMessages->Get(n);
            seen.Add(entry->msg.id, entry->msg.ext);
        }
        for (int n = 0; n < seen.Count(); ++n)
            dialog.AddId(seen.Get(n)->id, seen.Get(n)->ext, false);
    }
    if (!execFilterDialog(dialog))
        return false;
    FilterEdit edit;
    edit.name = dialog.GetFilterName();
    edit.filterType = dialog.GetFilterType();
    // Only checked rows enter the edit. If the filter held 100 and 200 and the trace offered 300,
    // unchecking 200 and checking 300 yields 100 and 300.
    for (int row = 0; row < dialog.GetIdCount(); ++row) {
        TFilterId id;
        bool checked = false;
        if (dialog.GetId(row, id.id, checked, id.ext) && checked)
            edit.ids.push_back(id);
    }
    return m_explorer->ApplyFilterEdit(index, edit);
}

void TConfigForm::AddFilter()
{
    // The filter is created before it is edited, because EditFilter() works on an existing index;
    // it is deleted again when the edit does not succeed.
    const int index = m_explorer->AddNewFilter();
    ttvConfig->expandAll();
    if (!EditFilter(index))
        m_explorer->DeleteFilter(index);
    // Brings the tree in line with either outcome, then drops the selection that RebuildTree()
    // puts on the CAN interface.
    RebuildTree();
    ttvConfig->clearSelection();
}

void TConfigForm::RemoveSelectedFilter()
{
    const QModelIndex node = selectedNode();
    const QString question = m_explorer->RemoveFilterQuestion(node);
    if (question.isEmpty())
        return;
    if (askQuestion(question) == QMessageBox::Yes)
        m_explorer->RemoveFilter(node);
}

// ---------------------------------------------------------------- scripts

QString TConfigForm::chooseScriptFile()
{
    // A name that does not exist yet is welcome: the explorer creates the script.
    QFileDialog dialog(dialogOwner(), QStringLiteral("Select script file"), FileDialogFolder());
    dialog.setObjectName(QStringLiteral("OpenScriptDialog"));
    // Passes the form's help page on to the dialog.
    dialog.setProperty("helpKeyword", property("helpKeyword"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Trelvano Script (*.pas)"));
    // Completes a name typed without an extension: "test" becomes "test.pas".
    dialog.setDefaultSuffix(QStringLiteral("pas"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // Becomes the starting folder when one of these file dialogs is opened next.
    RememberFileDialogFolder(dialog.selectedFiles().constFirst());
    return dialog.selectedFiles().constFirst();
}

void TConfigForm::AddScript()
{
    const QModelIndex scripts = FindRootNode(ConfigTreeModel::folderText(ConfigTreeModel::ScriptsFolder));
    if (!scripts.isValid())
        return;
    const QString path = chooseScriptFile();
    if (!path.isEmpty()) {
        const TConfigExplorer::AddScriptResult result = m_explorer->AddScript(path);
        // The folder index taken before the dialog is still good here, because folders have fixed
        // rows and only their children come and go.
        ttvConfig->expand(scripts);
        // A script that is already in the list changes nothing, so the clean-up below is skipped;
        // it does run after a new script or a cancelled dialog.
        if (result == TConfigExplorer::AddScriptResult::AlreadyListed)
            return;
    }
    RemoveMissingScripts();
}

void TConfigForm::RemoveSelectedScript()
{
    const QModelIndex node = selectedNode();
    const QString question = m_explorer->RemoveScriptQuestion(node);
    if (question.isEmpty())
        return;
    if (askQuestion(question) == QMessageBox::Yes)
        m_explorer->RemoveScript(node);
}

// ---------------------------------------------------------------- databases

QStringList TConfigForm::chooseDatabaseFiles()
{
    QFileDialog dialog(dialogOwner(), QStringLiteral("Select database file"), FileDialogFolder());
    dialog.setObjectName(QStringLiteral("OpenDatabaseDialog"));
    dialog.setProperty("helpKeyword", property("helpKeyword"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Several files can be chosen at once, but unlike scripts they must already exist.
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(QStringLiteral("DBC Database (*.dbc)"));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    if (!dialog.selectedFiles().isEmpty())
        RememberFileDialogFolder(dialog.selectedFiles().constFirst());
    return dialog.selectedFiles();
}

void TConfigForm::AddDatabase()
{
    // A cancelled dialog gives an empty list, which adds nothing and emits no signal.
    AddDatabaseFiles(chooseDatabaseFiles());
}

// The common path for the menu and for dropped files, which is why the check for a running
// measurement stands here. Returns whether at least one database was added.
bool TConfigForm::AddDatabaseFiles(const QStringList &paths)
{
    if (measurementRunning())
        return false;
    bool added = false;
    // The call comes before "|| added" on purpose: the other way round, the first success would
    // short-circuit and skip the remaining files. Results of true, false, true thus still try all
    // three and end as true.
    for (const QString &path : paths)
        added = m_explorer->AddDatabase(QFileInfo(path).absoluteFilePath()) || added;
    ttvConfig->expand(m_explorer->model().folderIndex(ConfigTreeModel::DatabasesFolder));
    // One signal covers the whole batch, so listeners update once however many files were added.
    if (added)
        Q_EMIT databasesChanged();
    return added;
}

void TConfigForm::RemoveSelectedDatabase()
{
    const QModelIndex node = selectedNode();
    const QString question = m_explorer->RemoveDatabaseQuestion(node);
    if (question.isEmpty())
        return;
    // The signal follows only a removal that was confirmed and that the explorer really carried
    // out.
    if (askQuestion(question) == QMessageBox::Yes && m_explorer->RemoveDatabase(node))
        Q_EMIT databasesChanged();
}

QString TConfigForm::scriptEditorExecutable() const
{
    return scriptEditorPath();
}

bool TConfigForm::startEditor(const QString &editor, const QString &script)
{
    // The configuration's databases go along to the editor with the script.
    return startScriptEditor(editor, script, m_explorer->settings().Databases);
}

void TConfigForm::EditScript(const QModelIndex &node)
{
    // An empty path means the node stands for no script, for instance when nothing is selected.
    const QString script = m_explorer->ScriptPathOfNode(node);
    if (script.isEmpty())
        return;
    const QString editor = scriptEditorExecutable();
    // Also catches an empty path or one that names a folder, so a missing editor gets its own
    // message instead of the general start failure below.
    if (!QFileInfo(editor).isFile()) {
        showError(scriptEditorMissingText());
        return;
    }
    if (!startEditor(editor, script))
        showError(QStringLiteral("Cannot start ") + QFileInfo(editor).fileName() + QStringLiteral("."));
}

void TConfigForm::compileSelected()
{
    TOutputLines scratch;
    // Without a host output the messages go to a local list that is discarded on return, so
    // compiling works either way; compileAll() does the same.
    m_explorer->CompileSelected(selectedNode(), m_host.output ? *m_host.output : scratch);
}

void TConfigForm::compileAll()
{
    TOutputLines scratch;
    m_explorer->CompileAll(m_host.output ? *m_host.output : scratch);
}

// ---------------------------------------------------------------- questions and the title bar

QMessageBox::StandardButton TConfigForm::askQuestion(const QString &text)
{
    // Closing the box with Escape counts as No, and callers go ahead only on an explicit Yes.
    return QMessageBox::question(dialogOwner(), QStringLiteral("Confirm"), text, QMessageBox::Yes | QMessageBox::No);
}

void TConfigForm::showError(const QString &text)
{
    QMessageBox::critical(dialogOwner(), QStringLiteral("Error"), text, QMessageBox::Ok);
}

void TConfigForm::btnCloseClick()
{
    // The form does not hide itself but leaves that to whoever receives the signal; without a
    // parent nothing is emitted.
    if (parentWidget())
        Q_EMIT closeRequested();
}
