// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The classes of the runtime library for scripts: the base classes, the
// classes library with streams, and their constants. Each part registers the
// members of its classes; the class tree itself is registered first, in one
// place, so that every part finds its parents.

namespace engine {
class Script;
}

void registerRtlClasses(engine::Script &script);

// the parts
void registerRtlComponents(engine::Script &script);  // TPersistent, TComponent
void registerRtlStrings(engine::Script &script);     // TStrings, TStringList, TBits
void registerRtlStreams(engine::Script &script);     // TStream ... TResourceStream, fm* and so* constants
void registerRtlCollections(engine::Script &script); // TCollectionItem, TCollection, TOwnedCollection
void registerRtlParser(engine::Script &script);      // TParser
