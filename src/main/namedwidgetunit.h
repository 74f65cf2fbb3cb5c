// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A control with the object name tests find it by and the name a screen
// reader reads, set where the control is made.

#include <QString>

template <typename T>
T *named(T *widget, const char *name, const QString &accessibleName)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setAccessibleName(accessibleName);
    return widget;
}
