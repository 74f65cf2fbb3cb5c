/*
 * Filters single keys before they reach the field and corrects the whole text afterwards, which
 * also covers pasted text.
 */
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
    // Tested first because a Ctrl combination can carry a control character, which the digit test
    // would drop.
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Paste))
        return false;
    const QString text = event->text();
    if (text.size() != 1)
        return false; // keys without a character (arrows, Home, Delete) move and edit as usual
    const QChar c = text.at(0);
    if (c == QLatin1Char('\b'))
        return false;
    if (!isIdentifierDigit(c))
        return true; // dropped
    if (c.isLower()) {
        edit->insert(QString(c.toUpper()));
        return true;
    }
    return false;
}
