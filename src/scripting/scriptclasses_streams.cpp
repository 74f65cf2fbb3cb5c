// The runtime library's streams classes for scripts.

#include "scripting/scriptclasses.h"

#include "engine/engine.h"

void registerRtlStreams(engine::Script &script)
{
    (void)script;
}
