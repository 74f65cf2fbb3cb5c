/*
 * Builds the dialog's widgets and reports a search request through findRequested; this code does
 * no searching itself, and a listener gets the criteria from findText and matchCase. The text
 * field governs the Find Next button: each change of its text enables or disables the button, so a
 * request needs a non-empty text.
 */
#include "editor/finddialogunit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFindDialog::TFindDialog(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("FindDialog"));
    setWindowTitle(QStringLiteral("Find"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto *label = new QLabel(QStringLiteral("Fi&nd what:"), this);
    edtFindText = new QLineEdit(this);
    edtFindText->setObjectName(QStringLiteral("edtFindText"));
    edtFindText->setAccessibleName(QStringLiteral("Find what"));
    // The label's Alt+N shortcut moves the focus to its buddy, the text field.
    label->setBuddy(edtFindText);
    chbMatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    chbMatchCase->setObjectName(QStringLiteral("chbMatchCase"));
    chbMatchCase->setAccessibleName(QStringLiteral("Match case"));
    chbMatchCase->setChecked(true);

    btnFind = new QPushButton(QStringLiteral("&Find Next"), this);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    // As the default button it is also pressed by Enter in the text field.
    btnFind->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(edtFindText, 0, 1);
    grid->addWidget(chbMatchCase, 1, 0, 1, 2);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(btnFind);
    buttons->addWidget(btnCancel);
    buttons->addStretch(1);
    grid->addLayout(buttons, 0, 2, 3, 1);
    grid->setColumnMinimumWidth(1, 220);

    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnFind, &QPushButton::clicked, this, [this] {
        if (!findText().isEmpty())
            emit findRequested();
    });
    connect(edtFindText, &QLineEdit::textChanged, this,
            [this](const QString &text) { btnFind->setEnabled(!text.isEmpty()); });
    // An untouched field sends no textChanged, so the state for the empty text is set by hand.
    btnFind->setEnabled(false);
}

QString TFindDialog::findText() const
{
    return edtFindText->text();
}

void TFindDialog::setFindText(const QString &text)
{
    edtFindText->setText(text);
    // With everything selected, the first typed character replaces the proposed text.
    edtFindText->selectAll();
}

bool TFindDialog::matchCase() const
{
    return chbMatchCase->isChecked();
}
