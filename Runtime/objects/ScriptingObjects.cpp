/*
 * Reads a managed string's UTF-8 text through the scripting bridge's slot.
 */
#include "Runtime/objects/ScriptingObjects.h"

EngineString ICallString::ToUTF8() const
{
    return ScriptingObjects().StringToUTF8(str);
}
