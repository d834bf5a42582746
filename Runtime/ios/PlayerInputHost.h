#pragma once
// The input host of a running player: touch, mouse, key and sensor input
// reach the real input manager, GUI event queue and screen manager. Any of
// them that does not exist (yet) falls back to the plain host's own value.

// Main thread; installed by the player's start-up, removed before shutdown
// destroys the managers.
void InstallPlayerInputHost();
void UninstallPlayerInputHost();
