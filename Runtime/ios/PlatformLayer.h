#pragma once
// The engine's platform layer connects the lower layers to itself: the file
// system is rooted in the shell's folders, injected touches and keys reach
// touch input, the keyboard sees the main view through the input host, and
// the player's frame and cleanup run the layer's steps. Idempotent; start-up
// calls it first, and touch input's start calls it too.
void RegisterPlatformLayer();
