#pragma once
// The engine's registration in one place. Each module has one function that
// registers everything of its own: its managed classes, class rows, module
// row, start-up entries, internal calls, slots and player-loop hooks;
// RegisterEngineModules only calls them, once, lower layers first. Static
// initialisers remain only for core's start-up entries and the labelled
// globals, which keep their order among themselves (the fixed-block pool list
// outlives the pools registered in it), and for a program's own managed
// classes (AMBREL_REGISTER in tests and benchmarks).
//
// A new subsystem writes its RegisterXxx() in its folder, declares it in its
// public header and adds the one call to RegisterEngineModules
// (EngineRegistration.cpp) at its layer's place. Functions of the layers above
// the player are declared here and defined in their folders.

// Main thread, before RunStartupEntries and before anything asks the managed
// class registry; later calls do nothing. Start-up (RuntimeInitialize,
// InitializeEngineNoGraphics), the test programs' entry,
// StartObjectModelClasses (the data builder, benchmarks) and the fuzz targets
// call it.
void RegisterEngineModules();

// The player's registration: its class rows and the build's placeholder rows,
// its start-up entries (the built-in resources, the GUI event queue and the
// native plug-in registry) and the feature slots only the player can fill
// (built-in resource lookup, the LOD clock).
void RegisterPlayer();

// Each player file's start-up entry; only RegisterPlayer calls them.
void AddBuiltinResourceStartupEntry();
void AddPluginRegistryStartupEntry();

// Defined above the player.
void RegisterPlatformLayer();     // Runtime/ios
void RegisterScriptingBindings(); // Runtime/bindings
