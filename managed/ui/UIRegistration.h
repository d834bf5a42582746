#pragma once
// The UI assembly's registration: adds the registration block of each of its
// files to the class registry. A new file of this folder adds its block's
// name to the list in UIRegistration.cpp. The engine's registration calls it
// once, after the engine API's, before anything asks the registry.
void RegisterUIClasses();
