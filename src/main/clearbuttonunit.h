// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A text field's clear button with a name: the button Qt adds to the field
// shows only an icon, and a screen reader would read it as a nameless button.

#include <QString>

class QLineEdit;

// Turns the field's clear button on and names it (accessible name and tool tip).
void EnableNamedClearButton(QLineEdit *field, const QString &name);
