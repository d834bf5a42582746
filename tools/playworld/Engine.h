#pragma once
// The engine's start-up for a program that plays the game in its own process
// (the level solver, the test programs): the core services, the managed
// runtime and the object model, each once a process.
#include <string>

namespace playworld
{
// The main thread's temporary stack and the engine's modules, as the
// player's start-up makes them; settings and saves go to folders of this
// process's own, removed at exit. Safe to call more than once.
void StartEngine();

// temp/velto-managed-<pid> with its Metadata folder, removed at exit.
std::string MakeManagedDataFolder();

// The managed runtime the way the player starts it: the metadata written
// first, every internal call registered. False with the reason in error
// when it did not start; once it did, later calls do nothing.
bool StartScripting(std::string& error);

// The object model's classes as the player's start-up sets them up, once a
// process. A program with classes of its own sets how its object model
// starts (its classes registered with the build's), before any world.
void StartObjectModel();
void SetObjectModelStart(void (*start)());

// A MonoManager over "VeltoEngine.dll" in its slot, unless one is there.
void InstallMonoManager();
} // namespace playworld
