// The runtime library's components classes for scripts.

#include "scripting/scriptclasses.h"

#include "engine/engine.h"

void registerRtlComponents(engine::Script &script)
{
    (void)script;
}
