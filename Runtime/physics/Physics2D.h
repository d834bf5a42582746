#pragma once
// The 2D physics module: what the rest of the engine calls. The classes live
// in Physics2DSettings.h, Rigidbody2D.h, Collider2D.h and Effector2D.h; the
// world and the queries in Physics2DManager.h. internal/ (the contact filter
// and listener over Box2D) is for this folder and its tests only.

// The module's registration, called once by the engine's module registration
// (Runtime/player/EngineRegistration.cpp): adds the rows of its ten classes,
// whose initialisation creates the world and the IPhysics2D module object,
// its module row, and the two hooks below to the player loop.
void RegisterPhysics2D();

// The player-loop hooks: once per fixed step, and once per frame after the
// fixed-step loop. They call the registered IPhysics2D, when there is one.
void Physics2DFixedStepHook();
void Physics2DInterpolateHook();
