// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Quillotra's arguments beside its scripts: the signal databases that
// compiles check signal and message names against, given as "--db FILE"
// (Trelvano passes its configuration's). They travel in a hand-over too.

#include <QStringList>

// Takes the "--db FILE" pairs out of args, the files made absolute; the
// other arguments stay in order. False when the last --db has no file.
bool takeDatabaseArguments(QStringList &args, QStringList &databases);
// The "--db FILE" pairs of databases, to append to a command line or a hand-over.
QStringList databaseArguments(const QStringList &databases);
