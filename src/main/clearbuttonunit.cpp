// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/clearbuttonunit.h"

#include <QLineEdit>
#include <QToolButton>

void EnableNamedClearButton(QLineEdit *field, const QString &name)
{
    field->setClearButtonEnabled(true);
    // The button is the field's own tool button, made by the call above.
    for (QToolButton *button : field->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly)) {
        button->setAccessibleName(name);
        button->setToolTip(name);
    }
}
