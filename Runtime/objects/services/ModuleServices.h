#pragma once
// The module operations the object model calls: physics sets a capsule
// collider's height, audio follows the player's pause state. Each module
// implements its interface and stores it in its module slot.
#include "Runtime/core/utility/ModuleInterfaces.h"

class Object;

class IPhysics
{
public:
    virtual ~IPhysics() = default;
    virtual void SetCapsuleHeight(Object& collider, float height) = 0;
};

class IAudio
{
public:
    virtual ~IAudio() = default;
    virtual void SetPaused(bool paused) = 0;
    // A single scene load is about to destroy the previous scene.
    virtual void BeforeLevelUnload() {}
};
