// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/finddialogunit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Builds one dialog that serves as both the Find and the Replace form. It searches nothing itself:
// the three action buttons emit request signals, and whoever receives them reads the texts and the
// case choice through the getters. The action buttons follow the search field and are enabled only
// while it holds text. setReplaceMode switches forms by showing or hiding the same widgets, so
// typed text survives the switch; the constructor ends in the Find form.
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
    label->setBuddy(edtFindText);
    chbMatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    chbMatchCase->setObjectName(QStringLiteral("chbMatchCase"));
    chbMatchCase->setAccessibleName(QStringLiteral("Match case"));
    chbMatchCase->setChecked(true);

    btnFind = new QPushButton(QStringLiteral("&Find Next"), this);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    // As the default button it is pressed by Enter in either text field.
    btnFind->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    lblReplaceText = new QLabel(QStringLiteral("Re&place with:"), this);
    edtReplaceText = new QLineEdit(this);
    edtReplaceText->setObjectName(QStringLiteral("edtReplaceText"));
    edtReplaceText->setAccessibleName(QStringLiteral("Replace with"));
    lblReplaceText->setBuddy(edtReplaceText);
    btnReplace = new QPushButton(QStringLiteral("&Replace"), this);
    btnReplace->setObjectName(QStringLiteral("btnReplace"));
    btnReplaceAll = new QPushButton(QStringLiteral("Replace &All"), this);
    btnReplaceAll->setObjectName(QStringLiteral("btnReplaceAll"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(edtFindText, 0, 1);
    grid->addWidget(lblReplaceText, 1, 0);
    grid->addWidget(edtReplaceText, 1, 1);
    grid->addWidget(chbMatchCase, 2, 0, 1, 2);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(btnFind);
    buttons->addWidget(btnReplace);
    buttons->addWidget(btnReplaceAll);
    buttons->addWidget(btnCancel);
    // The stretch takes up the spare height, so the buttons stay at the top when the two replace
    // buttons are hidden.
    buttons->addStretch(1);
    grid->addLayout(buttons, 0, 2, 3, 1);
    grid->setColumnMinimumWidth(1, 220);

    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The text is tested again at the click, so none of the three request signals goes out with an
    // empty search text.
    connect(btnFind, &QPushButton::clicked, this, [this] {
        if (!findText().isEmpty())
            Q_EMIT findRequested();
    });
    connect(btnReplace, &QPushButton::clicked, this, [this] {
        if (!findText().isEmpty())
            Q_EMIT replaceRequested();
    });
    connect(btnReplaceAll, &QPushButton::clicked, this, [this] {
        if (!findText().isEmpty())
            Q_EMIT replaceAllRequested();
    });
    // textChanged also fires when the program sets the text, unlike textEdited, so a search text
    // given through setFindText enables the buttons too.
    connect(edtFindText, &QLineEdit::textChanged, this, [this](const QString &text) {
        for (QPushButton *button : {btnFind, btnReplace, btnReplaceAll})
            button->setEnabled(!text.isEmpty());
    });
    // The field starts empty and has sent no textChanged yet, so the disabled state has to be set
    // by hand.
    for (QPushButton *button : {btnFind, btnReplace, btnReplaceAll})
        button->setEnabled(false);
    // Comes last because it reaches into the replace widgets, which must exist by now.
    setReplaceMode(false);
}

QString TFindDialog::replaceText() const
{
    return edtReplaceText->text();
}

void TFindDialog::setReplaceMode(bool replace)
{
    m_replaceMode = replace;
    setWindowTitle(replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
    // The casts give the braced list one common element type; with mixed pointer types the loop
    // would not compile.
    for (QWidget *part : {static_cast<QWidget *>(lblReplaceText), static_cast<QWidget *>(edtReplaceText),
                          static_cast<QWidget *>(btnReplace), static_cast<QWidget *>(btnReplaceAll)})
        part->setVisible(replace);
    // Hidden widgets take no room in the layout, so the window is fitted again to the rows that
    // remain.
    adjustSize();
}

QString TFindDialog::findText() const
{
    return edtFindText->text();
}

void TFindDialog::setFindText(const QString &text)
{
    edtFindText->setText(text);
    // With the text selected, the first key the user types replaces it.
    edtFindText->selectAll();
}

bool TFindDialog::matchCase() const
{
    return chbMatchCase->isChecked();
}
