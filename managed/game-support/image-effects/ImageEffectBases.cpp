/*
 * Decides whether a camera image effect can draw and supplies the materials it draws with. In
 * CameraImageEffect, PrepareOrCopy calls the effect's PrepareResources, which can use
 * CheckDeviceSupport and the material look-ups; their failures show in `supported` and the enabled
 * state, while failureReported limits the logging. SingleShaderImageEffect keeps no such flags:
 * ShaderRuns tests its one shader and uses the enabled state as its memory of a failure. Its
 * get_material does not test the shader, so it belongs after a PrepareOrCopy that returned true.
 */
#include "managed/game-support/image-effects/ImageEffectBases.h"

#include "managed/engine-api/Application.h"
#include "managed/engine-api/Cameras.h"
#include "managed/game-support/GameSupportRegistration.h"
#include "managed/game-support/image-effects/ImageEffectUtilities.h"

namespace ImageEffects
{
using VeltoEngine::Debug;
using VeltoEngine::HideFlags;
using VeltoEngine::ObjectToString;
using VeltoEngine::RenderTextureFormat;
using VeltoEngine::SystemInfo;

namespace
{
ambrel::String* TextOf(ambrel::Object* object)
{
    return ObjectToString::Call(object);
}

bool DeviceRunsImageEffects()
{
    return SystemInfo::get_supportsImageEffects() && SystemInfo::get_supportsRenderTextures();
}

// Null when no live material came out of the construction, so callers have to test the result. The
// flags decide how the engine treats the new object: DontSave for the CameraImageEffect look-ups,
// HideAndDontSave for the single-shader material.
Material* NewMaterial(Shader* shader, HideFlags flags)
{
    Material* material = VeltoEngine::New<Material, &Material::CtorWithShader>(shader);
    if (!Ref<Material>(material))
        return nullptr;
    material->set_hideFlags(flags);
    return material;
}

// Step 2 of both material look-ups: the material still belongs to the shader.
bool MaterialFits(Shader* shader, Material* material)
{
    // The material is tested first, so get_shader is not called on a null or destroyed one. A
    // different shader assigned to the effect makes the comparison fail, and the caller then
    // builds a new material.
    return Ref<Material>(material) && Ref<Shader>(material->get_shader()) == Ref<Shader>(shader);
}
} // namespace

// ---- CameraImageEffect ----------------------------------------------------------------------
void CameraImageEffect::Ctor()
{
    // Starting values only; CheckDeviceSupport overwrites all three with what the device reports.
    hdrTexturesSupported = true;
    computeSupported = false;
    supported = true;
}

void CameraImageEffect::Start()
{
    // Goes through the virtual slot because the C++ method is not virtual: a plain call would run
    // the base version, which only warns. The result is dropped here, as PrepareOrCopy asks again.
    ambrel::CallVirtual<&CameraImageEffect::PrepareResources>(this);
}

void CameraImageEffect::OnEnable()
{
    // Gives an effect that was marked unsupported a fresh try when it is switched on again.
    // failureReported is not touched here; CheckDeviceSupport clears it.
    supported = true;
}

bool CameraImageEffect::PrepareResources()
{
    // Not limited by ReportFailure, so an effect without its own PrepareResources gets this
    // warning on each call.
    Debug::LogWarning(ambrel::Concat("PrepareResources() of ", TextOf(this),
                                     " is not overridden: the effect has nothing to prepare."),
                      this);
    return supported;
}

bool CameraImageEffect::PrepareOrCopy(RenderTexture* source, RenderTexture* destination)
{
    if (ambrel::CallVirtual<&CameraImageEffect::PrepareResources>(this))
        return true;
    // The copy stands in for the effect's own drawing, so destination still receives the image
    // when preparation fails.
    VeltoEngine::Graphics::Blit(source, destination);
    return false;
}

// Refreshes all three capability flags, then tests the requirements. HDR and compute support are
// only recorded here and do not fail the check; without image effects, render textures or a needed
// depth format it falls through to MarkUnsupported.
bool CameraImageEffect::CheckDeviceSupport(bool needsDepth)
{
    // A running effect starts a new period: its failures are told again.
    if (get_enabled())
        failureReported = false;
    // Set again before testing, so that a failure from an earlier check does not stick.
    supported = true;
    hdrTexturesSupported = SystemInfo::SupportsRenderTextureFormat(static_cast<int32_t>(RenderTextureFormat::ARGBHalf));
    computeSupported = SystemInfo::get_graphicsShaderLevel() >= 50 && SystemInfo::get_supportsComputeShaders();
    if (DeviceRunsImageEffects())
    {
        if (!needsDepth)
            return true;
        if (SystemInfo::SupportsRenderTextureFormat(static_cast<int32_t>(RenderTextureFormat::Depth)))
        {
            VeltoEngine::Camera* camera = GetComponent<VeltoEngine::Camera>();
            if (camera == nullptr)
                ambrel::RaiseNullReference();
            // Only the lowest bit is added and the other mode flags on the camera are kept: mode 2
            // becomes 3, and 1 stays 1. Nothing in this class takes the bit away again.
            const int32_t mode = static_cast<int32_t>(camera->get_depthTextureMode());
            camera->set_depthTextureMode(static_cast<VeltoEngine::DepthTextureMode>(mode | 1));
            return true;
        }
    }
    MarkUnsupported();
    return false;
}

bool CameraImageEffect::CheckDeviceSupport(bool needsDepth, bool needsHdr)
{
    // Has to run first, because it is what refreshes hdrTexturesSupported. When it fails it has
    // already marked the effect unsupported, so its result is simply passed on.
    const bool result = CheckDeviceSupport(needsDepth);
    if (!result || !needsHdr)
        return result;
    if (hdrTexturesSupported)
        return true;
    MarkUnsupported();
    return false;
}

bool CameraImageEffect::ReportFailure()
{
    // Test and set in one step. After a failure that switched the component off,
    // CheckDeviceSupport finds it disabled and leaves the flag set, so further failures stay
    // silent until the component is enabled and checked again.
    if (failureReported)
        return false;
    failureReported = true;
    return true;
}

// The missing shader is handled first because get_isSupported needs an object to ask. Reusing a
// fitting material keeps a per-frame call from creating a new one each time. When a new one is
// returned, the material passed in is not destroyed here.
Material* CameraImageEffect::MaterialForShader(Shader* shader, Material* material)
{
    if (!Ref<Shader>(shader))
    {
        // A missing shader cannot run either: off, unsupported, passed through.
        if (ReportFailure())
            Debug::Log(ambrel::Concat("Missing shader in ", TextOf(this)), this);
        supported = false;
        set_enabled(false);
        return nullptr;
    }
    const bool shaderSupported = shader->get_isSupported();
    if (shaderSupported && MaterialFits(shader, material))
        return material;
    if (!shaderSupported)
    {
        MarkUnsupported();
        if (ReportFailure())
            Debug::Log(ambrel::Concat("The shader ", TextOf(shader), " on effect ", TextOf(this),
                                      " is not supported on this platform!"),
                       this);
        return nullptr;
    }
    return NewMaterial(shader, HideFlags::DontSave);
}

// For shaders an effect can do without: an unsupported one gives just null, and the caller must
// test for it. A missing shader is still logged once per enabled period, but the component stays
// on and `supported` keeps its value.
Material* CameraImageEffect::QuietMaterialForShader(Shader* shader, Material* material)
{
    if (!Ref<Shader>(shader))
    {
        if (ReportFailure())
            Debug::Log(ambrel::Concat("Missing shader in ", TextOf(this)), this);
        return nullptr;
    }
    const bool shaderSupported = shader->get_isSupported();
    if (shaderSupported && MaterialFits(shader, material))
        return material;
    if (!shaderSupported)
        return nullptr;
    return NewMaterial(shader, HideFlags::DontSave);
}

// Two effects: `supported` tells the code still running in this frame, and the disabled component
// keeps the effect off until it is enabled again.
void CameraImageEffect::MarkUnsupported()
{
    supported = false;
    set_enabled(false);
}

void CameraImageEffect::WarnDisabled()
{
    // Shares its once-per-period flag with the material look-ups, so this warning stays out when
    // one of them has already logged the cause.
    if (ReportFailure())
        Debug::LogWarning(ambrel::Concat("The image effect ", TextOf(this),
                                         " has been disabled as it's not supported on the current platform."),
                          this);
}

void CameraImageEffect::DrawEdgeStrips(RenderTexture* destination, Material* material)
{
    // The qualified name is needed: inside the class the bare name finds this member first, and
    // the call would recurse without end.
    ImageEffects::DrawEdgeStrips(destination, material);
}

// ---- SingleShaderImageEffect ----------------------------------------------------------------
void SingleShaderImageEffect::Start()
{
    // A device without image effects switches the component off without a log line. Otherwise
    // ShaderRuns is called just for its side effects, so a bad shader is reported at start and not
    // first at rendering.
    if (!SystemInfo::get_supportsImageEffects())
    {
        set_enabled(false);
        return;
    }
    ShaderRuns();
}

bool SingleShaderImageEffect::ShaderRuns()
{
    // Kept in a variable because it also picks the message below; the shader's name is read only
    // when there is a shader.
    const bool hasShader = static_cast<bool>(shader);
    if (hasShader && shader->get_isSupported())
        return true;
    // Told once: a component already off (later in the frame it failed in)
    // stays quiet.
    if (get_enabled())
    {
        Debug::Log(hasShader ? ambrel::Concat("The shader ", TextOf(shader.Get()), " on effect ", TextOf(this),
                                              " is not supported on this platform!")
                             : ambrel::Concat("Missing shader in ", TextOf(this)),
                   this);
        set_enabled(false);
    }
    return false;
}

// Makes no material; that waits until the effect first calls get_material.
bool SingleShaderImageEffect::PrepareOrCopy(RenderTexture* source, RenderTexture* destination)
{
    if (ShaderRuns())
        return true;
    VeltoEngine::Graphics::Blit(source, destination);
    return false;
}

Material* SingleShaderImageEffect::get_material()
{
    // True for a destroyed material as well, which is how a new one comes about after OnDisable.
    // The shaders are not compared as in MaterialForShader: an existing material is returned as it
    // is.
    if (materialInstance == nullptr)
        materialInstance = NewMaterial(shader.Get(), HideFlags::HideAndDontSave);
    return materialInstance.Get();
}

void SingleShaderImageEffect::OnDisable()
{
    // The reference is not cleared. It tests as null once its object is destroyed, so get_material
    // builds a new material when the effect runs again.
    if (materialInstance)
        VeltoEngine::EngineObject::DestroyImmediate(materialInstance.Get(), false);
}
} // namespace ImageEffects

AMBREL_CLASSES(ImageEffectBases)
{
    using namespace ambrel;
    using ImageEffects::CameraImageEffect;
    using ImageEffects::kImageEffectsNamespace;
    using ImageEffects::SingleShaderImageEffect;
    // PrepareResources must stay registered as virtual, since CallVirtual finds the override
    // through that slot. The casts pick one overload each of CheckDeviceSupport. The four flags
    // are run-time state and are marked as not serialized.
    DefineClass<CameraImageEffect>(kGameSupportAssembly, kImageEffectsNamespace, "CameraImageEffect")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Attribute("VeltoEngine", "RequireComponent")
        .Attribute("VeltoEngine", "ExecuteInEditMode")
        .Field("hdrTexturesSupported", &CameraImageEffect::hdrTexturesSupported, kFieldFamily | kFieldNotSerialized)
        .Field("computeSupported", &CameraImageEffect::computeSupported, kFieldFamily | kFieldNotSerialized)
        .Field("supported", &CameraImageEffect::supported, kFieldFamily | kFieldNotSerialized)
        .Field("failureReported", &CameraImageEffect::failureReported, kFieldPrivate | kFieldNotSerialized)
        .Method<&CameraImageEffect::Ctor>(".ctor")
        .Method<&CameraImageEffect::PrepareResources>("PrepareResources", kMethodPublic | kMethodVirtual)
        .Method<&CameraImageEffect::PrepareOrCopy>("PrepareOrCopy")
        .Method<static_cast<bool (CameraImageEffect::*)()>(&CameraImageEffect::CheckDeviceSupport)>(
            "CheckDeviceSupport")
        .Method<static_cast<bool (CameraImageEffect::*)(bool)>(&CameraImageEffect::CheckDeviceSupport)>(
            "CheckDeviceSupport")
        .Method<static_cast<bool (CameraImageEffect::*)(bool, bool)>(&CameraImageEffect::CheckDeviceSupport)>(
            "CheckDeviceSupport")
        .Method<&CameraImageEffect::SupportsComputeEffects>("SupportsComputeEffects")
        .Method<&CameraImageEffect::MaterialForShader>("MaterialForShader")
        .Method<&CameraImageEffect::QuietMaterialForShader>("QuietMaterialForShader")
        .Method<&CameraImageEffect::MarkUnsupported>("MarkUnsupported")
        .Method<&CameraImageEffect::WarnDisabled>("WarnDisabled")
        .Method<&CameraImageEffect::DrawEdgeStrips>("DrawEdgeStrips");

    // Only the shader reference is stored with the component; the material is derived from it and
    // is marked as not serialized.
    DefineClass<SingleShaderImageEffect>(kGameSupportAssembly, kImageEffectsNamespace, "SingleShaderImageEffect")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Attribute("VeltoEngine", "RequireComponent")
        .Attribute("VeltoEngine", "AddComponentMenu")
        .Field("shader", &SingleShaderImageEffect::shader)
        .Field("materialInstance", &SingleShaderImageEffect::materialInstance, kFieldPrivate | kFieldNotSerialized)
        .Method<&SingleShaderImageEffect::get_material>("get_material", kMethodFamily)
        .Method<&SingleShaderImageEffect::PrepareOrCopy>("PrepareOrCopy");

    // Adding an effect adds a camera where none is.
    for (const char* base : {"CameraImageEffect", "SingleShaderImageEffect"})
        VeltoEngine::AddRequiredComponents(kImageEffectsNamespace, base, {{"VeltoEngine", "Camera"}});
}
