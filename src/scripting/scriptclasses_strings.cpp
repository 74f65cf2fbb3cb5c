// The runtime library's strings classes for scripts.

#include "scripting/scriptclasses.h"

#include "engine/engine.h"

void registerRtlStrings(engine::Script &script)
{
    (void)script;
}
