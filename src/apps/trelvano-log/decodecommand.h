// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// trelvano-log decode --db FILE [--db FILE ...] IN [-o OUT.csv]: one CSV row
// per signal of every frame that a database knows, frames in file order,
// signals in the database's order.

#include <QString>
#include <QStringList>

// The exit code: 0, or 1 for bad input or an output that cannot be written.
int runDecode(const QStringList &databases, const QString &input, const QString &output);
