// SPDX-License-Identifier: GPL-3.0-or-later
#include "plots/plotpickerunit.h"
#include "main/clearbuttonunit.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// Builds a modal-style form of a search box over a list of signal names and reports which names
// were picked. Each change of the search text runs the filter, which hides rows instead of
// removing them. A row can therefore be selected and hidden at once, and the result leaves such
// rows out.
TPlotSignalPicker::TPlotSignalPicker(const QStringList &available, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Add Signal"));
    setObjectName(QStringLiteral("PlotSignalPicker"));
    edtSearch = new QLineEdit(this);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setPlaceholderText(QStringLiteral("Search messages and signals"));
    edtSearch->setAccessibleName(QStringLiteral("Search"));
    EnableNamedClearButton(edtSearch, QStringLiteral("Clear the search"));
    lstSignals = new QListWidget(this);
    lstSignals->setObjectName(QStringLiteral("lstSignals"));
    lstSignals->setAccessibleName(QStringLiteral("Signals"));
    lstSignals->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstSignals->addItems(available);
    auto *note = new QLabel(available.isEmpty() ? QStringLiteral("No database is loaded: add one to the configuration's Databases folder.")
                                                : QStringLiteral("Select one or more signals; each gets a pane of its own."),
                            this);
    note->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Add"));
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("Add"));
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(edtSearch, &QLineEdit::textChanged, this, &TPlotSignalPicker::filter);
    // A double click confirms like the Add button; accept takes no argument, so Qt drops the item
    // the signal carries.
    connect(lstSignals, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(edtSearch);
    layout->addWidget(lstSignals, 1);
    layout->addWidget(note);
    layout->addWidget(buttons);
    resize(420, 480);
}

// Goes through the search box, so the user sees the text and its textChanged signal does the
// filtering.
void TPlotSignalPicker::SetFilter(const QString &text) { edtSearch->setText(text); }

void TPlotSignalPicker::filter(const QString &text)
{
    // Each word must occur somewhere in the name, in whatever order and case: "rpm eng" keeps
    // ENGINE.RPM. Blank text gives no words, so every row is shown again.
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int i = 0; i < lstSignals->count(); ++i) {
        QListWidgetItem *item = lstSignals->item(i);
        bool shown = true;
        for (const QString &word : words)
            shown = shown && item->text().contains(word, Qt::CaseInsensitive);
        item->setHidden(!shown);
    }
}

QStringList TPlotSignalPicker::Selected() const
{
    // Names come out in list order, not in the order they were clicked.
    QStringList names;
    for (int i = 0; i < lstSignals->count(); ++i)
        if (lstSignals->item(i)->isSelected() && !lstSignals->item(i)->isHidden())
            names << lstSignals->item(i)->text();
    return names;
}
