#pragma once
// Seams of the audio manager that other parts of the subsystem and the tests
// fill: the script filters' steps of a sound-system reset, the handler that
// stands in for the managed configuration-changed notification, and a look
// at every system the manager creates before it is set up.
#include "Platform/fmod/FMOD.h"

namespace audio
{
struct ScriptFilterResetSteps
{
    // Before the system closes: each filter keeps its unit's bypass state.
    void (*save)() = nullptr;
    // After the new system started: each filter gets a unit again.
    void (*restore)() = nullptr;
};
ScriptFilterResetSteps& GetScriptFilterResetSteps();

// Called instead of the managed AudioSettings notification while set.
typedef void (*ConfigurationChangedHandler)(bool deviceWasChanged);
void SetConfigurationChangedHandlerForTests(ConfigurationChangedHandler handler);

// Called right after System_Create, before anything is set on the system.
typedef void (*SystemCreatedHook)(FMOD::System* system);
void SetSystemCreatedHookForTests(SystemCreatedHook hook);
} // namespace audio
