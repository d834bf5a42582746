#pragma once
// The engine API assembly's registration: adds the registration block of each
// of its files to the class registry, in file-name order. A new file of this
// folder adds its block's name to the list in EngineApiRegistration.cpp. The
// engine's registration calls it once, before anything asks the registry.
void RegisterEngineApiClasses();
