#pragma once
// The solver's scene inputs that need no solver: which lights qualify, the
// falloff table sent with every light, and the ambient environment as a
// small cube of linear colours (from the skybox, the gradient or the flat
// ambient colour) with the hash that says when it must be sent again.
// Main thread.
#include "core/utility/Hash128.h"

#include <cstdint>

class ImageReference;
struct GISettings;
class Material;
class RenderSettings;

constexpr int kGIEnvironmentResolution = 8;
// Bytes of a cube of resolution r: 6 faces x r x r texels of 4 floats.
constexpr int GIEnvironmentBufferSize(int resolution)
{
    return 96 * resolution * resolution;
}

// 7 without baked lightmaps; else 4 with realtime lightmaps, else 0. A
// light qualifies when its lightmapping mode has no bit outside the mask.
int GetLightModeMask(const GISettings& settings);
// The lighting settings' GI settings, or the defaults without any.
GISettings GetCurrentGISettings();
void BuildLightFalloffTable(float table[16]);

// The ambient inputs of the render settings' mode, with the intensity;
// (0, 0) when the intensity is 0 or less.
Hash128 GetAmbientEnvironmentHash(const RenderSettings& settings);
// What the solver's environment follows: the ambient hash when the
// environment is realtime (or nothing is baked), else (0, 0).
Hash128 GetEnvironmentHash(const GISettings& settings, const RenderSettings* render);

struct EnvironmentFaceTarget
{
    float* buffer;
    int resolution;
    float intensity;
};
// Writes face f of the target from an ARGB32 or ARGB float image of
// resolution x resolution; other formats are ignored.
void CopyFaceToEnvironment(const EnvironmentFaceTarget& target, const ImageReference& image, int face);
// False (nothing usable written) for a null buffer or a failed capture.
bool FillEnvironmentCube(const RenderSettings& settings, int resolution, float* buffer);

// Draws a skybox for one face of the capture (pass -1: the whole skybox);
// provided by the camera's render loops (Service<const GISkyboxDrawer>).
struct GISkyboxDrawer
{
    void (*draw)(Material* skybox, int pass);
};
