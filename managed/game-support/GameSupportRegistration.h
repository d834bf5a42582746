#pragma once
// The game support assembly ("Assembly - GameSupport.dll": the tween engine
// and the camera image effects), the libraries the game's scripts build on. Adds
// the registration block of each of its files to the class registry; a new
// file adds its block's name to the list in GameSupportRegistration.cpp. The
// engine's registration calls it once, after the UI's and before the game's.
constexpr const char* kGameSupportAssembly = "Assembly - GameSupport.dll";

void RegisterGameSupportClasses();
