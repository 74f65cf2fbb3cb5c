// The runtime library's collections classes for scripts.

#include "scripting/scriptclasses.h"

#include "engine/engine.h"

void registerRtlCollections(engine::Script &script)
{
    (void)script;
}
