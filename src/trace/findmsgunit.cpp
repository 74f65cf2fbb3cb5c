// SPDX-License-Identifier: GPL-3.0-or-later
#include "trace/findmsgunit.h"

#include "can/identifierfieldunit.h"
#include "can/identifiertext.h"
#include "trace/tracemodel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Builds the dialog that asks which message to find and turns its controls into plain values.
// SetValues and SetChannels fill the controls, GetValues and Channel read them back. A key press
// on a control goes through eventFilter first, where FormKeyPress handles Enter and Escape and
// EdtIDKeyPress then filters what is typed into the identifier field; a changed text goes through
// EdtIDChange, which can also touch the extended box. Accepting does not check the identifier, so
// an empty field shows only as a false GetValues.
QFont idFont()
{
    QFont font = QFontDatabase::families().contains(QStringLiteral("Courier New"))
                     ? QFont(QStringLiteral("Courier New"))
                     : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(13);
    return font;
}

} // namespace

TFindMsgDialog::TFindMsgDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FindMsgDialog"));
    setWindowTitle(QStringLiteral("Find Message"));
    setAccessibleName(QStringLiteral("Find Message"));

    lblID = new QLabel(QStringLiteral("Identifier (hex):"), this);
    lblID->setObjectName(QStringLiteral("lblID"));
    lblID->setAccessibleName(QStringLiteral("Identifier (hex):"));
    EdtID = new QLineEdit(this);
    EdtID->setObjectName(QStringLiteral("EdtID"));
    EdtID->setAccessibleName(QStringLiteral("Identifier (hex)"));
    EdtID->setFont(idFont());
    EdtID->setMaxLength(IdentifierFieldLength);
    lblID->setBuddy(EdtID);
    ChbExtID = new QCheckBox(QStringLiteral("Extended identifier (29-bit)"), this);
    ChbExtID->setObjectName(QStringLiteral("ChbExtID"));
    ChbExtID->setAccessibleName(QStringLiteral("Extended identifier (29-bit)"));
    lblChannel = new QLabel(QStringLiteral("Channel:"), this);
    lblChannel->setObjectName(QStringLiteral("lblChannel"));
    lblChannel->setAccessibleName(QStringLiteral("Channel:"));
    cbbChannel = new QComboBox(this);
    cbbChannel->setObjectName(QStringLiteral("cbbChannel"));
    cbbChannel->setAccessibleName(QStringLiteral("Channel"));
    lblChannel->setBuddy(cbbChannel);
    // The channel row stays hidden until SetChannels gets a list that is not empty; until then
    // Channel answers AnyChannel.
    lblChannel->hide();
    cbbChannel->hide();
    btnFind = new QPushButton(QStringLiteral("Find"), this);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    btnFind->setAccessibleName(QStringLiteral("Find"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAccessibleName(QStringLiteral("Cancel"));
    // Enter is decided by FormKeyPress, not by a default button.
    btnFind->setAutoDefault(false);
    btnCancel->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnFind);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblID);
    layout->addWidget(EdtID);
    layout->addWidget(ChbExtID);
    layout->addWidget(lblChannel);
    layout->addWidget(cbbChannel);
    layout->addLayout(buttons);
    // The dialog is kept at its size hint, so it also grows and shrinks when SetChannels shows or
    // hides the channel row.
    layout->setSizeConstraint(QLayout::SetFixedSize); // fixed border

    connect(btnFind, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // textChanged also fires for setText, so an identifier set by SetValues runs through the same
    // check as a typed or pasted one.
    connect(EdtID, &QLineEdit::textChanged, this, &TFindMsgDialog::EdtIDChange);
    // Keyboard preview: the dialog sees every key before its controls.
    for (QWidget *control : {static_cast<QWidget *>(EdtID), static_cast<QWidget *>(ChbExtID),
                             static_cast<QWidget *>(cbbChannel), static_cast<QWidget *>(btnFind),
                             static_cast<QWidget *>(btnCancel)})
        control->installEventFilter(this);
    installEventFilter(this);
    EdtID->setFocus();
}

void TFindMsgDialog::SetValues(uint32_t id, bool ext)
{
    EdtID->setText(identifierText(id, false));
    // Set after the text: filling the field can tick the box through EdtIDChange, and the caller's
    // flag has to win. With id 800 (hex) and ext false the box ends up clear.
    ChbExtID->setChecked(ext);
}

bool TFindMsgDialog::GetValues(uint32_t &id, bool &ext) const
{
    if (!identifierFieldValue(EdtID->text(), id))
        return false;
    // ext is written only once the text has parsed; on false it keeps the caller's value.
    ext = ChbExtID->isChecked();
    return true;
}

void TFindMsgDialog::SetChannels(const std::vector<ChannelChoice> &channels, int selected)
{
    cbbChannel->clear();
    cbbChannel->addItem(QStringLiteral("Any channel"), TTraceModel::AnyChannel);
    for (const ChannelChoice &channel : channels)
        cbbChannel->addItem(channel.name, channel.number);
    // findData gives -1 for a channel that is not in the list, and the choice falls back to entry
    // 0, any channel. That happens with channels 1 and 2 and selected 5.
    const int at = cbbChannel->findData(selected);
    cbbChannel->setCurrentIndex(at < 0 ? 0 : at);
    lblChannel->setVisible(!channels.empty());
    cbbChannel->setVisible(!channels.empty());
}

int TFindMsgDialog::Channel() const
{
    // isVisibleTo asks whether the box is shown within the dialog, not whether it is on screen:
    // isVisible would be false once the dialog has closed, and the choice would be lost.
    return cbbChannel->isVisibleTo(this) ? cbbChannel->currentData().toInt() : TTraceModel::AnyChannel;
}

void TFindMsgDialog::EdtIDChange()
{
    checkIdentifierEntry(EdtID, ChbExtID);
}

bool TFindMsgDialog::EdtIDKeyPress(QKeyEvent *event)
{
    return filterIdentifierKey(EdtID, event);
}

bool TFindMsgDialog::FormKeyPress(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        reject();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (focusWidget() == btnCancel)
            reject();
        else
            accept();
        return true;
    default:
        return false;
    }
}

bool TFindMsgDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The dialog's own keys come first, so Enter and Escape never reach the identifier filter;
        // true eats the key.
        if (FormKeyPress(key))
            return true;
        if (watched == EdtID && EdtIDKeyPress(key))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
