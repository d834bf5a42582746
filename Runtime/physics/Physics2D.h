#pragma once
// The 2D physics module: what the rest of the engine calls. The classes live
// in Physics2DSettings.h, Rigidbody2D.h, Collider2D.h and Effector2D.h; the
// world and the queries in Physics2DManager.h.

// Registers the module's classes with their initialisation callbacks (which
// create the world and the IPhysics2D module object and fill the 2D
// player-loop hooks). Run by RegisterAllClasses through the object model's
// module registration list.
void RegisterPhysics2D();
