#pragma once
// The scripting bridge's registration: its class rows (the script component,
// scripts, the manager, text assets) and the object model's script-component
// slot. RegisterEngineModules calls it once, after the object model.
void RegisterScripting();

// Fills the object model's IScriptComponents slot; only RegisterScripting
// calls it.
void InstallScriptComponents();
