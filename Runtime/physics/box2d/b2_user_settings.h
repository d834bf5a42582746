// Box2D settings of the engine build (B2_USER_SETTINGS): the stock constants
// and user data, with Box2D's allocations and log routed into the engine
// (Runtime/physics/Box2DHost.cpp).
#ifndef VELTO_B2_USER_SETTINGS_H
#define VELTO_B2_USER_SETTINGS_H

#include <stdarg.h>
#include <stdint.h>

#define b2_lengthUnitsPerMeter 1.0f
#define b2_maxPolygonVertices 8

// The engine stores its Rigidbody2D and Collider2D pointers here.
struct b2BodyUserData
{
    b2BodyUserData() { pointer = 0; }
    uintptr_t pointer;
};

struct b2FixtureUserData
{
    b2FixtureUserData() { pointer = 0; }
    uintptr_t pointer;
};

struct b2JointUserData
{
    b2JointUserData() { pointer = 0; }
    uintptr_t pointer;
};

// Box2D's allocator and log, implemented by the engine.
void* VeltoBox2DAlloc(int32_t size);
void VeltoBox2DFree(void* memory);
void VeltoBox2DLog(const char* format, va_list args);

void* b2Alloc_Default(int32_t size);
void b2Free_Default(void* mem);
void b2Log_Default(const char* string, va_list args);

inline void* b2Alloc(int32_t size)
{
    return VeltoBox2DAlloc(size);
}

inline void b2Free(void* mem)
{
    VeltoBox2DFree(mem);
}

inline void b2Log(const char* string, ...)
{
    va_list args;
    va_start(args, string);
    VeltoBox2DLog(string, args);
    va_end(args);
}

#endif
