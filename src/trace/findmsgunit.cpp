#include "trace/findmsgunit.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr uint32_t MaxExtendedId = 0x1FFFFFFF;
constexpr uint32_t MaxStandardId = 0x7FF;
constexpr int IdDigits = 8;

// Hexadecimal digits only, as a 64-bit value.
bool parseHex64(const QString &text, uint64_t &value)
{
    if (text.isEmpty() || text.size() > 16)
        return false;
    uint64_t v = 0;
    for (const QChar c : text) {
        const int digit = c.isDigit() ? c.unicode() - '0'
                          : (c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('F'))
                              ? c.toUpper().unicode() - 'A' + 10
                              : -1;
        if (digit < 0 || c.unicode() > 127)
            return false;
        v = v * 16 + uint64_t(digit);
    }
    value = v;
    return true;
}

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
           || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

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
    EdtID->setMaxLength(IdDigits);
    lblID->setBuddy(EdtID);
    ChbExtID = new QCheckBox(QStringLiteral("Extended identifier (29-bit)"), this);
    ChbExtID->setObjectName(QStringLiteral("ChbExtID"));
    ChbExtID->setAccessibleName(QStringLiteral("Extended identifier (29-bit)"));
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
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize); // fixed border

    connect(btnFind, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(EdtID, &QLineEdit::textChanged, this, &TFindMsgDialog::EdtIDChange);
    // Keyboard preview: the dialog sees every key before its controls.
    for (QWidget *control : {static_cast<QWidget *>(EdtID), static_cast<QWidget *>(ChbExtID),
                             static_cast<QWidget *>(btnFind), static_cast<QWidget *>(btnCancel)})
        control->installEventFilter(this);
    installEventFilter(this);
    EdtID->setFocus();
}

void TFindMsgDialog::SetValues(uint32_t id, bool ext)
{
    EdtID->setText(QString::number(id, 16).toUpper());
    ChbExtID->setChecked(ext);
}

bool TFindMsgDialog::GetValues(uint32_t &id, bool &ext) const
{
    uint64_t value = 0;
    if (!parseHex64(EdtID->text(), value) || value > 0xFFFFFFFFu)
        return false;
    id = uint32_t(value);
    ext = ChbExtID->isChecked();
    return true;
}

void TFindMsgDialog::EdtIDChange()
{
    const QString text = EdtID->text();
    if (text.isEmpty())
        return;
    uint64_t value = 0;
    if (!parseHex64(text, value)) {
        EdtID->setText(QStringLiteral("0"));
        return;
    }
    if (value > MaxExtendedId)
        EdtID->setText(QString::number(MaxExtendedId, 16).toUpper());
    if (value > MaxStandardId)
        ChbExtID->setChecked(true);
}

bool TFindMsgDialog::EdtIDKeyPress(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Paste))
        return false;
    const QString text = event->text();
    if (text.size() != 1)
        return false; // keys without a character (arrows, Home, Delete) move and edit as usual
    const QChar c = text.at(0);
    if (c == QLatin1Char('\b'))
        return false;
    if (!isHexDigit(c))
        return true; // dropped
    if (c.isLower()) {
        EdtID->insert(QString(c.toUpper()));
        return true;
    }
    return false;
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
        if (FormKeyPress(key))
            return true;
        if (watched == EdtID && EdtIDKeyPress(key))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
