// SPDX-License-Identifier: GPL-3.0-or-later
#include "filters/filterconfigunit.h"

#include "can/identifierfieldunit.h"
#include "can/identifiertext.h"
#include "filters/filteridlist.h"
#include "filters/messagefilter.h"
#include "main/namedwidgetunit.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {


// Builds and runs a dialog that edits one message filter. A caller fills it through the Set
// methods and AddId, then reads it back with the Get methods; nothing here writes to a filter
// itself. The identifier rows live in m_ids, the model behind the tree view, so the view, the
// buttons and GetId work on the same rows. Moving to a row copies it into the edit field and check
// box, and Add turns those two back into a row. Key presses pass through eventFilter before a
// control handles them.
QFont identifierFont()
{
    QFont font(QStringLiteral("Courier New"));
    // The style hint and fixed pitch steer Qt to another monospaced font where Courier New is not
    // installed.
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(13);
    return font;
}

} // namespace

TFilterConfigDialog::TFilterConfigDialog(QWidget *parent)
    : QDialog(parent)
    , m_ids(new TFilterIdListModel(this))
{
    setObjectName(QStringLiteral("FilterConfigDialog"));
    setWindowTitle(QStringLiteral("Edit message filter"));
    setAccessibleName(windowTitle());
    setProperty("helpKeyword", QStringLiteral("HTML/Messagefilters.html"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // This has to come before the connects: they use the control pointers, and setModel() inside
    // it gives the tree view the selection model connected below.
    createControls();

    connect(btnAdd, &QPushButton::clicked, this, &TFilterConfigDialog::btnAddClick);
    connect(btnRemove, &QPushButton::clicked, this, &TFilterConfigDialog::btnRemoveClick);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(EdtID, &QLineEdit::textChanged, this, &TFilterConfigDialog::EdtIDChange);
    connect(m_ids, &TFilterIdListModel::tickChanged, this, &TFilterConfigDialog::vstFilterIDsChecked);
    connect(vstFilterIDs->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { vstFilterIDsFocusChanged(current); });
    connect(vstFilterIDs->header(), &QHeaderView::sectionClicked, this,
            &TFilterConfigDialog::vstFilterIDsHeaderClick);

    // The dialog sees key presses before its controls.
    installEventFilter(this);
    // findChildren() searches all levels but finds just the widgets that exist now. A control
    // created later needs its own installEventFilter() call.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
    vstFilterIDs->header()->viewport()->installEventFilter(this);
    vstFilterIDs->viewport()->installEventFilter(this);

    // With the focus on OK, pressing Enter in a freshly opened dialog accepts it through
    // FormKeyPress.
    btnOK->setFocus();
}

// Creates the controls, then their layouts, and fixes the size last because sizeHint() depends on
// both. The larger value wins per dimension: a hint of 400 x 300 gives 400 x 385. The names given
// to named() matter beyond lookup, since FormKeyPress compares object names.
void TFilterConfigDialog::createControls()
{
    grpBoxConfig = named(new QGroupBox(QStringLiteral("Configuration"), this), "grpBoxConfig",
                         QStringLiteral("Configuration"));
    lblFilterName = named(new QLabel(QStringLiteral("Name:"), grpBoxConfig), "lblFilterName", QStringLiteral("Name"));
    edtFilterName = named(new QLineEdit(grpBoxConfig), "edtFilterName", QStringLiteral("Filter name"));
    lblFilterName->setBuddy(edtFilterName);
    lblType = named(new QLabel(QStringLiteral("Type:"), grpBoxConfig), "lblType", QStringLiteral("Type"));
    rdbTypePass = named(new QRadioButton(QStringLiteral("Pass filter"), grpBoxConfig), "rdbTypePass",
                        QStringLiteral("Pass filter"));
    rdbTypeStop = named(new QRadioButton(QStringLiteral("Stop filter"), grpBoxConfig), "rdbTypeStop",
                        QStringLiteral("Stop filter"));
    // The radio buttons share a parent, so Qt keeps them exclusive. Starting with one checked
    // means GetFilterType has a definite answer even if SetFilterType is not called.
    rdbTypePass->setChecked(true);
    auto *config = new QGridLayout(grpBoxConfig);
    config->addWidget(lblFilterName, 0, 0);
    config->addWidget(edtFilterName, 0, 1, 1, 2);
    config->addWidget(lblType, 1, 0);
    config->addWidget(rdbTypePass, 1, 1);
    config->addWidget(rdbTypeStop, 1, 2);

    grpBoxContents = named(new QGroupBox(QStringLiteral("Contents"), this), "grpBoxContents",
                           QStringLiteral("Contents"));
    vstFilterIDs = named(new QTreeView(grpBoxContents), "vstFilterIDs", QStringLiteral("Filter identifiers"));
    vstFilterIDs->setModel(m_ids);
    vstFilterIDs->setRootIsDecorated(false);
    vstFilterIDs->setUniformRowHeights(true);
    vstFilterIDs->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vstFilterIDs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vstFilterIDs->header()->setSectionsClickable(true);
    vstFilterIDs->header()->setSortIndicatorShown(true);
    // This just draws the arrow. Sorting is not enabled on the view; the row order comes from
    // m_ids, so arrow and model must be changed together, as vstFilterIDsHeaderClick does.
    vstFilterIDs->header()->setSortIndicator(0, Qt::AscendingOrder);
    vstFilterIDs->header()->setStretchLastSection(true);
    vstFilterIDs->setColumnWidth(0, 90);
    vstFilterIDs->setFixedWidth(150);

    grpBoxEditEntry = named(new QGroupBox(QStringLiteral("Edit Entry"), grpBoxContents), "grpBoxEditEntry",
                            QStringLiteral("Edit Entry"));
    lblEdtID = named(new QLabel(QStringLiteral("Identifier (hex):"), grpBoxEditEntry), "lblEdtID",
                     QStringLiteral("Identifier (hex)"));
    EdtID = named(new QLineEdit(grpBoxEditEntry), "EdtID", QStringLiteral("Identifier (hex)"));
    EdtID->setMaxLength(IdentifierFieldLength);
    EdtID->setFont(identifierFont());
    lblEdtID->setBuddy(EdtID);
    ChbExtID = named(new QCheckBox(QStringLiteral("Extended identifier (29-bit)"), grpBoxEditEntry), "ChbExtID",
                     QStringLiteral("Extended identifier (29-bit)"));
    auto *entry = new QVBoxLayout(grpBoxEditEntry);
    entry->addWidget(lblEdtID);
    entry->addWidget(EdtID);
    entry->addWidget(ChbExtID);

    btnAdd = named(new QPushButton(QStringLiteral("<< Add"), grpBoxContents), "btnAdd", QStringLiteral("Add"));
    btnRemove = named(new QPushButton(QStringLiteral(">> Remove"), grpBoxContents), "btnRemove",
                      QStringLiteral("Remove"));
    auto *side = new QVBoxLayout;
    side->addWidget(grpBoxEditEntry);
    side->addWidget(btnAdd);
    side->addWidget(btnRemove);
    side->addStretch(1);
    auto *contents = new QHBoxLayout(grpBoxContents);
    contents->addWidget(vstFilterIDs);
    contents->addLayout(side, 1);

    btnOK = named(new QPushButton(QStringLiteral("OK"), this), "btnOK", QStringLiteral("OK"));
    btnCancel = named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel", QStringLiteral("Cancel"));
    // Without auto-default no button claims Enter for itself, which leaves the choice to
    // FormKeyPress.
    for (QPushButton *button : {btnAdd, btnRemove, btnOK, btnCancel})
        button->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grpBoxConfig);
    layout->addWidget(grpBoxContents, 1);
    layout->addLayout(buttons);
    // A fixed dialog border: the client area is 380 x 385 pixels unless the font needs more.
    setFixedSize(sizeHint().expandedTo(QSize(380, 385)));
}

void TFilterConfigDialog::SetFilterName(const QString &name)
{
    edtFilterName->setText(name);
}

// Returns the text as typed, neither trimmed nor checked. It can be empty after OK too, because OK
// goes straight to accept().
QString TFilterConfigDialog::GetFilterName() const
{
    return edtFilterName->text();
}

void TFilterConfigDialog::SetFilterType(int32_t filterType)
{
    (filterType == ftPass ? rdbTypePass : rdbTypeStop)->setChecked(true);
}

// The answer is one of two values, so an unusual type does not survive a round trip: after
// SetFilterType(7) this returns ftStop.
int32_t TFilterConfigDialog::GetFilterType() const
{
    return rdbTypePass->isChecked() ? ftPass : ftStop;
}

void TFilterConfigDialog::AddId(uint32_t id, bool ext, bool checked)
{
    m_ids->AddId(id, ext, checked);
}

int TFilterConfigDialog::GetIdCount() const
{
    // All rows count, also beyond 65535: a filter loses no identifier here.
    return m_ids->count();
}

// Copies one row out, ticked or not, so the caller must look at checked. On false the three
// outputs keep their old values. An index is a row position and stops being reliable once rows are
// added, removed or resorted.
bool TFilterConfigDialog::GetId(int index, uint32_t &id, bool &checked, bool &ext) const
{
    if (index < 0 || index >= m_ids->count())
        return false;
    const TFilterIdListModel::Row &row = m_ids->row(index);
    id = row.id;
    checked = row.checked;
    ext = row.ext;
    return true;
}

// Changing the current index also emits currentChanged, which loads the row into the edit
// controls. The row number is not checked here, so callers must pass an existing one.
void TFilterConfigDialog::selectRow(int row)
{
    const QModelIndex index = m_ids->index(row, 0);
    vstFilterIDs->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    vstFilterIDs->scrollTo(index);
}

// Looks the row up by number and ext together. If the pair is absent, selection and focus stay as
// they are.
void TFilterConfigDialog::SelectId(uint32_t id, bool ext)
{
    const int row = m_ids->rowOf(id, ext);
    if (row < 0)
        return;
    selectRow(row);
    vstFilterIDs->setFocus();
}

// Runs for the Add button and for Enter in the identifier controls. Blank or unreadable text
// changes nothing. The row is found again by its pair after adding, so this code needs no
// knowledge of where the model placed it.
void TFilterConfigDialog::btnAddClick()
{
    if (EdtID->text().trimmed().isEmpty())
        return;
    uint32_t id = 0;
    if (!identifierFieldValue(EdtID->text(), id))
        return; // the field's own rule keeps it a number; anything else adds nothing
    const bool ext = ChbExtID->isChecked();
    AddId(id, ext, true);
    SelectId(id, ext);
}

// Collects the row numbers first and removes them in one call, because single removals would shift
// the rest: with rows 2 and 5 selected, removing 2 turns 5 into 4.
void TFilterConfigDialog::btnRemoveClick()
{
    QList<int> rows;
    for (const QModelIndex &index : vstFilterIDs->selectionModel()->selectedRows())
        rows.append(index.row());
    m_ids->removeRowsAt(rows);
}

// Spreads one changed tick over the selection. With rows 1, 2 and 4 selected, a change on row 2
// gives all three its new state.
void TFilterConfigDialog::vstFilterIDsChecked(int row, bool checked)
{
    QItemSelectionModel *selection = vstFilterIDs->selectionModel();
    const QModelIndex changed = m_ids->index(row, 0);
    // A tick outside the selection first replaces that selection, so the rows selected before are
    // not changed with it. The selection must therefore be read after this step.
    if (!selection->isRowSelected(row))
        selectRow(row);
    const QModelIndexList selected = selection->selectedRows();
    if (selected.size() > 1) {
        QList<int> rows;
        for (const QModelIndex &index : selected)
            rows.append(index.row());
        m_ids->setChecked(rows, checked);
    }
    // resort() can move the row, and a plain index would keep the old row number. The persistent
    // index has to be taken before the sort.
    const QPersistentModelIndex follow(changed);
    m_ids->resort();
    vstFilterIDs->scrollTo(follow);
    vstFilterIDs->viewport()->update();
}

void TFilterConfigDialog::vstFilterIDsFocusChanged(const QModelIndex &current)
{
    // There may be no current row, for instance in an empty list; the edit controls then keep
    // their last contents.
    if (!current.isValid())
        return;
    const TFilterIdListModel::Row &row = m_ids->row(current.row());
    // setText() triggers EdtIDChange, which hands the check box to checkIdentifierEntry as well.
    // Setting the box afterwards makes the row's own ext the final state.
    EdtID->setText(identifierText(row.id, false));
    ChbExtID->setChecked(row.ext);
}

void TFilterConfigDialog::vstFilterIDsHeaderClick(int column)
{
    if (column != 0)
        return;
    m_ids->setDescending(!m_ids->descending());
    vstFilterIDs->header()->setSortIndicator(0, m_ids->descending() ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Connected to textChanged, so it runs for text set by the program as well as for typing.
void TFilterConfigDialog::EdtIDChange()
{
    checkIdentifierEntry(EdtID, ChbExtID);
}

bool TFilterConfigDialog::EdtIDKeyPress(QKeyEvent *event)
{
    return filterIdentifierKey(EdtID, event);
}

// Handles Escape and both Enter keys for the whole dialog and returns false for other keys, which
// then go on to the control. Enter depends on the focus: it adds in the identifier controls,
// rejects on Cancel and accepts elsewhere, also when nothing has the focus.
bool TFilterConfigDialog::FormKeyPress(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        reject();
        return true;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    const QWidget *focused = focusWidget();
    const QString name = focused ? focused->objectName() : QString();
    if (name == QLatin1String("EdtID") || name == QLatin1String("ChbExtID"))
        btnAddClick();
    else if (name == QLatin1String("btnCancel"))
        reject();
    else
        accept();
    return true;
}

bool TFilterConfigDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Asked before the typing rule of EdtID, so Enter and Escape work there whatever that rule
        // permits.
        if (FormKeyPress(key))
            return true;
        if (watched == EdtID && EdtIDKeyPress(key))
            return true;
    } else if (event->type() == QEvent::KeyRelease && watched == vstFilterIDs
               && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        // Tied to the list having the key event, so Delete in a text field still edits text.
        btnRemoveClick();
        return true;
    } else if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)
               && watched == vstFilterIDs->header()->viewport()
               && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        return true; // a right click on the header does not sort
    }
    return QDialog::eventFilter(watched, event);
}
