#include "Runtime/player/EngineRegistration.h"

void RegisterPlatformLayer()
{
    // Nothing to register yet; the platform layer's start-up entries and
    // player-loop hooks go here.
}
