#pragma once
// What the object model calls of the optional feature modules: 3D physics
// sets a capsule collider's height, audio follows the player's pause state.
// Each module implements its interface and stores it with Service<I>::Set
// (Runtime/core/base/Service.h) when it initialises; null means the
// module is absent and the caller skips the call. Main thread.
#include "Runtime/core/base/Service.h"

class Object;

class IPhysics
{
public:
    virtual ~IPhysics() = default;
    virtual void SetCapsuleHeight(Object& collider, float height) = 0;
};

// The audio module (Runtime/Audio). The player's pause and clean-up calls
// are IAudioPlayerEvents (Runtime/Audio/Audio.h), the script filters'
// IAudioFilters (Runtime/Mono/FeatureServices.h).
class IAudio
{
public:
    virtual ~IAudio() = default;
    // The player's pause state: every source pauses.
    virtual void SetPlayerPause(bool paused) = 0;
};
