#include "Runtime/GI/Light.h"

void RegisterLighting()
{
    // The classes come from the class list; the light list must exist before
    // the first light is enabled, whichever class starts first.
    InitializeLightManager();
}
