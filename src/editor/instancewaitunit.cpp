// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/instancewaitunit.h"

#include <QDir>
#include <QMessageBox>

// Holds the caller in a message box with a Cancel button while the instance keeps waiting, and
// returns the role the wait ended with. The settled signal, connected before keepWaiting starts,
// records the role and closes the box. If the box closes without it, the wait is given up and the
// role stays Unanswered.
TSingleInstance::Role waitForRunningInstance(TSingleInstance &instance, const QStringList &arguments)
{
    const QString what = arguments.isEmpty()
        ? QStringLiteral("It is brought to the front as soon as it answers.")
        : QStringLiteral("The script \"%1\" opens there as soon as it answers, and nowhere else.")
              .arg(QDir::toNativeSeparators(arguments.first()));
    QMessageBox box(QMessageBox::Information, QStringLiteral("Quillotra"),
                    QStringLiteral("Quillotra is already running but does not answer (it may be busy or "
                                   "stopped).\n%1").arg(what),
                    QMessageBox::Cancel);
    box.setObjectName(QStringLiteral("InstanceWaitBox"));
    box.setAccessibleName(QStringLiteral("Waiting for the running Quillotra"));
    TSingleInstance::Role result = TSingleInstance::Role::Unanswered;
    bool settled = false;
    QObject::connect(&instance, &TSingleInstance::settled, &box, [&](TSingleInstance::Role role) {
        result = role;
        settled = true;
        box.done(0);
    });
    instance.keepWaiting();
    box.exec();
    // The flag, not the role, tells a cancelled box from one closed by the signal.
    if (!settled)
        instance.giveUp();
    return result;
}
