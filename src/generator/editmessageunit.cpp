// SPDX-License-Identifier: GPL-3.0-or-later
#include "generator/editmessageunit.h"

#include "can/canmsg.h"
#include "can/identifierfieldunit.h"
#include "generator/generatorlist.h"
#include "generator/messagesignalsunit.h"
#include "generator/numbertext.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "signals/databaseheaders.h"
#include <QVBoxLayout>

namespace {

// The spin box's own text field, which QSpinBox keeps to itself.
class LengthSpinBox final : public QSpinBox {
public:
    using QSpinBox::QSpinBox;
    // lineEdit() is protected in Qt's spin box; this opens it so that the dialog can read and
    // correct the raw text, not just the accepted value.
    QLineEdit *textField() const { return lineEdit(); }
};

// Control characters as a key press delivers them in its text: Ctrl+C gives 3, Ctrl+V gives 22.
// eventFilter produces the Enter and Escape codes itself from the key number.
constexpr char16_t CopyKey = 3, BackspaceKey = 8, PasteKey = 22, EnterKey = 13, EscapeKey = 27;

// Editing keys that the key filters do not treat as wrong characters, although they are not
// digits.
bool isEditingControlKey(QChar key)
{
    return key == QChar(CopyKey) || key == QChar(BackspaceKey) || key == QChar(PasteKey);
}

bool isHexDigit(QChar key)
{
    return (key >= u'0' && key <= u'9') || (key >= u'a' && key <= u'f') || (key >= u'A' && key <= u'F');
}

QFont fixedFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

// Two upper-case digits with a leading zero: 10 becomes "0A".
QString byteText(uint8_t byte)
{
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

// Ties the label to its field and also gives the field an accessible name, the label's text
// without the mnemonic sign and the final colon: "Period:" becomes "Period".
QLabel *labelFor(const char *name, const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setBuddy(buddy);
    QString accessible = text;
    accessible.remove(QLatin1Char('&'));
    if (accessible.endsWith(QLatin1Char(':')))
        accessible.chop(1);
    buddy->setAccessibleName(accessible);
    return label;
}

} // namespace

// Index 0 stays the zero character and means no key. The letters take indexes 1 to 26 and the
// digits 27 to 36, so TriggerKeyCount must be at least 37.
const std::array<char, TEditMessageDialog::TriggerKeyCount> TEditMessageDialog::TriggerKeys = [] {
    std::array<char, TriggerKeyCount> keys{};
    int i = 1;
    for (char c = 'a'; c <= 'z'; ++c)
        keys[size_t(i++)] = c;
    for (char c = '0'; c <= '9'; ++c)
        keys[size_t(i++)] = c;
    return keys;
}();

// Creates the widgets, lays them out, and connects the fields' handlers only near the end, so that
// setting up the fields does not run handlers that use widgets not yet created.
TEditMessageDialog::TEditMessageDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditMessageDialog"));
    setWindowTitle(QStringLiteral("Edit Message"));
    setProperty("helpKeyword", QStringLiteral("HTML/MessageEditor.html"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    grpBoxBackground = new QGroupBox(this);
    grpBoxBackground->setObjectName(QStringLiteral("grpBoxBackground"));

    EdtID = new QLineEdit(grpBoxBackground);
    EdtID->setObjectName(QStringLiteral("EdtID"));
    // Eight hex digits are 32 bits, enough for any 29-bit identifier.
    EdtID->setMaxLength(8);
    EdtID->setFont(fixedFont());

    auto *spin = new LengthSpinBox(grpBoxBackground);
    EdtDLC = spin;
    m_dlcEdit = spin->textField();
    EdtDLC->setObjectName(QStringLiteral("EdtDLC"));
    // The limit for a classic frame, matching the unticked CAN FD box; FrameKindChange raises it
    // to 15.
    EdtDLC->setRange(0, 8);
    EdtDLC->setFont(fixedFont());
    LblFdLength = new QLabel(grpBoxBackground);
    LblFdLength->setObjectName(QStringLiteral("LblFdLength"));
    LblFdLength->setAccessibleName(QStringLiteral("Length in bytes"));
    QSizePolicy keepPlace = LblFdLength->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true); // the fields beside it stay where they are
    LblFdLength->setSizePolicy(keepPlace);
    // Reserves the width of the longest text, so the layout does not shift when the length
    // changes.
    LblFdLength->setMinimumWidth(LblFdLength->fontMetrics().horizontalAdvance(QStringLiteral("64 bytes")));
    LblFdLength->hide();

    // Rows of 8 fields; the rows past the first only for a CAN FD frame's length.
    auto *dataGrid = new QGridLayout;
    dataGrid->setContentsMargins(0, 0, 0, 0);
    dataGrid->setVerticalSpacing(4);
    for (int i = 0; i < DataFieldCount; ++i) {
        auto *edit = new QLineEdit(grpBoxBackground);
        edit->setObjectName(QStringLiteral("EdtData%1").arg(i));
        edit->setAccessibleName(QStringLiteral("Data byte %1").arg(i));
        edit->setMaxLength(2);
        edit->setFont(fixedFont());
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("WWW")) + 8);
        EdtData[size_t(i)] = edit;
        dataGrid->addWidget(edit, i / 8, i % 8);
        // Hidden explicitly, not just left unshown: VisibleDataRows counts rows by this state.
        if (i >= 8)
            edit->hide();
    }
    // An empty ninth column takes the spare width and keeps the byte fields together on the left.
    dataGrid->setColumnStretch(8, 1);
    // The height that one more row of bytes adds to the dialog, used by fitSize.
    m_dataRowHeight = EdtData[0]->sizeHint().height() + dataGrid->verticalSpacing();

    ChbExtID = new QCheckBox(QStringLiteral("Extended identifier (29-bit)"), grpBoxBackground);
    ChbExtID->setObjectName(QStringLiteral("ChbExtID"));
    ChbRemote = new QCheckBox(QStringLiteral("Remote"), grpBoxBackground);
    ChbRemote->setObjectName(QStringLiteral("ChbRemote"));
    ChbRemote->setToolTip(QStringLiteral("A remote frame: a request for the length's bytes, without data"));
    ChbFd = new QCheckBox(QStringLiteral("CAN FD"), grpBoxBackground);
    ChbFd->setObjectName(QStringLiteral("ChbFd"));
    ChbFd->setToolTip(QStringLiteral("A CAN FD frame: the length field takes a DLC code up to 15 (64 bytes)"));
    ChbBrs = new QCheckBox(QStringLiteral("BRS"), grpBoxBackground);
    ChbBrs->setObjectName(QStringLiteral("ChbBrs"));
    ChbBrs->setAccessibleName(QStringLiteral("Bit rate switch"));
    ChbBrs->setToolTip(QStringLiteral("Bit rate switch: the data phase at the data bit rate"));
    // Usable only while CAN FD is ticked; FrameKindChange switches it.
    ChbBrs->setEnabled(false);
    auto *kindRow = new QHBoxLayout;
    kindRow->addWidget(ChbExtID);
    kindRow->addWidget(ChbRemote);
    kindRow->addWidget(ChbFd);
    kindRow->addWidget(ChbBrs);
    kindRow->addStretch(1);

    grpBoxCyclic = new QGroupBox(QStringLiteral("Cyclic configuration"), grpBoxBackground);
    grpBoxCyclic->setObjectName(QStringLiteral("grpBoxCyclic"));
    EdtPeriod = new QLineEdit(grpBoxCyclic);
    EdtPeriod->setObjectName(QStringLiteral("EdtPeriod"));
    auto *lblPeriodUnit = new QLabel(QStringLiteral("ms"), grpBoxCyclic);
    lblPeriodUnit->setObjectName(QStringLiteral("LblPeriodUnit"));
    ChbPaused = new QCheckBox(QStringLiteral("Paused"), grpBoxCyclic);
    ChbPaused->setObjectName(QStringLiteral("ChbPaused"));
    auto *cyclicLayout = new QGridLayout(grpBoxCyclic);
    cyclicLayout->addWidget(labelFor("LblPeriod", QStringLiteral("Period:"), EdtPeriod, grpBoxCyclic), 0, 0);
    cyclicLayout->addWidget(EdtPeriod, 0, 1);
    cyclicLayout->addWidget(lblPeriodUnit, 0, 2);
    cyclicLayout->addWidget(ChbPaused, 1, 1, 1, 2);

    grpBoxTrigger = new QGroupBox(QStringLiteral("Trigger configuration"), grpBoxBackground);
    grpBoxTrigger->setObjectName(QStringLiteral("grpBoxTrigger"));
    CmbTriggerKey = new QComboBox(grpBoxTrigger);
    CmbTriggerKey->setObjectName(QStringLiteral("CmbTriggerKey"));
    CmbTriggerKey->setEditable(false);
    CmbTriggerKey->view()->setAccessibleName(QStringLiteral("Trigger key choices")); // the open list, read on its own
    // FormCreate: item index and TriggerKeys index coincide.
    CmbTriggerKey->addItem(QStringLiteral("none"));
    // Starts at 1 because "none" already stands for index 0. LoadFromData and GetTriggerKey use
    // the item index directly as the table index, so the items must not be sorted or filtered.
    for (int i = 1; i < TriggerKeyCount; ++i)
        CmbTriggerKey->addItem(QLatin1Char('\'') + QChar::fromLatin1(TriggerKeys[size_t(i)]) + QLatin1Char('\''));
    auto *triggerLayout = new QGridLayout(grpBoxTrigger);
    triggerLayout->addWidget(labelFor("LblKey", QStringLiteral("Key:"), CmbTriggerKey, grpBoxTrigger), 0, 0);
    triggerLayout->addWidget(CmbTriggerKey, 0, 1);
    triggerLayout->setRowStretch(1, 1);

    EdtComment = new QLineEdit(grpBoxBackground);
    EdtComment->setObjectName(QStringLiteral("EdtComment"));

    LblMessageName = new QLabel(grpBoxBackground);
    LblMessageName->setObjectName(QStringLiteral("LblMessageName"));
    LblMessageName->setAccessibleName(QStringLiteral("Message name"));
    QFont bold = LblMessageName->font();
    bold.setBold(true);
    LblMessageName->setFont(bold);
    auto *idRow = new QHBoxLayout;
    idRow->addWidget(EdtID, 1);
    idRow->addWidget(LblMessageName, 1);

    auto *fields = new QGridLayout(grpBoxBackground);
    fields->addWidget(labelFor("LblID", QStringLiteral("Identifier (hex):"), EdtID, grpBoxBackground), 0, 0);
    fields->addLayout(idRow, 0, 1);
    fields->addWidget(labelFor("LblDLC", QStringLiteral("Length:"), EdtDLC, grpBoxBackground), 0, 2);
    fields->addWidget(EdtDLC, 0, 3);
    fields->addWidget(LblFdLength, 0, 4);
    auto *lblData = new QLabel(QStringLiteral("Data (hex):"), grpBoxBackground);
    lblData->setObjectName(QStringLiteral("LblData"));
    lblData->setBuddy(EdtData[0]);
    lblData->setMinimumHeight(EdtData[0]->sizeHint().height()); // beside the first row of bytes
    fields->addWidget(lblData, 1, 0, Qt::AlignTop);
    fields->addLayout(dataGrid, 1, 1, 1, 4);
    fields->addLayout(kindRow, 2, 1, 1, 4);
    auto *boxes = new QHBoxLayout;
    boxes->addWidget(grpBoxCyclic, 1);
    boxes->addWidget(grpBoxTrigger, 1);
    fields->addLayout(boxes, 3, 0, 1, 5);
    fields->addWidget(labelFor("LblComment", QStringLiteral("Comment:"), EdtComment, grpBoxBackground), 4, 0);
    fields->addWidget(EdtComment, 4, 1, 1, 4);
    fields->setColumnStretch(1, 1);
    grpBoxSignals = new TMessageSignalsBox(grpBoxBackground);
    fields->addWidget(grpBoxSignals, 5, 0, 1, 5);
    connect(grpBoxSignals, &TMessageSignalsBox::dataEdited, this, [this](const TMessageSignalsBox::Payload &data) {
        // Each setText below fires textChanged and with it refreshSignals. The flag holds those
        // calls back, so the signal table is not fed half-written data; one refresh follows when
        // all bytes are in place.
        m_writingFields = true;
        setDataFields(data.data(), int(data.size()));
        m_writingFields = false;
        refreshSignals();
    });
    connect(grpBoxSignals, &TMessageSignalsBox::messagePicked, this,
            [this](const TMessageSignalsBox::PickedMessage &picked) {
                m_writingFields = true;
                EdtID->setText(QString::number(picked.id, 16).toUpper());
                ChbExtID->setChecked(picked.ext);
                // Cleared before CAN FD is ticked, since FrameKindChange only disables the remote
                // box and does not untick it.
                if (picked.fd)
                    ChbRemote->setChecked(false);
                // Must precede the length: ticking it raises the spin box's maximum to 15, and
                // without that a DLC code such as 9 would be cut to 8.
                ChbFd->setChecked(picked.fd);
                // After the CAN FD box, whose handler unticks BRS when CAN FD goes off.
                ChbBrs->setChecked(picked.fd && picked.brs);
                EdtDLC->setValue(picked.dlc);
                setDataFields(picked.data.data(), int(picked.data.size()));
                m_writingFields = false;
                refreshSignals();
            });

    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Neither button takes Enter by itself; FormKeyPress decides what the key does.
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grpBoxBackground);
    layout->addLayout(buttons);

    // Tab order: the order of the form, top to bottom.
    std::vector<QWidget *> order{EdtID, EdtDLC};
    // All byte fields are chained, hidden ones too; Qt passes over hidden and disabled widgets
    // when Tab is pressed, so the order need not change with the length.
    order.insert(order.end(), EdtData.begin(), EdtData.end());
    for (QWidget *widget : std::initializer_list<QWidget *>{ChbExtID, ChbRemote, ChbFd, ChbBrs, EdtPeriod, ChbPaused,
                                                           CmbTriggerKey, EdtComment, btnOk, btnCancel})
        order.push_back(widget);
    for (size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(EdtID, &QLineEdit::textChanged, this, &TEditMessageDialog::EdtIDChange);
    connect(m_dlcEdit, &QLineEdit::textChanged, this, &TEditMessageDialog::EdtDLCChange);
    // A value set (not typed) changes the text without telling the text field's followers.
    connect(EdtDLC, &QSpinBox::valueChanged, this, &TEditMessageDialog::EdtDLCChange);
    // The lambda carries its field along, because textChanged does not tell which field sent it.
    for (QLineEdit *edit : EdtData)
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { CheckDataByte(edit); });
    connect(EdtPeriod, &QLineEdit::textChanged, this, &TEditMessageDialog::EdtPeriodChange);
    connect(ChbRemote, &QCheckBox::toggled, this, &TEditMessageDialog::FrameKindChange);
    connect(ChbFd, &QCheckBox::toggled, this, &TEditMessageDialog::FrameKindChange);
    // Connected after FrameKindChange on purpose of order: Qt calls slots in the order of
    // connection, so the signal table is refreshed with the new length limit in force.
    connect(ChbFd, &QCheckBox::toggled, this, &TEditMessageDialog::refreshSignals);
    // The signal table follows the frame of the fields.
    connect(EdtID, &QLineEdit::textChanged, this, &TEditMessageDialog::refreshSignals);
    connect(ChbExtID, &QCheckBox::toggled, this, &TEditMessageDialog::refreshSignals);
    connect(m_dlcEdit, &QLineEdit::textChanged, this, &TEditMessageDialog::refreshSignals);
    connect(EdtDLC, &QSpinBox::valueChanged, this, &TEditMessageDialog::refreshSignals);
    for (QLineEdit *edit : EdtData)
        connect(edit, &QLineEdit::textChanged, this, &TEditMessageDialog::refreshSignals);

    // The form sees key presses before its controls.
    installEventFilter(this);
    // Covers nested children as well, including the spin box's inner text field. It reaches only
    // widgets that exist now, so new fields must be created above this loop to have their keys
    // filtered.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);

    fitSize();
    EdtID->setFocus();
}

void TEditMessageDialog::fitSize()
{
    // The dialog without signals, as it always was; the rows of a long CAN FD
    // frame and the signal box below it when shown (laid out before the
    // dialog shows, when layouts do not yet know what their hidden children
    // will need).
    if (!m_baseSize.isValid())
        m_baseSize = layout()->sizeHint().expandedTo(QSize(437, 311));
    // Each call starts from the stored base size, so repeated calls do not add up and the dialog
    // can shrink again.
    QSize size = m_baseSize;
    // The base size already holds one row of bytes; a 12-byte frame shows two rows and adds one
    // row height.
    size.rheight() += (VisibleDataRows() - 1) * m_dataRowHeight;
    if (grpBoxSignals && !grpBoxSignals->isHidden()) {
        const QSize box = grpBoxSignals->sizeHint();
        size.rheight() += box.height() + grpBoxBackground->layout()->spacing();
        // Widens the dialog only when the signal box, with 40 pixels to spare, needs more than the
        // base width.
        size.setWidth(std::max(size.width(), box.width() + 40));
    }
    // A fixed size: the user cannot resize the dialog, so each change of its visible parts has to
    // come through here.
    setFixedSize(size);
}

void TEditMessageDialog::SetDatabases(const TDatabaseSet *set)
{
    grpBoxSignals->SetDatabases(set);
    // Measured again because the signal box counts towards the height only while it is not hidden.
    fitSize();
    refreshSignals();
}

void TEditMessageDialog::refreshSignals()
{
    // While fields are being written, the message name stays as it is until the refresh that
    // follows; without databases no name can be found, so the label is emptied.
    if (m_writingFields || !grpBoxSignals || !grpBoxSignals->HasDatabases()) {
        if (LblMessageName && !m_writingFields)
            LblMessageName->clear();
        return;
    }
    // Empty or unreadable fields read as 0, as the generator reads them.
    const uint32_t id = uint32_t(readHexText(EdtID->text()).value_or(0));
    // A classic remote frame has no data, so it is shown with length 0 whatever the length field
    // says. With CAN FD ticked the remote box is ignored.
    const int length = ChbRemote->isChecked() && !ChbFd->isChecked() ? 0 : DataLength();
    // All byte fields are passed; the length tells how many of them belong to the frame.
    grpBoxSignals->ShowFrame(id, ChbExtID->isChecked(), length, DataBytes());
    const TDbMessage *message = grpBoxSignals->Message();
    // The name is UTF-8 and is converted by its explicit size, so no terminating zero is needed. A
    // frame without a matching message empties the label.
    LblMessageName->setText(message ? QString::fromUtf8(message->name.data(), qsizetype(message->name.size()))
                                    : QString());
}

QString TEditMessageDialog::DlcText() const
{
    return m_dlcEdit->text();
}

std::array<uint8_t, TEditMessageDialog::DataFieldCount> TEditMessageDialog::DataBytes() const
{
    std::array<uint8_t, DataFieldCount> bytes{};
    // Disabled and hidden fields are read too, so bytes beyond the current length keep their
    // values.
    for (int i = 0; i < DataFieldCount; ++i)
        bytes[size_t(i)] = uint8_t(readHexText(EdtData[size_t(i)]->text()).value_or(0));
    return bytes;
}

int TEditMessageDialog::DataLength() const
{
    // Text that cannot be read counts as 8.
    const int64_t value = readDecimalText(m_dlcEdit->text()).value_or(8);
    // Here the number is a DLC code, not a length: 9 gives 12 bytes and 15 gives 64. It is clamped
    // before the cast, which would otherwise wrap a large number into a small one.
    if (ChbFd->isChecked())
        return CanFdLength(uint8_t(std::clamp<int64_t>(value, 0, 15)));
    return value < 0 || value > 8 ? 8 : int(value); // a classic frame's 8 bytes at most
}

int TEditMessageDialog::VisibleDataRows() const
{
    int rows = 1;
    // The first field of a row stands for the whole row, as EnableDataEdits shows and hides whole
    // rows. isHidden rather than isVisible, because before the dialog is shown no child counts as
    // visible.
    while (rows < DataFieldCount / 8 && !EdtData[size_t(rows * 8)]->isHidden())
        ++rows;
    return rows;
}

void TEditMessageDialog::setDataFields(const uint8_t *bytes, int count)
{
    // Writes at most as many fields as exist; fields from count on keep their text. Each setText
    // runs the field's handlers, so callers that want a single refresh set m_writingFields around
    // the call.
    for (int i = 0; i < std::min(count, DataFieldCount); ++i)
        EdtData[size_t(i)]->setText(byteText(bytes[i]));
}

void TEditMessageDialog::LoadFromData(const TTreeData &entry)
{
    EdtID->setText(QString::number(entry.msg.id, 16).toUpper());
    ChbExtID->setChecked(entry.msg.ext);
    // The kind before the length: a CAN FD frame's DLC code goes up to 15.
    ChbRemote->setChecked(entry.msg.remote && !entry.msg.fd);
    ChbFd->setChecked(entry.msg.fd);
    // Set after the CAN FD box, because that box's handler clears BRS for a classic frame.
    ChbBrs->setChecked(entry.msg.fd && entry.msg.brs);
    EdtDLC->setValue(entry.msg.dlc);
    // A CAN FD message's bytes are its payload's; a classic message's first 8 its record's.
    setDataFields(entry.fdData, DataFieldCount);
    // Overwrites only the first row; the fields after it keep the bytes written from fdData.
    if (!entry.msg.fd)
        setDataFields(entry.msg.data, 8);
    EdtPeriod->setText(QString::number(entry.period));
    ChbPaused->setChecked(!entry.running);
    // Back to "none" first, so an entry whose key is 0 or not in the table does not keep the key
    // of an earlier load.
    CmbTriggerKey->setCurrentIndex(0);
    if (entry.key != 0) {
        for (int i = 1; i < TriggerKeyCount; ++i)
            if (TriggerKeys[size_t(i)] == entry.key)
                CmbTriggerKey->setCurrentIndex(i);
    }
    EdtComment->setText(entry.comment);
    // Called directly because the handlers run only on a change: loading DLC 0 into a new dialog
    // leaves the spin box at 0, sends no signal, and the byte fields would stay enabled.
    EnableDataEdits(DataLength());
}

char TEditMessageDialog::GetTriggerKey() const
{
    const int index = CmbTriggerKey->currentIndex();
    // "none" yields 0 from the table; an index of -1, when nothing is selected, also yields 0.
    return index >= 0 && index < TriggerKeyCount ? TriggerKeys[size_t(index)] : 0;
}

void TEditMessageDialog::EdtIDChange()
{
    checkIdentifierEntry(EdtID, ChbExtID);
}

void TEditMessageDialog::EdtDLCChange()
{
    const QString text = m_dlcEdit->text();
    const std::optional<int64_t> value = readDecimalText(text);
    // An emptied field lands here as well and becomes "0".
    if (!value || *value < 0) {
        m_dlcEdit->setText(QStringLiteral("0"));
        return; // the replaced text ran this handler again
    }
    const int largest = ChbFd->isChecked() ? 15 : 8; // a CAN FD frame's DLC code, a classic frame's length
    // The typed text is corrected at once: "16" becomes "15" for CAN FD, "9" becomes "8" for a
    // classic frame. The replacement runs this handler again, and that inner run sets the byte
    // fields.
    if (*value > largest) {
        m_dlcEdit->setText(QString::number(largest));
        return;
    }
    EnableDataEdits(DataLength());
}

void TEditMessageDialog::CheckDataByte(QLineEdit *edit)
{
    const QString text = edit->text();
    // An empty field is left alone so that the user can clear it and type anew; DataBytes reads it
    // as 0.
    if (!text.isEmpty()) {
        const std::optional<int64_t> value = readHexText(text);
        if (!value || *value < 0) {
            // The new text starts this check again from within setText, so the outer run has
            // nothing left to do.
            edit->setText(QStringLiteral("0"));
            return;
        }
        if (*value > 0xFF) {
            edit->setText(QStringLiteral("FF"));
            return;
        }
    }
    // One byte after the other without Tab; only while the user types in it.
    if (edit->text().size() == edit->maxLength() && edit->hasFocus())
        focusNextChild();
}

void TEditMessageDialog::EnableDataEdits(int length)
{
    const bool fd = ChbFd->isChecked();
    // A classic frame's 8 fields are all open for a length of 8 or more (or a negative one).
    if (!fd && (length < 0 || length > 8))
        length = 8;
    const bool remote = ChbRemote->isChecked() && !fd; // a request carries no data
    // Rounds up to whole rows: 12 bytes give (12 + 7) / 8 = 2. A length of 0 still keeps the first
    // row, with its fields disabled.
    const int rows = fd ? std::max(1, (length + 7) / 8) : 1;
    // Must be compared before the loop, which changes the visibility that VisibleDataRows reads.
    const bool rowsChanged = rows != VisibleDataRows();
    for (int i = 0; i < DataFieldCount; ++i) {
        QLineEdit *edit = EdtData[size_t(i)];
        // A disabled field keeps its text, so shortening the length and raising it again brings
        // the same bytes back.
        edit->setEnabled(!remote && i < length);
        if (i >= 8)
            edit->setVisible(i / 8 < rows);
    }
    LblFdLength->setText(length == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(length));
    // fitSize counts the visible rows itself, so it can only run after the loop.
    if (rowsChanged)
        fitSize();
}

// Runs when the remote or the CAN FD box is toggled and brings the other boxes, the length limit
// and the byte fields in line with the kind of frame.
void TEditMessageDialog::FrameKindChange()
{
    const bool fd = ChbFd->isChecked();
    // CAN FD has no remote frames: one box excludes the other.
    ChbRemote->setEnabled(!fd);
    // A ticked remote box locks CAN FD, but a ticked CAN FD box stays usable; otherwise it could
    // not be unticked if both were ever set.
    ChbFd->setEnabled(!ChbRemote->isChecked() || fd);
    ChbBrs->setEnabled(fd);
    if (!fd)
        ChbBrs->setChecked(false);
    LblFdLength->setVisible(fd);
    EdtDLC->setMaximum(fd ? 15 : 8); // a DLC code above 8 becomes 8 for a classic frame
    // Needed even when the DLC value stays the same, since no length signal comes then: ticking
    // the remote box at length 8 has to disable all eight fields.
    EnableDataEdits(DataLength());
}

void TEditMessageDialog::EdtPeriodChange()
{
    const QString text = EdtPeriod->text();
    // Lets the user clear the field before typing a new period.
    if (text.isEmpty())
        return;
    const std::optional<int64_t> value = readDecimalText(text);
    if (!value) {
        // Digits too many for any number are still a number, just too large.
        const bool digitsOnly = std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        // A digit string too long to be read becomes MaxPeriod; other unreadable text, such as
        // "12a", becomes 0. The replaced text passes through this handler again.
        EdtPeriod->setText(digitsOnly ? QString::number(MaxPeriod) : QStringLiteral("0"));
    } else if (*value < 0) {
        EdtPeriod->setText(QStringLiteral("0"));
    } else if (*value > MaxPeriod) {
        EdtPeriod->setText(QString::number(MaxPeriod));
    }
}

// True means the key is used up and the field never sees it; false lets the field handle it as
// usual. The other key filters answer the same way.
bool TEditMessageDialog::HexKeyFilter(QLineEdit *edit, QChar key)
{
    if (isEditingControlKey(key))
        return false;
    if (!isHexDigit(key))
        return true;
    if (key >= u'a' && key <= u'f') {
        // insert() replaces a selection and respects the maximum length, as typing does. It also
        // fires textChanged, so a byte field filled this way still moves the focus on through
        // CheckDataByte.
        edit->insert(QString(key.toUpper()));
        return true; // typed as the upper-case digit
    }
    return false;
}

bool TEditMessageDialog::DlcKeyFilter(QChar key)
{
    if (ChbFd->isChecked()) {
        // A DLC code of up to two digits (above 15 becomes 15).
        if (!isEditingControlKey(key) && !(key >= u'0' && key <= u'9'))
            return true;
        // With two digits present and nothing selected, every key but Backspace is refused: after
        // "12" a "3" is dropped. Paste is refused then too.
        return key != QChar(BackspaceKey) && m_dlcEdit->text().size() >= 2 && !m_dlcEdit->hasSelectedText();
    }
    // The digit 9 is already refused here, since a classic frame's length ends at 8.
    if (!isEditingControlKey(key) && !(key >= u'0' && key <= u'8'))
        return true;
    // A single digit, typed over a selection.
    return key != QChar(BackspaceKey) && !m_dlcEdit->text().isEmpty() && !m_dlcEdit->hasSelectedText();
}

bool TEditMessageDialog::PeriodKeyFilter(QChar key)
{
    // The number of digits is not limited here; EdtPeriodChange caps the value.
    return !isEditingControlKey(key) && !(key >= u'0' && key <= u'9');
}

// Handles the keys that close the dialog, whichever control has the focus. True keeps the key from
// the control.
bool TEditMessageDialog::FormKeyPress(QChar key)
{
    if (key == QChar(EscapeKey)) {
        reject();
        return true;
    }
    if (key == QChar(EnterKey)) {
        // Enter on the Cancel button cancels; anywhere else, also inside a text field, it accepts.
        if (focusWidget() == btnCancel)
            reject();
        else
            accept();
        return true;
    }
    return false;
}

bool TEditMessageDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Installed on the dialog and its child widgets, so every event of theirs passes here; only
    // key presses are examined.
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *widget = qobject_cast<QWidget *>(watched);
    // Only the first receiver of the key in this dialog (not a drop-down's pop-up).
    if (!widget || widget->window() != this || widget != (focusWidget() ? focusWidget() : this))
        return QDialog::eventFilter(watched, event);
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    QChar key;
    // Both the main and the keypad Enter become the same code, so FormKeyPress need not rely on
    // the text the platform delivers for them.
    if (keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter)
        key = QChar(EnterKey);
    else if (keyEvent->key() == Qt::Key_Escape)
        key = QChar(EscapeKey);
    else if (keyEvent->text().size() == 1 && keyEvent->key() != Qt::Key_Tab && keyEvent->key() != Qt::Key_Backtab
             && keyEvent->key() != Qt::Key_Delete)
        key = keyEvent->text().at(0);
    else
        return QDialog::eventFilter(watched, event); // no character: arrows, Tab, Delete

    // Asked before the field filters, which would otherwise swallow Enter and Escape as characters
    // that are not digits.
    if (FormKeyPress(key))
        return true;
    if (watched == EdtID)
        return HexKeyFilter(EdtID, key);
    for (QLineEdit *edit : EdtData)
        if (watched == edit)
            return HexKeyFilter(edit, key);
    // The spin box and its inner text field are separate widgets, and the key may be seen at
    // either, so both follow the same rule.
    if (watched == EdtDLC || watched == m_dlcEdit)
        return DlcKeyFilter(key);
    if (watched == EdtPeriod)
        return PeriodKeyFilter(key);
    // Other controls, such as the comment field, the check boxes and the key list, take any
    // character unfiltered.
    return QDialog::eventFilter(watched, event);
}
