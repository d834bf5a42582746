/*
 * Turns the header's binding list into one registration call per row.
 */
#include "Runtime/bindings/ScriptingBindingsRegistration.h"

void RegisterScriptingBindings()
{
#define VELTO_ADD_BINDINGS(Name) Register##Name##Bindings();
    VELTO_SCRIPTING_BINDINGS(VELTO_ADD_BINDINGS)
#undef VELTO_ADD_BINDINGS
}
