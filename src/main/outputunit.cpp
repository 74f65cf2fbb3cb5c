// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/outputunit.h"

#include "main/filedialogfolder.h"
#include "main/imagelistunit.h"
#include "main/outputlistunit.h"
#include "main/titlepanelunit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QSaveFile>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <stdexcept>

namespace {
// Feeds lines of text to a list view in batches and gives the user copy, cut, clear and save on
// them. A line added to m_lines notifies TOutputLinesModel, which waits on a timer and then
// inserts the waiting rows together; the form answers the model's signals by fitting the row
// width, enabling its commands and scrolling to the end. The model's row count can therefore lag
// behind the list. Copy, cut and save read the list itself, so they don't depend on the views
// having caught up.
const QString CrLf = QStringLiteral("\r\n");

// The style's margins left and right of a line's text.
constexpr int TextMargins = 12;

} // namespace

// ---------------------------------------------------------------- model

TOutputLinesModel::TOutputLinesModel(TOutputLines &lines, QObject *parent)
    : QAbstractListModel(parent)
    , m_lines(lines)
    , m_rowCount(lines.Count())
{
    // A single shot: the timer ends with its batch, and the next added line starts it again.
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(FlushIntervalMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &TOutputLinesModel::Flush);
    m_lines.setObserver(this);
}

// Detaches first, so that the list no longer calls an observer that is gone.
TOutputLinesModel::~TOutputLinesModel()
{
    m_lines.setObserver(nullptr);
}

// Returns the count announced to the views, not m_lines.Count(): a view that met rows before
// beginInsertRows would disagree with its own bookkeeping. A valid parent has no rows, because the
// list is flat.
int TOutputLinesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

// The bound is the list's present count, not m_rowCount, since a view may still ask for a row
// whose line has already left the list.
QVariant TOutputLinesModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_lines.Count())
        return {};
    return m_lines.Get(index.row());
}

// A running timer is left alone rather than restarted, so a steady stream cannot put the flush
// off: lines arriving at 0, 10 and 20 ms all wait for the one timeout at about 25 ms.
void TOutputLinesModel::outputLineAdded(const QString &)
{
    // A script that writes a line per frame or per millisecond must not make
    // the views lay out, scroll and paint per line.
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void TOutputLinesModel::Flush()
{
    // Needed when FlushLines calls in before the timeout; the timer would otherwise fire once more
    // with nothing to do.
    m_flushTimer.stop();
    const int count = m_lines.Count();
    if (count <= m_rowCount)
        return;
    // Both row numbers are inclusive. With 10 rows known and 13 lines in the list, rows 10 to 12
    // are inserted.
    beginInsertRows(QModelIndex(), m_rowCount, count - 1);
    m_rowCount = count;
    endInsertRows();
}

// A running timer may stay on: when it fires, Flush compares the counts and announces just the
// lines added since the clearing.
void TOutputLinesModel::outputLinesCleared()
{
    beginResetModel();
    m_rowCount = 0;
    endResetModel();
}

// Lines still waiting beyond the removed range need no care here. With 10 rows known and 13 lines,
// removing 3 from row 2 takes out rows 2 to 4 and leaves 7 known; the next Flush sees 10 lines and
// inserts rows 7 to 9.
void TOutputLinesModel::outputLinesRemoved(int first, int count)
{
    if (first + count > m_rowCount) {
        // Lines the views have not seen yet went too.
        beginResetModel();
        // Counts the remaining waiting lines as well, so the reset shows them at once and a later
        // Flush finds nothing new.
        m_rowCount = m_lines.Count();
        endResetModel();
        return;
    }
    beginRemoveRows(QModelIndex(), first, first + count - 1);
    m_rowCount -= count;
    endRemoveRows();
}

// ---------------------------------------------------------------- window

TOutputForm::TOutputForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("OutputForm"));
    setWindowTitle(QStringLiteral("Output"));
    setProperty("helpKeyword", QStringLiteral("HTML/OutputWindow.html"));

    pnlTitle = new TTitlePanel(Qt::Vertical, QStringLiteral("Output"),
                               imageListIcon(ImageIndex::TitleOutput),
                               QStringLiteral("Hide the output window"), this);
    // The panel's close button ends in btnCloseClick, which passes the request on instead of
    // hiding the window itself.
    connect(pnlTitle, &TTitlePanel::closeClicked, this, &TOutputForm::btnCloseClick);

    const QString cutHint = QStringLiteral("Cut the output window contents to the clipboard");
    const QString copyHint = QStringLiteral("Copy the output window contents to the clipboard");
    const QString clearHint = QStringLiteral("Clear the contents of the output window");
    const QString saveHint = QStringLiteral("Save the contents of the output window to a file");

    PopupMenuOutput = new QMenu(this);
    PopupMenuOutput->setObjectName(QStringLiteral("PopupMenuOutput"));
    auto makeItem = [this](const char *name, const QString &caption, const QString &hint, int image,
                           void (TOutputForm::*handler)()) {
        auto *action = new QAction(imageListIcon(image), caption, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setStatusTip(hint);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    mnuCut = makeItem("mnuCut", QStringLiteral("Cut"), cutHint, ImageIndex::Cut, &TOutputForm::btnCutClick);
    mnuCopy = makeItem("mnuCopy", QStringLiteral("Copy"), copyHint, ImageIndex::Copy, &TOutputForm::btnCopyClick);
    mnuSave = makeItem("mnuSave", QStringLiteral("Save As..."), saveHint, ImageIndex::SaveText,
                       &TOutputForm::btnSaveClick);
    mnuClear = makeItem("mnuClear", QStringLiteral("Clear"), clearHint, ImageIndex::ClearRemove,
                        &TOutputForm::btnClearClick);
    PopupMenuOutput->addAction(mnuCut);
    PopupMenuOutput->addAction(mnuCopy);
    PopupMenuOutput->addSeparator();
    PopupMenuOutput->addAction(mnuSave);
    PopupMenuOutput->addSeparator();
    PopupMenuOutput->addAction(mnuClear);

    tbEdit = new QToolBar(this);
    tbEdit->setObjectName(QStringLiteral("tbEdit"));
    tbEdit->setOrientation(Qt::Vertical);
    auto makeButton = [this](const char *name, const QString &hint, int image,
                             void (TOutputForm::*handler)()) {
        auto *button = new QToolButton(tbEdit);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoRaise(true);
        button->setIcon(imageListIcon(image));
        button->setToolTip(hint);
        button->setStatusTip(hint);
        connect(button, &QToolButton::clicked, this, handler);
        tbEdit->addWidget(button);
        return button;
    };
    btnCut = makeButton("btnCut", cutHint, ImageIndex::Cut, &TOutputForm::btnCutClick);
    btnCopy = makeButton("btnCopy", copyHint, ImageIndex::Copy, &TOutputForm::btnCopyClick);
    btnClear = makeButton("btnClear", clearHint, ImageIndex::ClearRemove, &TOutputForm::btnClearClick);
    btnSave = makeButton("btnSave", saveHint, ImageIndex::SaveText, &TOutputForm::btnSaveClick);
    tbEdit->setVisible(false);

    m_model = new TOutputLinesModel(m_lines, this);
    mmoOutput = new TOutputLineView(this);
    mmoOutput->setObjectName(QStringLiteral("mmoOutput"));
    mmoOutput->setAccessibleName(QStringLiteral("Output lines"));
    // Setting the model also connects the view to it. The form's own slots are connected further
    // down and so run after the view's.
    mmoOutput->setModel(m_model);
    mmoOutput->setSelectionMode(QAbstractItemView::ExtendedSelection);
    mmoOutput->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mmoOutput->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mmoOutput->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mmoOutput->setTextElideMode(Qt::ElideNone); // long compile messages and script lines scroll instead
    mmoOutput->setFrameShape(QFrame::NoFrame);
    connect(mmoOutput, &TOutputLineView::copyRequested, this, &TOutputForm::btnCopyClick);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(13);
    // fitRowWidth measures with this font, so it has to be set before lines arrive; widths already
    // kept in m_widestLine are not measured again when the font changes.
    mmoOutput->setFont(font);
    mmoOutput->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports this position in viewport coordinates, hence the mapping through the
    // viewport and not through the view.
    connect(mmoOutput, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenuOutput->popup(mmoOutput->viewport()->mapToGlobal(pos)); });

    // Every row is as wide as the longest line so far (lines are never cut), and
    // the newest line stays in view: once per batch of lines.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        // The width comes first, so the view has its new row width before it is scrolled.
        fitRowWidth(first, last);
        mmoOutputChange();
        mmoOutput->scrollToBottom();
    });
    // Removing rows does not measure again: m_widestLine keeps its value even if the widest line
    // has gone.
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &TOutputForm::mmoOutputChange);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // A reset is where the width can shrink: it starts from zero and measures the rows that
        // are left. For an empty list the range is 0 to -1, the loop does nothing and the width
        // becomes 0.
        m_widestLine = 0;
        fitRowWidth(0, m_model->rowCount() - 1);
        mmoOutputChange();
    });

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlTitle);
    layout->addWidget(tbEdit);
    layout->addWidget(mmoOutput, 1);

    // m_outputEmpty is already true, but the actions and buttons start enabled; this call disables
    // them.
    SetOutputEmpty(true);
}

// The model is a child of the form, and the QWidget base deletes children after the members are
// destroyed. Left to that, the model's destructor would call setObserver on a list that no longer
// exists.
TOutputForm::~TOutputForm()
{
    // The model detaches from the lines before they go.
    delete m_model;
    m_model = nullptr;
}

void TOutputForm::ClearOutput()
{
    m_lines.Clear();
}

// Measures just the given rows, so a batch costs as much as its own lines, whatever the list
// holds. A line of 300 pixels asks for 312 with the margins.
void TOutputForm::fitRowWidth(int first, int last)
{
    const QFontMetrics metrics = mmoOutput->fontMetrics();
    for (int row = first; row <= last; ++row)
        m_widestLine = std::max(m_widestLine, metrics.horizontalAdvance(m_lines.Get(row)) + TextMargins);
    mmoOutput->SetRowWidth(m_widestLine);
}

// Useful when a caller needs the rows in place immediately, without returning to the event loop
// for the timer.
void TOutputForm::FlushLines()
{
    m_model->Flush();
}

void TOutputForm::SetOutputEmpty(bool value)
{
    m_outputEmpty = value;
    for (QAction *item : {mnuCut, mnuCopy, mnuSave, mnuClear})
        item->setEnabled(!value);
    for (QToolButton *button : {btnCut, btnCopy, btnClear, btnSave})
        button->setEnabled(!value);
}

// Runs on the model's signals, so the commands change state with the batch and not with the single
// line.
void TOutputForm::mmoOutputChange()
{
    SetOutputEmpty(m_lines.Count() == 0);
}

QList<int> TOutputForm::selectedRows() const
{
    QList<int> rows;
    if (!mmoOutput->selectionModel())
        return rows;
    for (const QModelIndex &index : mmoOutput->selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection comes in no promised order. Copy needs the lines from top to bottom, and the
    // run search in btnCutClick needs ascending rows.
    std::sort(rows.begin(), rows.end());
    return rows;
}

QString TOutputForm::ClipboardText() const
{
    if (m_lines.Count() == 0)
        return {};
    const QList<int> rows = selectedRows();
    QString text;
    if (!rows.isEmpty()) {
        // The selection is one entry: its lines joined, plus one closing line break.
        QStringList selected;
        for (int row : rows)
            selected.append(m_lines.Get(row));
        // Join puts breaks between the lines, the last one closes the text: "a" and "b" give "a",
        // CR LF, "b", CR LF.
        text = selected.join(CrLf) + CrLf;
    } else {
        for (const QString &line : m_lines.lines())
            text += line + CrLf;
    }
    return text;
}

// With no lines the clipboard keeps what it held.
void TOutputForm::btnCopyClick()
{
    if (m_lines.Count() == 0)
        return;
    QApplication::clipboard()->setText(ClipboardText());
}

void TOutputForm::btnCutClick()
{
    if (m_lines.Count() == 0)
        return;
    // Rows and text are both taken before the first removal, since removing lines changes the
    // selection and the row numbers.
    const QList<int> rows = selectedRows();
    QApplication::clipboard()->setText(ClipboardText());
    if (rows.isEmpty()) {
        ClearOutput();
        return;
    }
    // Remove the selected lines, last run first so that earlier rows keep their numbers.
    int index = int(rows.size()) - 1;
    while (index >= 0) {
        // Grows the run downwards while the entry before it is the adjacent row. Rows 1, 2, 5:
        // first Remove(5, 1), then 2 grows to first 1 and count 2, giving Remove(1, 2). A run goes
        // out in one call, so the views get one notice for it.
        int first = rows[index];
        int count = 1;
        while (index - count >= 0 && rows[index - count] == first - 1) {
            --first;
            ++count;
        }
        m_lines.Remove(first, count);
        index -= count;
    }
}

void TOutputForm::btnClearClick()
{
    ClearOutput();
}

QString TOutputForm::chooseSaveFileName()
{
    // Asks before overwriting an existing file; a name typed without an
    // extension gets ".txt".
    QFileDialog dialog(this, QStringLiteral("Save output as"), FileDialogFolder());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*.*)")});
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    // On cancel the remembered folder stays as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    RememberFileDialogFolder(dialog.selectedFiles().constFirst());
    return dialog.selectedFiles().constFirst();
}

void TOutputForm::btnSaveClick()
{
    const QString fileName = chooseSaveFileName();
    if (!fileName.isEmpty())
        SaveToFile(fileName);
}

// QSaveFile writes to a temporary file and replaces the target in commit, so a failure before that
// leaves an existing file as it was.
void TOutputForm::SaveToFile(const QString &fileName) const
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        throw std::runtime_error(QStringLiteral("Cannot create file \"%1\": %2")
                                     .arg(fileName, file.errorString()).toStdString());
    // The writes are not checked one by one: QSaveFile remembers a failed write and commit then
    // returns false. Text mode turns "\n" into the platform's line break.
    for (const QString &line : m_lines.lines()) {
        file.write(line.toUtf8());
        file.write("\n");
    }
    if (!file.commit())
        throw std::runtime_error(QStringLiteral("Cannot write file \"%1\": %2")
                                     .arg(fileName, file.errorString()).toStdString());
}

// Without a parent the click does nothing; the form never hides itself here.
void TOutputForm::btnCloseClick()
{
    if (parentWidget())
        Q_EMIT closeRequested();
}
