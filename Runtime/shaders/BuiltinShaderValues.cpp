/*
 * Fills the device's built-in vectors with time and colour-space values, and separately words the
 * message for a graphics version that is too low. The one-argument update reads the game clock and
 * forwards to the three-argument one, which does the writing. Each vector is found by name through
 * Write, straight into the values the device holds.
 */
#include "Runtime/shaders/BuiltinShaderValues.h"

#include "core/math/ColorSpace.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/objects/PlayerServices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// A name that is not a built-in vector, or whose index is outside the array, is skipped without a
// message.
void Write(BuiltinShaderParamValues& values, const char* name, float x, float y, float z, float w)
{
    int index = -1;
    if (FindBuiltinVector(name, &index) && index >= 0 && index < kBuiltinVectorCount)
        values.vectors[index] = BuiltinVector{x, y, z, w};
}
} // namespace

void UpdateBuiltinTimeAndColorSpaceParams(float t)
{
    const GameClock clock = GetGameClock();
    // The shaders' clock runs from the last level load, summed in double.
    if (t < 0.0f)
        t = static_cast<float>(clock.curTime + clock.levelLoadOffset);
    // The step lengths come from the clock even when the caller supplies its own t.
    UpdateBuiltinTimeAndColorSpaceParams(t, clock.deltaTime, clock.smoothDeltaTime);
}

void UpdateBuiltinTimeAndColorSpaceParams(float t, float deltaTime, float smoothDeltaTime)
{
    GfxDevice* device = PeekGfxDevice();
    if (device == nullptr)
        return;
    BuiltinShaderParamValues& v = device->GetBuiltinParamValues();
    // The clamp bounds the reciprocals written below to between 5 and 200: a paused frame with a
    // step of 0 is sent as 0.005 and 200.
    const float dt = std::clamp(deltaTime, 0.005f, 0.2f);
    const float sdt = std::clamp(smoothDeltaTime, 0.005f, 0.2f);
    const int colorSpace = GetActiveColorSpace();
    const bool linear = colorSpace == kLinearColorSpace;
    const bool gamma = colorSpace == kGammaColorSpace;
    const float pi = 3.1415927f;
    // At t = 20 this holds 1, 20, 40 and 60.
    Write(v, "_Time", t * 0.05f, t, 2 * t, 3 * t);
    // Sine and cosine share the same four speeds: an eighth, a quarter, a half and the full time.
    Write(v, "_SinTime", std::sin(t * 0.125f), std::sin(t * 0.25f), std::sin(t * 0.5f), std::sin(t));
    Write(v, "_CosTime", std::cos(t * 0.125f), std::cos(t * 0.25f), std::cos(t * 0.5f), std::cos(t));
    // Each multiple wraps on its own and, for t of zero or more, stays below pi: t = 4 gives about
    // 0.858 in x and 1.717 in y.
    Write(v, "_PiTime", std::fmod(t, pi), std::fmod(2 * t, pi), std::fmod(3 * t, pi), std::fmod(4 * t, pi));
    Write(v, "velto_DeltaTime", dt, 1.0f / dt, sdt, 1.0f / sdt);
    if (linear)
    {
        Write(v, "velto_ColorSpaceGrey", 0.21404114f, 0.21404114f, 0.21404114f, 0.5f);
        Write(v, "velto_ColorSpaceDouble", 4.5947938f, 4.5947938f, 4.5947938f, 2.0f);
        Write(v, "velto_ColorSpaceLuminance", 0.039681915f, 0.45802179f, 0.0060965396f, 1.0f);
        Write(v, "velto_ColorSpaceDielectricSpec", 0.040002052f, 0.040002052f, 0.040002052f, 0.95999795f);
    }
    else
    {
        Write(v, "velto_ColorSpaceGrey", 0.5f, 0.5f, 0.5f, 0.5f);
        Write(v, "velto_ColorSpaceDouble", 2, 2, 2, 2);
        Write(v, "velto_ColorSpaceLuminance", 0.22f, 0.707f, 0.071f, 0.0f);
        Write(v, "velto_ColorSpaceDielectricSpec", 0.22092226f, 0.22092226f, 0.22092226f, 0.77907774f);
    }
    // Tests gamma rather than linear, so a colour space that is neither would take the else branch
    // both here and above.
    if (gamma)
        Write(v, "velto_LightGammaCorrectionConsts", 0.57937318f, 0.021774162f, 97.005867f, 0.60024792f);
    else
        Write(v, "velto_LightGammaCorrectionConsts", 0.78539819f, 0.15915494f, 8.0f, 0.79788452f);
}

// Renderers other than the two ES ones and desktop core pass unchecked. A very long renderer
// string is cut to fit the message buffer.
std::string CheckGraphicsLevelSupport(const GfxCaps& caps, int renderer)
{
    // Packs the version for comparison, so 3.1 becomes 31 and "at most 30" means older than 3.1.
    const int version = caps.glMajorVersion * 10 + caps.glMinorVersion;
    char message[512];
    const char* r = caps.rendererString.c_str();
    if (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x)
    {
        const int level = caps.gles.apiLevel;
        if ((level == 3 || level == 4) && version <= 30)
            std::snprintf(message, sizeof(message),
                          "OpenGL ES 3.1 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", r,
                          caps.glMajorVersion, caps.glMinorVersion);
        else if (level == 1 && version <= 19)
            std::snprintf(message, sizeof(message),
                          "OpenGL ES 2.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", r,
                          caps.glMajorVersion, caps.glMinorVersion);
        else if (level == 2 && version == 0)
            std::snprintf(message, sizeof(message), "Your GPU (%s) or driver doesn't support OpenGL ES 3", r);
        else if (level == 2 && version <= 29)
            std::snprintf(message, sizeof(message),
                          "OpenGL ES 3.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", r,
                          caps.glMajorVersion, caps.glMinorVersion);
        else
            return std::string();
        // Only reached with the message filled in; the last else above has already returned an
        // empty string.
        return message;
    }
    if (renderer == kGfxRendererOpenGLCore && version <= 31)
    {
        std::snprintf(message, sizeof(message),
                      "OpenGL 3.2 is required. Your GPU (%s) or OpenGL drivers only supports OpenGL %i.%i", r,
                      caps.glMajorVersion, caps.glMinorVersion);
        return message;
    }
    return std::string();
}
