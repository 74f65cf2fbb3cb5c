// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a later start of Quillotra shows while the running instance does not
// answer (busy, or stopped): a box that says so and waits until that instance
// takes the file, or the user cancels; the file is never opened twice.

#include "editor/singleinstance.h"

// HandedOver, First or Alone as the wait ended (see TSingleInstance::keepWaiting);
// Unanswered when the user cancelled: the hand-over is dropped.
TSingleInstance::Role waitForRunningInstance(TSingleInstance &instance, const QStringList &arguments);
