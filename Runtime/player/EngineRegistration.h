#pragma once
// The engine's registration in one place. Each module has one function that
// registers its start-up entries, internal calls, module slot and player-loop
// hooks; RegisterEngineModules calls them once, lower layers first. Only the
// managed classes still register from static initialisers: the metadata
// registry reads them before main.
//
// A new subsystem writes its RegisterXxx() in its folder, declares it in its
// public header and adds the call to RegisterEngineModules
// (EngineRegistration.cpp) at its layer's place. Functions of the layers above
// the player are declared here and defined in their folders.

// Main thread, before RunStartupEntries; later calls do nothing. Start-up
// (RuntimeInitialize), the test programs' entry, StartObjectModelClasses (the
// data builder, benchmarks) and the fuzz targets call it.
void RegisterEngineModules();

// The player's start-up entries: the built-in resources, the GUI event queue
// and the native plug-in registry.
void RegisterPlayer();

// Each player file's start-up entry; only RegisterPlayer calls them.
void AddBuiltinResourceStartupEntry();
void AddGUIEventManagerStartupEntry();
void AddPluginRegistryStartupEntry();

// Defined above the player.
void RegisterPlatformLayer();     // Runtime/ios
void RegisterScriptingBindings(); // Runtime/Mono/bindings
