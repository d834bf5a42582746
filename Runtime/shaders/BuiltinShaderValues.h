#pragma once
// The time and colour-space vectors shaders read from the device's built-in
// values, and the check that the device is new enough for the engine.
#include <string>

struct GfxCaps;

// t < 0 takes the game clock's time.
void UpdateBuiltinTimeAndColorSpaceParams(float t);
void UpdateBuiltinTimeAndColorSpaceParams(float t, float deltaTime, float smoothDeltaTime);

// Empty when the device is good enough, else the message.
std::string CheckGraphicsLevelSupport(const GfxCaps& caps, int renderer);
