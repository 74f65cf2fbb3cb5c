// SPDX-License-Identifier: GPL-3.0-or-later
#include "can/identifierfieldunit.h"

#include "can/identifiertext.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>

void checkIdentifierEntry(QLineEdit *edit, QCheckBox *extended)
{
    const IdentifierFieldCheck check = checkIdentifierField(edit->text());
    // setText moves the cursor to the end, so an acceptable text is left alone.
    if (check.text != edit->text())
        edit->setText(check.text);
    if (check.tickExtended)
        extended->setChecked(true);
}

bool filterIdentifierKey(QLineEdit *edit, QKeyEvent *event)
{
    // Only typed characters are filtered. Keys whose text is a control
    // character (Tab "\t", Delete "\x7f" under X11, Backspace, Ctrl+A and the
    // other editing keys) and keys with Ctrl, Alt or Meta move and edit as usual.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    if (text.size() != 1 || !text.at(0).isPrint())
        return false;
    const QChar c = text.at(0);
    if (!isIdentifierDigit(c))
        return true; // dropped
    if (c.isLower()) {
        edit->insert(QString(c.toUpper()));
        return true;
    }
    return false;
}
