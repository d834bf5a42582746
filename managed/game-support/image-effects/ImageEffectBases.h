#pragma once
// The bases of the camera image effects (script components on a camera that
// post-process its image in OnRenderImage).
//
// CameraImageEffect: checks what the device supports, makes the effect's
// materials from its shader references and switches the component off when
// a requirement fails. An effect overrides PrepareResources (registered
// virtual: `.Method<&Fx::PrepareResources>("PrepareResources", kMethodPublic |
// kMethodVirtual)`) and starts OnRenderImage with PrepareOrCopy, which copies
// source to destination and returns false when the effect cannot run.
//
// SingleShaderImageEffect: one serialized shader and the material made from
// it on first use; OnRenderImage starts with PrepareOrCopy as well.
//
// A missing or unsupported shader switches the component off with one log
// line, clears `supported` and lets the frame pass through; the line is not
// repeated until the component is enabled again.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Graphics.h"
#include "managed/engine-api/Materials.h"

#include <cstdint>

namespace ImageEffects
{
using VeltoEngine::Material;
using VeltoEngine::Ref;
using VeltoEngine::RenderTexture;
using VeltoEngine::Shader;

// A size halved `shift` times for a downsampled temporary. A stored shift is
// taken modulo 32, as the managed shift operators do, and the size stays at
// least one pixel.
inline int32_t ShiftedSize(int32_t size, int32_t shift)
{
    const int32_t shifted = size >> (shift & 31);
    return shifted < 1 ? 1 : shifted;
}

constexpr const char* kImageEffectsNamespace = "ImageEffects";

struct CameraImageEffect : VeltoEngine::MonoBehaviour
{
    bool hdrTexturesSupported;
    bool computeSupported;
    bool supported;
    // A failure of this enabled period was logged (not serialized).
    bool failureReported;

    void Ctor();
    void Start();
    void OnEnable();

    // Virtual: every effect overrides it. This one warns and returns supported.
    bool PrepareResources();
    // PrepareResources through its virtual slot; false: the image was copied
    // from source to destination and the effect draws nothing this frame.
    bool PrepareOrCopy(RenderTexture* source, RenderTexture* destination);

    bool CheckDeviceSupport() { return CheckDeviceSupport(false); }
    bool CheckDeviceSupport(bool needsDepth);
    bool CheckDeviceSupport(bool needsDepth, bool needsHdr);
    bool SupportsComputeEffects() { return computeSupported; }

    // The material of `shader`: `material` when it still fits, else a new
    // one (hide flags 52); null, with the component off, when the shader is
    // missing or unsupported.
    Material* MaterialForShader(Shader* shader, Material* material);
    // The same without switching off or logging for an unsupported shader.
    Material* QuietMaterialForShader(Shader* shader, Material* material);
    void MarkUnsupported();
    void WarnDisabled();
    void DrawEdgeStrips(RenderTexture* destination, Material* material);

private:
    // True once per enabled period: the caller logs its failure.
    bool ReportFailure();
};

struct SingleShaderImageEffect : VeltoEngine::MonoBehaviour
{
    Ref<Shader> shader;
    Ref<Material> materialInstance;

    void Start();
    void OnDisable();
    // Made from `shader` (hide flags 61) when missing or destroyed.
    Material* get_material();
    // False when the shader is missing or unsupported (logged once, component
    // off): the image was copied from source to destination.
    bool PrepareOrCopy(RenderTexture* source, RenderTexture* destination);

private:
    // The shader is there and supported; else logs (when still enabled) and
    // switches the component off.
    bool ShaderRuns();
};
} // namespace ImageEffects

AMBREL_MANAGED_NAME(ImageEffects::CameraImageEffect, "ImageEffects", "CameraImageEffect")
AMBREL_MANAGED_NAME(ImageEffects::SingleShaderImageEffect, "ImageEffects", "SingleShaderImageEffect")
