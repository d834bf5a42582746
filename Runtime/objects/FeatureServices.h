#pragma once
// What the object model and the features above it call of the optional
// feature modules: 3D physics sets a capsule collider's height and reads and
// sets a body's state (the network views), audio follows the player's pause
// state. Each module implements its interface and stores it with
// Service<I>::Set (Runtime/core/base/Service.h) when it initialises; null
// means the module is absent and the caller skips the call. Main thread.
#include "Runtime/core/base/Service.h"
#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/math/Vector3.h"

class Object;

// A 3D body's state in world space.
struct RigidbodyState
{
    Vector3f position{0, 0, 0};
    Quaternionf rotation{0, 0, 0, 1};
    Vector3f velocity{0, 0, 0};
    Vector3f angularVelocity{0, 0, 0};
};

class IPhysics
{
public:
    virtual ~IPhysics() = default;
    // The body is an object of the body class (class 54).
    virtual void SetRigidbodyState(Object& body, const RigidbodyState& state) = 0;
    virtual void GetRigidbodyState(const Object& body, RigidbodyState& state) = 0;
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
