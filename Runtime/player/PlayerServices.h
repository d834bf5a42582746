#pragma once
// The player's side of the slots the lower modules declare for what only the
// player has: the object model's (Runtime/objects/PlayerServices.h) and
// audio's (AudioPlayerQueries, Runtime/Audio/Audio.h).

// Stores the clocks, the built-in resources, the collector's marking step and
// audio's player queries in their slots. Called from RegisterPlayer.
void ProvidePlayerServices();
