// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An identifier entry field in a dialog (filter, find, message edit): the
// rules of identifiertext.h applied to a line edit and its extended box.

class QCheckBox;
class QKeyEvent;
class QLineEdit;

// After a change of the field's text: a text that breaks the rules is
// replaced (the replacement comes back here once more and then stays), and a
// value above 7FF ticks the extended box, which is never unticked here: the
// user may want a standard identifier anyway.
void checkIdentifierEntry(QLineEdit *edit, QCheckBox *extended);

// A key pressed in the field: hexadecimal digits pass, a–f are typed as upper
// case, other printable characters are dropped; every other key (Tab, Delete,
// Backspace, Ctrl+A, Copy, Paste, arrows) moves and edits as usual. True when
// the key was handled here.
bool filterIdentifierKey(QLineEdit *edit, QKeyEvent *event);
