#pragma once
#include <cstdint>

enum ColorSpace : int32_t
{
    kUninitializedColorSpace = -1,
    kGammaColorSpace = 0,
    kLinearColorSpace = 1,
};

// Provided by the player settings (Service<const PlayerSettingsColorSpaceSource>):
// colorSpace writes their colour space and answers true, or answers false
// while none are loaded.
struct PlayerSettingsColorSpaceSource
{
    bool (*colorSpace)(int32_t& colorSpace);
};
// Provided by the graphics device (Service<const GraphicsColorSpaceCapabilitySource>):
// the capability flag that allows the settings' colour space (the GLES back
// end reads the same flag).
struct GraphicsColorSpaceCapabilitySource
{
    bool (*linearCapable)();
};

// -1 without player settings; their value when the capability is present,
// else 0 (gamma).
int32_t GetActiveColorSpace();
// Whether the installed capability allows linear rendering.
bool IsLinearColorSpaceCapable();

// One colour channel between gamma (sRGB) and linear space.
float GammaToLinearSpace(float value);
float LinearToGammaSpace(float value);
