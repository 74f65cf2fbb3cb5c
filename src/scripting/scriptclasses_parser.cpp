// The runtime library's parser classes for scripts.

#include "scripting/scriptclasses.h"

#include "engine/engine.h"

void registerRtlParser(engine::Script &script)
{
    (void)script;
}
