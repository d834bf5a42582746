#pragma once
#include <cstdint>

enum ColorSpace : int32_t
{
    kUninitializedColorSpace = -1,
    kGammaColorSpace = 0,
    kLinearColorSpace = 1,
};

// Installed by the player settings once they are loaded: writes their colour
// space and answers true, or answers false while none are loaded.
typedef bool (*PlayerSettingsColorSpaceSource)(int32_t& colorSpace);
// Installed by the graphics device: the capability flag that allows the
// settings' colour space (the GLES back end reads the same flag).
typedef bool (*GraphicsColorSpaceCapabilitySource)();

void SetPlayerSettingsColorSpaceSource(PlayerSettingsColorSpaceSource source);
void SetGraphicsColorSpaceCapabilitySource(GraphicsColorSpaceCapabilitySource source);

// -1 without player settings; their value when the capability is present,
// else 0 (gamma).
int32_t GetActiveColorSpace();
// Whether the installed capability allows linear rendering.
bool IsLinearColorSpaceCapable();

// One colour channel between gamma (sRGB) and linear space.
float GammaToLinearSpace(float value);
float LinearToGammaSpace(float value);
