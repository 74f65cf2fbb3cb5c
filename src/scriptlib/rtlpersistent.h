// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TPersistent's behaviour over every class of the library: Assign, GetOwner
// and GetNamePath (which follows items to their collections and collections
// to their owners).

#include "scriptlib/rtlobjects.h"

#include <string>

// Copies source into dest; throws HostError (EConvertError "Cannot assign a
// <source class> to a <class>", "a nil" for nil) when dest cannot take it.
void assignPersistent(RtlPersistent &dest, engine::HostObject *source);

// A component's owner, an item's collection, an owned collection's owner.
engine::HostObject *persistentOwner(const engine::HostObject &object);

// A component's Name; "<collection path>[<index>]" for an item in a
// collection; "<owner path>.<class name>" for a collection with a named
// owner; the class name otherwise.
std::string persistentNamePath(const engine::HostObject &object);
