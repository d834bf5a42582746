#pragma once
// Small drawing helpers shared by the camera effects (blits, cube filtering,
// flares, halos, GUI elements) and the command buffers: the device matrices
// saved for a scope, the full-screen orthographic set-up, the hidden
// materials of built-in effect shaders and the 24-byte quad vertex.
// Main thread.
#include "core/math/Matrix4x4.h"

#include <cstdint>

class GfxDevice;
class Material;
class Shader;

// Saves world, view and projection on construction and puts them back on
// destruction.
class ScopedDeviceMatrices
{
public:
    explicit ScopedDeviceMatrices(GfxDevice& device);
    ~ScopedDeviceMatrices();
    ScopedDeviceMatrices(const ScopedDeviceMatrices&) = delete;
    ScopedDeviceMatrices& operator=(const ScopedDeviceMatrices&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};

// Identity world and view, projection 0..1 on both axes with the given depth
// range.
void LoadFullScreenOrtho(GfxDevice& device, float nearPlane, float farPlane);

// A shader of the project by its name; null when none (or no shader table).
Shader* FindEffectShader(const char* name);

// A hidden material of one built-in shader, looked up on first use and kept.
// A missing shader is looked up again on the next call.
class EffectMaterial
{
public:
    explicit EffectMaterial(const char* shaderName) : m_ShaderName(shaderName) {}
    Material* Get();
    // Destroys the material (shutdown, tests).
    void Forget();
    const char* GetShaderName() const { return m_ShaderName; }

private:
    const char* m_ShaderName;
    int m_Material = 0; // instance ID: the material may be destroyed under us
};

// Position, colour, one texture coordinate: channel mask 13.
struct EffectVertex
{
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(EffectVertex) == 24);
enum : uint32_t
{
    kEffectVertexChannels = 13,
};

// sRGB <-> linear of one channel value, the curves the effects share.
// Whether the player draws in linear colour space.
bool EffectsUseLinearColorSpace();
