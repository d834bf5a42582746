#pragma once
// Small shared types of the object model.
#include <cstdint>

typedef int32_t InstanceID;

enum : InstanceID
{
    kInstanceIDNone = 0,
};

// How an object comes into being; passed to factories, constructors and
// Object::Produce.
enum ObjectCreationMode : int32_t
{
    // Main thread: entered into the instance-ID map under the object lock.
    kCreateObjectDefault = 0,
    // Loading thread, with a known ID: entered into the map at integration.
    kCreateObjectFromLoadingThread = 1,
    // The caller already holds the object lock.
    kCreateObjectLockHeld = 2,
};

// The mode passed to Object::PostLoad.
enum PostLoadMode : int32_t
{
    kPostLoadAddedInactive = 0,
    kPostLoadFromFile = 3,
    kPostLoadCreatedByCode = 4,
    kPostLoadActivated = 8,
    kPostLoadAnimation = 16,
};

// Event codes passed to object event listeners.
enum ObjectEventCode : int32_t
{
    kObjectEventBecameVisible = 0,
    kObjectEventBecameInvisible = 1,
    kObjectEventDestroy = 2,
};
