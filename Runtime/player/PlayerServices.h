#pragma once
// The player's side of the object model's player slots
// (Runtime/objects/services/PlayerServices.h).

// Stores the clocks, the built-in resources, the collector's marking step,
// the class list and the module rows in their slots. Called from RegisterPlayer.
void InstallPlayerServices();
