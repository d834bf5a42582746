#include "managed/game-support/image-effects/FastBlurEffects.h"

#include "Platform/ambrel/Strings.h"
#include "core/utility/HashFunctions.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Cameras.h"
#include "managed/game-support/GameSupportRegistration.h"
#include "managed/game-support/image-effects/EffectProperties.h"

#include <algorithm>
#include <cmath>

namespace ImageEffects
{
using VeltoEngine::Color;
using VeltoEngine::FilterMode;
using VeltoEngine::Graphics;
using VeltoEngine::RenderTextureFormat;
using VeltoEngine::Vector2;

namespace
{
// The passes of the fast bloom shader: each blur is a pair, vertical then
// horizontal.
enum FastBloomPass : int32_t
{
    kBloomPassComposite = 0,        // adds the blurred bright parts over the image
    kBloomPassDownsampleBright = 1, // downsamples, keeping what is bright
    kBloomPassGaussianBlur = 2,     // a nine-texel Gaussian
    kBloomPassBinomialBlur = 4,     // a five-texel kernel
};

// The passes of the fast blur shader, the blurs in pairs as above.
enum FastBlurPass : int32_t
{
    kBlurPassDownsample = 0,
    kBlurPassBinomialBlur = 1, // a five-texel binomial kernel
    kBlurPassGaussianBlur = 3, // a nine-texel Gaussian
};

// A pooled temporary without depth, filtered bilinearly (the blur passes
// sample between texels).
RenderTexture* BilinearTemporary(int32_t width, int32_t height, RenderTextureFormat format)
{
    RenderTexture* texture = RenderTexture::GetTemporary(width, height, 0, format);
    texture->set_filterMode(FilterMode::Bilinear);
    return texture;
}

// Blurs `first` in place: each iteration draws it into a second temporary
// with `firstPass` and back into a new first one with the pass after it,
// releasing each source. `spread(i)` is the parameter vector of iteration i.
template <typename Spread>
RenderTexture* PingPong(Material* material, RenderTexture* first, int32_t iterations, int32_t firstPass, Spread spread)
{
    const int32_t width = first->get_width(), height = first->get_height();
    const RenderTextureFormat format = first->get_format();
    for (int32_t i = 0; i < iterations; ++i)
    {
        material->SetColor(EffectProperties::Params(), spread(i));
        RenderTexture* second = BilinearTemporary(width, height, format);
        Graphics::Blit(first, second, material, firstPass);
        RenderTexture::ReleaseTemporary(first);
        first = BilinearTemporary(width, height, format);
        Graphics::Blit(second, first, material, firstPass + 1);
        RenderTexture::ReleaseTemporary(second);
    }
    return first;
}

int32_t AtLeastOne(int32_t value)
{
    return value < 1 ? 1 : value;
}

void DestroyNow(Ref<Material>& material)
{
    if (material)
        VeltoEngine::EngineObject::DestroyImmediate(material.Get(), false);
}
} // namespace

// ---- BloomOptimizedEffect -------------------------------------------------------------------
void BloomOptimizedEffect::Ctor()
{
    CameraImageEffect::Ctor();
    threshold = 0.25f;
    intensity = 0.75f;
    blurSize = 1.0f;
    resolutionMode = 0;
    blurIterations = 1;
    blurPassSet = 0;
}

bool BloomOptimizedEffect::PrepareResources()
{
    CheckDeviceSupport(false);
    bloomMaterial = MaterialForShader(bloomShader.Get(), bloomMaterial.Get());
    if (!supported)
        WarnDisabled();
    return supported;
}

void BloomOptimizedEffect::OnDisable()
{
    DestroyNow(bloomMaterial);
}

void BloomOptimizedEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!PrepareOrCopy(source, destination))
        return;
    const int32_t divider = resolutionMode == 0 ? 4 : 2;
    const float widthScale = resolutionMode == 0 ? 0.5f : 1.0f;
    Material* material = bloomMaterial.Get();
    material->SetColor(EffectProperties::Params(), Color{blurSize * widthScale, 0.0f, threshold, intensity});
    source->set_filterMode(FilterMode::Bilinear);

    RenderTexture* bloom = BilinearTemporary(AtLeastOne(source->get_width() / divider),
                                             AtLeastOne(source->get_height() / divider), source->get_format());
    Graphics::Blit(source, bloom, material, kBloomPassDownsampleBright);
    const int32_t blurPass = blurPassSet == 0 ? kBloomPassGaussianBlur : kBloomPassBinomialBlur;
    const float spread = blurSize * widthScale;
    // A stored count beyond the field's range (1 to 4) would hold the frame.
    bloom = PingPong(material, bloom, std::clamp(blurIterations, 1, 4), blurPass,
                     [&](int32_t i) {
                         return Color{spread + float(i), 0.0f, threshold, intensity};
                     });

    material->SetTexture(EffectProperties::SecondTex(), bloom);
    Graphics::Blit(source, destination, material, kBloomPassComposite);
    RenderTexture::ReleaseTemporary(bloom);
}

// ---- BlurOptimizedEffect --------------------------------------------------------------------
void BlurOptimizedEffect::Ctor()
{
    CameraImageEffect::Ctor();
    downsample = 1;
    blurSize = 3.0f;
    blurIterations = 2;
    blurPassSet = 0;
    holdStillPicture = false;
    cameraClear = 0;
}

bool BlurOptimizedEffect::PrepareResources()
{
    CheckDeviceSupport(false);
    blurMaterial = MaterialForShader(blurShader.Get(), blurMaterial.Get());
    if (!supported)
        WarnDisabled();
    return supported;
}

void BlurOptimizedEffect::OnDisable()
{
    DestroyNow(blurMaterial);
    ReleaseHeldPicture();
}

void BlurOptimizedEffect::ReleaseHeldPicture()
{
    OnPostRender();
    showsHeldPicture = false;
    shownInstead = nullptr;
    if (heldPicture)
        VeltoEngine::EngineObject::DestroyImmediate(heldPicture.Get(), false);
    heldPicture = nullptr;
}

namespace
{
// What the camera shows of an unchanged scene: its matrices and its pixels.
uint64_t ViewOf(VeltoEngine::Camera& camera)
{
    struct
    {
        VeltoEngine::Matrix4x4 view, projection;
        VeltoEngine::Rect pixels;
    } view = {camera.get_worldToCameraMatrix(), camera.get_projectionMatrix(), camera.get_pixelRect()};
    return MurmurHash64A(&view, sizeof(view), 0x6b1u);
}
} // namespace

void BlurOptimizedEffect::OnPreCull()
{
    // A frame culled and not drawn left the camera held: it comes back first.
    OnPostRender();
    showsHeldPicture = false;
    VeltoEngine::Camera* camera = holdStillPicture ? GetComponent<VeltoEngine::Camera>() : nullptr;
    if (camera == nullptr)
        return;
    const uint64_t view = ViewOf(*camera);
    if (heldPicture && view != heldView)
        ReleaseHeldPicture();
    heldView = view;
    if (!heldPicture)
        return;
    // The kept picture stands for the scene: the camera neither clears nor
    // draws any of its layers this frame.
    showsHeldPicture = true;
    cameraLayers = camera->get_cullingMask();
    cameraClear = int32_t(camera->get_clearFlags());
    camera->set_cullingMask(0);
    camera->set_clearFlags(VeltoEngine::CameraClearFlags::Nothing);
}

bool BlurOptimizedEffect::WillShowHeldPicture()
{
    VeltoEngine::Camera* camera = holdStillPicture ? GetComponent<VeltoEngine::Camera>() : nullptr;
    return camera != nullptr && heldPicture && get_enabled() && ViewOf(*camera) == heldView;
}

void BlurOptimizedEffect::OnPostRender()
{
    // The layers come back before anything else reads them (the pointer's
    // ray casts go by them).
    if (cameraClear == 0)
        return;
    if (VeltoEngine::Camera* camera = GetComponent<VeltoEngine::Camera>())
    {
        camera->set_cullingMask(cameraLayers);
        camera->set_clearFlags(VeltoEngine::CameraClearFlags(cameraClear));
    }
    cameraClear = 0;
}

RenderTexture* BlurOptimizedEffect::Blur(RenderTexture* source)
{
    // The shift is taken modulo 32, as the managed shift operators do.
    const int32_t shift = downsample & 31;
    const float widthScale = std::ldexp(1.0f, -shift);
    const float spread = blurSize * widthScale;
    Material* material = blurMaterial.Get();
    material->SetColor(EffectProperties::Params(), Color{spread, -spread, 0.0f, 0.0f});
    source->set_filterMode(FilterMode::Bilinear);

    RenderTexture* blurred = BilinearTemporary(ShiftedSize(source->get_width(), shift),
                                               ShiftedSize(source->get_height(), shift), source->get_format());
    Graphics::Blit(source, blurred, material, kBlurPassDownsample);
    const int32_t blurPass = blurPassSet == 0 ? kBlurPassBinomialBlur : kBlurPassGaussianBlur;
    ++blursComputed;
    // A stored count beyond the field's range (1 to 4) would hold the frame.
    return PingPong(material, blurred, std::clamp(blurIterations, 1, 4), blurPass,
                    [&](int32_t i) {
                        return Color{spread + float(i), -spread - float(i), 0.0f, 0.0f};
                    });
}

void BlurOptimizedEffect::KeepPicture(RenderTexture* source, RenderTexture* blurred)
{
    // At the source's size, scaled up as the frame's own copy scales it: the
    // kept picture then goes out texel for texel, by the cheapest sampling.
    heldPicture = VeltoEngine::New<RenderTexture>(source->get_width(), source->get_height(), 0, source->get_format());
    heldPicture->set_hideFlags(VeltoEngine::HideFlags::HideAndDontSave);
    Graphics::Blit(blurred, heldPicture.Get());
    heldPicture->set_filterMode(FilterMode::Point);
}

void BlurOptimizedEffect::ShowHeldPicture(RenderTexture* destination)
{
    RenderTexture* shown = shownInstead ? shownInstead.Get() : heldPicture.Get();
    // The device's copy where it has one (no pixel is shaded), else a draw.
    if (!Graphics::CopyTexels(shown, destination))
        Graphics::Blit(shown, destination);
}

void BlurOptimizedEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    const bool held = showsHeldPicture && heldPicture;
    if (!PrepareOrCopy(source, destination))
        return;
    if (held)
    {
        ShowHeldPicture(destination);
        return;
    }
    RenderTexture* blurred = Blur(source);
    if (holdStillPicture)
    {
        KeepPicture(source, blurred);
        ShowHeldPicture(destination);
    }
    else
    {
        Graphics::Blit(blurred, destination);
    }
    RenderTexture::ReleaseTemporary(blurred);
}

// ---- BlurEffect -----------------------------------------------------------------------------
Ref<Material> BlurEffect::sharedMaterial;

namespace
{
// The four taps of every multi-tap blit, filled in place: no array per frame.
ambrel::ArrayOf<Vector2>* FourTaps(float offset)
{
    static ambrel::ArrayOf<Vector2>* const taps =
        static_cast<ambrel::ArrayOf<Vector2>*>(ambrel::NewArray(ambrel::ClassOf<Vector2>(), 4));
    const float o = offset;
    (*taps)[0] = Vector2{-o, -o};
    (*taps)[1] = Vector2{-o, o};
    (*taps)[2] = Vector2{o, o};
    (*taps)[3] = Vector2{o, -o};
    return taps;
}
} // namespace

void BlurEffect::Ctor()
{
    iterations = 3;
    blurSpread = 0.6f;
}

Material* BlurEffect::get_sharedMaterial()
{
    if (sharedMaterial == nullptr && blurShader)
    {
        sharedMaterial = VeltoEngine::New<Material, &Material::CtorWithShader>(blurShader.Get());
        if (sharedMaterial)
            sharedMaterial->set_hideFlags(VeltoEngine::HideFlags::DontSave);
    }
    return sharedMaterial.Get();
}

bool BlurEffect::CanRun()
{
    const char* reason = nullptr;
    if (!VeltoEngine::SystemInfo::get_supportsImageEffects())
        reason = "Image effects are not supported on this device: disabled ";
    else if (!blurShader)
        reason = "Missing shader in ";
    else if (get_sharedMaterial() == nullptr || !sharedMaterial->get_shader() ||
             !sharedMaterial->get_shader()->get_isSupported())
        reason = "The blur shader is not supported on this platform: disabled ";
    if (reason == nullptr)
        return true;
    // Off at once: the engine sends nothing more, so this is told once.
    VeltoEngine::Debug::Log(ambrel::Concat(reason, VeltoEngine::ObjectToString::Call(this)), this);
    set_enabled(false);
    return false;
}

void BlurEffect::Start()
{
    CanRun();
}

void BlurEffect::OnDisable()
{
    DestroyNow(sharedMaterial);
}

void BlurEffect::DownsampleFourTap(RenderTexture* source, RenderTexture* destination)
{
    Graphics::BlitMultiTap(source, destination, get_sharedMaterial(), FourTaps(1.0f));
}

void BlurEffect::ConeFourTap(RenderTexture* source, RenderTexture* destination, int32_t iteration)
{
    Graphics::BlitMultiTap(source, destination, get_sharedMaterial(), FourTaps(0.5f + float(iteration) * blurSpread));
}

void BlurEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    // The shader can go (or another instance's disabling take the material)
    // after Start: pass the image through rather than meet a null.
    if (get_sharedMaterial() == nullptr && !CanRun())
    {
        Graphics::Blit(source, destination);
        return;
    }
    const int32_t width = AtLeastOne(source->get_width() / 4), height = AtLeastOne(source->get_height() / 4);
    RenderTexture* current = RenderTexture::GetTemporary(width, height, 0);
    DownsampleFourTap(source, current);
    for (int32_t i = 0; i < iterations; ++i)
    {
        RenderTexture* next = RenderTexture::GetTemporary(width, height, 0);
        ConeFourTap(current, next, i);
        RenderTexture::ReleaseTemporary(current);
        current = next;
    }
    Graphics::Blit(current, destination);
    RenderTexture::ReleaseTemporary(current);
}
} // namespace ImageEffects

AMBREL_CLASSES(FastBlurEffects)
{
    using namespace ambrel;
    using namespace ImageEffects;
    // Attributes carry no arguments here: the menu paths and the inspector
    // ranges stand beside them.
    DefineClass<BloomOptimizedEffect>(kGameSupportAssembly, kImageEffectsNamespace, "BloomOptimizedEffect")
        .Parent(kImageEffectsNamespace, "CameraImageEffect")
        .Attribute("VeltoEngine", "ExecuteInEditMode")
        .Attribute("VeltoEngine", "RequireComponent")
        .Attribute("VeltoEngine", "AddComponentMenu") // "Image Effects/Bloom and Glow/Bloom (Optimized)"
        .Field("threshold", &BloomOptimizedEffect::threshold)
        .FieldAttribute("VeltoEngine", "RangeAttribute") // 0 to 1.5
        .Field("intensity", &BloomOptimizedEffect::intensity)
        .FieldAttribute("VeltoEngine", "RangeAttribute") // 0 to 2.5
        .Field("blurSize", &BloomOptimizedEffect::blurSize)
        .FieldAttribute("VeltoEngine", "RangeAttribute") // 0.25 to 5.5
        .Field("resolutionMode", &BloomOptimizedEffect::resolutionMode)
        .Field("blurIterations", &BloomOptimizedEffect::blurIterations)
        .FieldAttribute("VeltoEngine", "RangeAttribute") // 1 to 4
        .Field("blurPassSet", &BloomOptimizedEffect::blurPassSet)
        .Field("bloomShader", &BloomOptimizedEffect::bloomShader)
        .Field("bloomMaterial", &BloomOptimizedEffect::bloomMaterial, kFieldPrivate | kFieldNotSerialized)
        .Method<&BloomOptimizedEffect::Ctor>(".ctor")
        .Method<&BloomOptimizedEffect::PrepareResources>("PrepareResources", kMethodPublic | kMethodVirtual);

    DefineClass<BlurOptimizedEffect>(kGameSupportAssembly, kImageEffectsNamespace, "BlurOptimizedEffect")
        .Parent(kImageEffectsNamespace, "CameraImageEffect")
        .Attribute("VeltoEngine", "ExecuteInEditMode")
        .Attribute("VeltoEngine", "RequireComponent")
        .Attribute("VeltoEngine", "AddComponentMenu") // "Image Effects/Blur/Blur (Optimized)"
        .Field("downsample", &BlurOptimizedEffect::downsample)
        .FieldAttribute("VeltoEngine", "RangeAttribute") // 0 to 2
        .Field("blurSize", &BlurOptimizedEffect::blurSize)
        .FieldAttribute("VeltoEngine", "RangeAttribute") // 0 to 10
        .Field("blurIterations", &BlurOptimizedEffect::blurIterations)
        .FieldAttribute("VeltoEngine", "RangeAttribute") // 1 to 4
        .Field("blurPassSet", &BlurOptimizedEffect::blurPassSet)
        .Field("holdStillPicture", &BlurOptimizedEffect::holdStillPicture)
        .Field("blurShader", &BlurOptimizedEffect::blurShader)
        .Field("blurMaterial", &BlurOptimizedEffect::blurMaterial, kFieldPrivate | kFieldNotSerialized)
        .Field("heldPicture", &BlurOptimizedEffect::heldPicture, kFieldPrivate | kFieldNotSerialized)
        .Field("shownInstead", &BlurOptimizedEffect::shownInstead, kFieldPrivate | kFieldNotSerialized)
        .Field("heldView", &BlurOptimizedEffect::heldView, kFieldPrivate | kFieldNotSerialized)
        .Field("cameraLayers", &BlurOptimizedEffect::cameraLayers, kFieldPrivate | kFieldNotSerialized)
        .Field("cameraClear", &BlurOptimizedEffect::cameraClear, kFieldPrivate | kFieldNotSerialized)
        .Field("showsHeldPicture", &BlurOptimizedEffect::showsHeldPicture, kFieldPrivate | kFieldNotSerialized)
        .Field("blursComputed", &BlurOptimizedEffect::blursComputed, kFieldPublic | kFieldNotSerialized)
        .Method<&BlurOptimizedEffect::Ctor>(".ctor")
        .Method<&BlurOptimizedEffect::ReleaseHeldPicture>("ReleaseHeldPicture")
        .Method<&BlurOptimizedEffect::PrepareResources>("PrepareResources", kMethodPublic | kMethodVirtual);

    DefineClass<BlurEffect>(kGameSupportAssembly, kImageEffectsNamespace, "BlurEffect")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Attribute("VeltoEngine", "ExecuteInEditMode")
        .Attribute("VeltoEngine", "AddComponentMenu") // "Image Effects/Blur/Blur"
        .Field("iterations", &BlurEffect::iterations)
        .FieldAttribute("VeltoEngine", "RangeAttribute") // 0 to 10
        .Field("blurSpread", &BlurEffect::blurSpread)
        .FieldAttribute("VeltoEngine", "RangeAttribute") // 0 to 1
        .Field("blurShader", &BlurEffect::blurShader)
        .StaticField("sharedMaterial", &BlurEffect::sharedMaterial, kFieldPrivate | kFieldStatic)
        .Method<&BlurEffect::Ctor>(".ctor")
        .Method<&BlurEffect::get_sharedMaterial>("get_sharedMaterial", kMethodFamily)
        .Method<&BlurEffect::DownsampleFourTap>("DownsampleFourTap")
        .Method<&BlurEffect::ConeFourTap>("ConeFourTap");
}
