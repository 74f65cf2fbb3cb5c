// SPDX-License-Identifier: GPL-3.0-or-later
// The class tree of the runtime library; the parts add the members.

#include "scriptlib/scriptclasses.h"

#include "engine/engine.h"

void registerRtlClasses(engine::Script &script)
{
    // parents before children (TObject is the engine's own)
    static const char *const tree[][2] = {
        {"TPersistent", "TObject"},
        {"TComponent", "TPersistent"},
        {"TStrings", "TPersistent"},
        {"TStringList", "TStrings"},
        {"TBits", "TObject"},
        {"TStream", "TObject"},
        {"THandleStream", "TStream"},
        {"TFileStream", "THandleStream"},
        {"TCustomMemoryStream", "TStream"},
        {"TMemoryStream", "TCustomMemoryStream"},
        {"TResourceStream", "TCustomMemoryStream"},
        {"TCollectionItem", "TPersistent"},
        {"TCollection", "TPersistent"},
        {"TOwnedCollection", "TCollection"},
        {"TParser", "TObject"},
    };
    for (const auto &entry : tree)
        script.addClass(entry[0], entry[1]);
    script.addType("TComponentClass", "class of TComponent");

    registerRtlComponents(script);
    registerRtlStreams(script);
    registerRtlStrings(script);
    registerRtlCollections(script);
    registerRtlParser(script);
}
