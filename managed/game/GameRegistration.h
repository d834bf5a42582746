#pragma once
// The game assembly's registration: adds its files' registration blocks to
// the class registry. The engine's registration calls it once, after the
// engine API's, before anything asks the registry.
void RegisterGameClasses();
