/*
 * Blurs the image by its distance from a focal depth. OnRenderImage clamps the settings, works out
 * focusDepth01, passes the curve to dofMaterial and then chooses the focus view, a bokeh path or
 * the disc blur. Each of them has WriteBlurRadius put the circle of confusion into the source's
 * alpha before the passes that depend on it. blurWidth is working state shared by the methods and
 * set afresh for each frame. The bokeh paths also need the buffers from CreateBuffers: one pass
 * appends points, and an indirect draw turns them into sprites. The source texture is overwritten
 * along the way.
 */
#include "managed/game-support/image-effects/DepthOfField.h"

#include "Platform/ambrel/Strings.h"
#include "core/log/Assert.h"
#include "managed/engine-api/Meshes.h"
#include "managed/game-support/GameSupportRegistration.h"
#include "managed/game-support/image-effects/EffectProperties.h"

#include <algorithm>

namespace ImageEffects
{
using VeltoEngine::Color;
using VeltoEngine::ComputeBuffer;
using VeltoEngine::ComputeBufferType;
using VeltoEngine::FilterMode;
using VeltoEngine::Graphics;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
constexpr int32_t kDepthBit = 1;

// The passes of the depth-of-field shader.
enum DepthOfFieldPass : int32_t
{
    // The values are passed to Blit as pass indices, so they must match the order of the passes in
    // the shader.
    kPassWriteCircle = 0,         // the circle of confusion into alpha
    kPassSmallBlur = 2,           // along the blur offsets
    kPassAddForegroundCircle = 3, // a blurred foreground circle into alpha
    kPassForegroundCircle = 4,    // keeps only the foreground's circle
    kPassCircleBlur = 5,          // along the offsets, by each pixel's circle
    kPassHalveLargestCircle = 6,  // halves, keeping the largest circle
    kPassBlendLowForeground = 9,  // the blurred low image, with the foreground's circles
    kPassDiscBlur8 = 11,          // gathers over a disc of 8 taps
    kPassBlendLow = 12,           // the blurred low image over the sharp one
    kPassWriteDilatedCircle = 13, // the circle dilated by the foreground's
    kPassHalveAverage = 15,       // halves by averaging
    kPassShowFocus = 16,
    kPassDiscBlur16 = 17,          // gathers over a disc of 16 taps
    kPassBlendLowSmooth = 18,      // as kPassBlendLow, with a smoother upsampling
    kPassBackgroundSmallBlur = 19, // the same blur, for the background's halves
    kPassCopy = 20,
    kPassCircleBlurOpaque = 21, // as kPassCircleBlur, leaving alpha at 1
};

// The passes of the bokeh shader.
enum BokehPass : int32_t
{
    // This pass runs through Blit; the two sprite passes are set by DrawBokehPoints ahead of an
    // indirect draw.
    kBokehPassAppendPoints = 0, // copies, appending the bright pixels as points
    kBokehPassSpritesHalf = 1,  // one sprite per point at half resolution
    kBokehPassSpritesFull = 2,  // the same at full resolution
};

// Takes over the format of the given texture, because the circle of confusion travels in alpha and
// has to be stored alike at each step. The 0 asks for no depth buffer.
RenderTexture* TemporaryLike(RenderTexture* like, int32_t width, int32_t height)
{
    VELTO_ASSERT(like != nullptr);
    return RenderTexture::GetTemporary(width, height, 0, like->get_format());
}

// Rounds down: 1921 x 1080 gives 960 x 540. Applied to a half-size texture it gives a quarter.
RenderTexture* HalfOf(RenderTexture* like)
{
    return TemporaryLike(like, like->get_width() >> 1, like->get_height() >> 1);
}

// Accepts null and clears the caller's pointer, which suits a texture that exists only in some
// configurations, such as the foreground mask at half resolution.
void Release(RenderTexture*& texture)
{
    if (texture != nullptr)
        RenderTexture::ReleaseTemporary(texture);
    texture = nullptr;
}

void SetOffsets(Material* m, float x, float y, float z, float w)
{
    VELTO_ASSERT(m != nullptr);
    // The blur passes share this one property, so it has to be set again before each blit that
    // goes in another direction.
    m->SetColor(EffectProperties::BlurOffsets(), Color{x, y, z, w});
}

// The foreground's blur spread over what lies behind it: a small blur down and
// across between mask and scratch (the spread s texels each way), then the
// foreground circle pass lays the spread mask over into.
void SpreadForeground(Material* m, float s, RenderTexture* mask, RenderTexture* scratch, RenderTexture* into)
{
    // Down into scratch first, then across back into mask, so the finished result is in mask and
    // the former content of scratch is lost.
    SetOffsets(m, 0.0f, s, 0.0f, s);
    Graphics::Blit(mask, scratch, m, kPassSmallBlur);
    SetOffsets(m, s, 0.0f, 0.0f, s);
    Graphics::Blit(scratch, mask, m, kPassSmallBlur);
    Graphics::Blit(mask, into, m, kPassAddForegroundCircle);
}
} // namespace

// Made on first use in DrawBokehPoints and then shared by all instances, so no string is allocated
// per frame.
ambrel::String* DepthOfFieldEffect::pointBufferName = nullptr;

void DepthOfFieldEffect::Ctor()
{
    CameraImageEffect::Ctor();
    showFocus = false;
    focusDistance = 10.0f;
    focusRange = 0.05f;
    aperture = 0.5f;
    maxBlurRadius = 2.0f;
    fullResolution = false;
    // Value 1 selects bokeh sprites; any other value takes the disc blur.
    blurMethod = 0;
    // Values 1 and 2 use the 16-tap disc and others the 8-tap one; 2 also picks the smoother
    // upsampling at half resolution.
    blurQuality = 2;
    foregroundBlur = false;
    foregroundSpread = 1.0f;
    bokehThreshold = 0.5f;
    bokehSpawnHeuristic = 0.0875f;
    bokehScale = 1.2f;
    bokehIntensity = 2.5f;
    // This and blurWidth are working values that OnRenderImage sets before the drawing code reads
    // them.
    focusDepth01 = 10.0f;
    blurWidth = 1.0f;
}

void DepthOfFieldEffect::OnEnable()
{
    camera = GetComponent<VeltoEngine::Camera>();
    // The bit is added to the mode already set, so depth textures requested by other components
    // stay on.
    camera->set_depthTextureMode(static_cast<VeltoEngine::DepthTextureMode>(
        static_cast<int32_t>(camera->get_depthTextureMode()) | kDepthBit));
}

void DepthOfFieldEffect::OnDisable()
{
    // Compute buffers hold device memory, which has to be released explicitly.
    ReleaseBuffers();
    if (dofMaterial)
        VeltoEngine::EngineObject::DestroyImmediate(dofMaterial.Get(), false);
    if (bokehMaterial)
        VeltoEngine::EngineObject::DestroyImmediate(bokehMaterial.Get(), false);
    // With the references cleared, the next PrepareResources starts from empty fields.
    dofMaterial = nullptr;
    bokehMaterial = nullptr;
}

bool DepthOfFieldEffect::PrepareResources()
{
    CheckDeviceSupport(true);
    dofMaterial = MaterialForShader(dofShader, dofMaterial);
    // The bokeh resources are made only when the device has compute support and the method asks
    // for them. Otherwise the fields stay as they are, and OnRenderImage falls back to the disc
    // blur if one of them is empty.
    if (computeSupported && blurMethod == 1)
    {
        bokehMaterial = MaterialForShader(bokehShader, bokehMaterial);
        CreateBuffers();
    }
    if (!supported)
        WarnDisabled();
    return supported;
}

void DepthOfFieldEffect::CreateBuffers()
{
    // Each buffer is made only when it is absent, so repeated calls from PrepareResources allocate
    // nothing new.
    if (!drawArgsBuffer)
    {
        // One element of 16 bytes holds the four 32-bit arguments of an indirect draw.
        drawArgsBuffer = VeltoEngine::New<ComputeBuffer, &ComputeBuffer::CtorWithType>(
            1, 16, ComputeBufferType::DrawIndirect);
        // Vertex count (the append count, copied in each frame), one instance.
        auto* args = static_cast<ambrel::ArrayOf<int32_t>*>(ambrel::NewArray(ambrel::ClassOf<int32_t>(), 4));
        (*args)[1] = 1;
        // The arguments start as 0, 1, 0, 0, so nothing would be drawn before CopyCount has
        // written a count into the first one.
        drawArgsBuffer->SetData(args);
    }
    // The append type gives the buffer the hidden counter that CopyCount reads.
    if (!pointBuffer)
        pointBuffer = VeltoEngine::New<ComputeBuffer, &ComputeBuffer::CtorWithType>(kPointCount, kPointStride,
                                                                                   ComputeBufferType::Append);
}

void DepthOfFieldEffect::ReleaseBuffers()
{
    if (drawArgsBuffer)
        drawArgsBuffer->Release();
    if (pointBuffer)
        pointBuffer->Release();
    // Empty fields make CreateBuffers build new buffers and keep OnRenderImage off the bokeh paths
    // until then.
    drawArgsBuffer = nullptr;
    pointBuffer = nullptr;
}

// Turns a world distance into a share of the clip range. It steps forward from the camera, reads
// the view depth of that point and divides by far minus near. With near 0.3, far 1000.3 and
// distance 10 the point lies 9.7 ahead, and the result is 9.7 / 1000 = 0.0097. The camera must
// have been cached by OnEnable.
float DepthOfFieldEffect::FocalDepth01(float distance)
{
    Transform* t = camera->get_transform();
    const float near = camera->get_nearClipPlane();
    const Vector3 point = Vector3::op_Addition(t->get_position(),
                                               Vector3::op_Multiply(t->get_forward(), distance - near));
    return camera->WorldToViewportPoint(point).z / (camera->get_farClipPlane() - near);
}

// Writes the circle of confusion into the target's own alpha. With foreground blur on and dilation
// asked for, it first isolates the foreground's circles at half size and blurs them down and
// across, so that they reach past the edges of near objects. Otherwise one pass is enough.
void DepthOfFieldEffect::WriteBlurRadius(RenderTexture* target, bool dilateForeground)
{
    Material* m = dofMaterial;
    // The material may still refer to a temporary from an earlier draw that has since been
    // released, so the reference is dropped before a pass can read it.
    m->SetTexture(EffectProperties::FgOverlap(), nullptr);
    if (!(foregroundBlur && dilateForeground))
    {
        // The target is drawn onto itself without a clear, so its present content is needed; this
        // marks that as intended.
        target->MarkRestoreExpected();
        Graphics::Blit(target, target, m, kPassWriteCircle);
        return;
    }
    const int32_t w = target->get_width() / 2, h = target->get_height() / 2;
    RenderTexture* t2 = TemporaryLike(target, w, h);
    Graphics::Blit(target, t2, m, kPassForegroundCircle);
    const float s = blurWidth * foregroundSpread;
    SetOffsets(m, 0.0f, s, 0.0f, s);
    RenderTexture* t1 = TemporaryLike(target, w, h);
    Graphics::Blit(t2, t1, m, kPassSmallBlur);
    RenderTexture::ReleaseTemporary(t2);
    SetOffsets(m, s, 0.0f, 0.0f, s);
    // The half-size texture is fetched again for the second direction, after its first use ended
    // with the release above.
    t2 = TemporaryLike(target, w, h);
    Graphics::Blit(t1, t2, m, kPassSmallBlur);
    RenderTexture::ReleaseTemporary(t1);
    m->SetTexture(EffectProperties::FgOverlap(), t2);
    target->MarkRestoreExpected();
    Graphics::Blit(target, target, m, kPassWriteDilatedCircle);
    // The dilating pass reads this mask, so it is released only after that blit.
    RenderTexture::ReleaseTemporary(t2);
}

void DepthOfFieldEffect::SetBokehMaterial(RenderTexture* blurred, RenderTexture* foregroundMask)
{
    Material* b = bokehMaterial;
    b->SetTexture(EffectProperties::BlurredColor(), blurred);
    b->SetFloat(EffectProperties::SpawnHeuristic(), bokehSpawnHeuristic);
    // The threshold is held between 0.005 and 4 for the shader while the field keeps its own
    // value. blurWidth is passed too, so it must be final before this call.
    b->SetColor(EffectProperties::BokehParams(),
                Color{bokehScale, bokehIntensity, std::clamp(bokehThreshold, 0.005f, 4.0f), blurWidth});
    // Null whenever foreground blur is off, even if a texture is passed: at full resolution that
    // texture then holds only an intermediate blur result.
    b->SetTexture(EffectProperties::FgCocMask(), foregroundBlur ? foregroundMask : nullptr);
}

// Splats the bokeh texture once per appended point: the count goes from the
// append counter into the indirect arguments on the device.
void DepthOfFieldEffect::DrawBokehPoints(RenderTexture* target, int32_t pass)
{
    // The procedural draw takes no destination, so the target is set here. It is not cleared, and
    // the sprites go over the image already in it.
    Graphics::SetRenderTarget(target);
    // Offset 0 is the vertex count: after 300 appended points the arguments read 300, 1, 0, 0. The
    // count never has to come back to the processor.
    ComputeBuffer::CopyCount(pointBuffer, drawArgsBuffer, 0);
    Material* b = bokehMaterial;
    if (pointBufferName == nullptr)
        pointBufferName = ambrel::NewString("_PointBuffer");
    b->SetBuffer(pointBufferName, pointBuffer);
    b->set_mainTexture(bokehTexture);
    b->SetColor(EffectProperties::BokehScreenParams(),
                Color{1.0f / static_cast<float>(target->get_width()), 1.0f / static_cast<float>(target->get_height()),
                      blurWidth, 0.0f});
    // The draw below uses whichever pass is active, so the pass is set last, after all the
    // properties.
    b->SetPass(pass);
    Graphics::DrawProceduralIndirect(VeltoEngine::MeshTopology::Points, drawArgsBuffer, 0);
}

void DepthOfFieldEffect::BokehFullResolution(RenderTexture* source, RenderTexture* destination)
{
    Material* m = dofMaterial;
    const int32_t w = source->get_width(), h = source->get_height();
    blurWidth = std::max(blurWidth, 0.1f);
    const float s = blurWidth * foregroundSpread;
    RenderTexture* f1 = TemporaryLike(source, w, h);
    RenderTexture* f2 = TemporaryLike(source, w, h);
    // No dilation here, because SpreadForeground handles the foreground later in this method.
    WriteBlurRadius(source, false);
    RenderTexture* b1 = HalfOf(source);
    RenderTexture* b2 = HalfOf(source);
    // b1 becomes the blurred half-size image that SetBokehMaterial binds; b2 is only the step
    // between the two directions.
    Graphics::Blit(source, b1, m, kPassHalveAverage);
    SetOffsets(m, 0.0f, 1.5f, 0.0f, 1.5f);
    Graphics::Blit(b1, b2, m, kPassBackgroundSmallBlur);
    SetOffsets(m, 1.5f, 0.0f, 0.0f, 1.5f);
    Graphics::Blit(b2, b1, m, kPassBackgroundSmallBlur);
    if (foregroundBlur)
        Graphics::Blit(source, b2, m, kPassForegroundCircle);
    SetBokehMaterial(b1, b2);
    // Slot 0 belongs to the colour target of the blit, so the point buffer is bound to slot 1.
    Graphics::SetRandomWriteTarget(1, pointBuffer);
    Graphics::Blit(source, f1, bokehMaterial, kBokehPassAppendPoints);
    // Unbound before DrawBokehPoints reads the same buffer, since a buffer cannot be written and
    // read as shader input at once.
    Graphics::ClearRandomWriteTargets();
    if (foregroundBlur)
    {
        // The append pass was the last reader of b1, so it can serve as scratch.
        SpreadForeground(m, s, b2, b1, f1);
    }
    Graphics::Blit(f1, f2, m, kPassCopy);
    SetOffsets(m, blurWidth, 0.0f, 0.0f, blurWidth);
    // The source serves as the target between the two directions; its own image is no longer
    // needed, since the append pass copied it to f1.
    Graphics::Blit(f1, source, m, kPassCircleBlur);
    SetOffsets(m, 0.0f, blurWidth, 0.0f, blurWidth);
    Graphics::Blit(source, f2, m, kPassCircleBlurOpaque);
    // Drawn after both blurs, so the sprites themselves are not smeared.
    DrawBokehPoints(f2, kBokehPassSpritesFull);
    Graphics::Blit(f2, destination);
    for (RenderTexture* t : {f1, f2, b1, b2})
        RenderTexture::ReleaseTemporary(t);
}

void DepthOfFieldEffect::BokehHalfResolution(RenderTexture* source, RenderTexture* destination)
{
    Material* m = dofMaterial;
    RenderTexture* l1 = HalfOf(source);
    RenderTexture* l2 = HalfOf(source);
    const float s = blurWidth * foregroundSpread;
    WriteBlurRadius(source, false);
    source->set_filterMode(FilterMode::Bilinear);
    Graphics::Blit(source, l1, m, kPassHalveLargestCircle);
    // Half of a half: a source 1920 wide gives 960 for l1 and 480 for b1.
    RenderTexture* b1 = HalfOf(l1);
    RenderTexture* b2 = HalfOf(l1);
    Graphics::Blit(l1, b1, m, kPassHalveAverage);
    SetOffsets(m, 0.0f, 1.5f, 0.0f, 1.5f);
    Graphics::Blit(b1, b2, m, kPassBackgroundSmallBlur);
    SetOffsets(m, 1.5f, 0.0f, 0.0f, 1.5f);
    Graphics::Blit(b2, b1, m, kPassBackgroundSmallBlur);
    // Stays null without foreground blur; SetBokehMaterial, the overlap texture and Release below
    // all take it in that state.
    RenderTexture* l3 = nullptr;
    if (foregroundBlur)
    {
        l3 = HalfOf(source);
        Graphics::Blit(source, l3, m, kPassForegroundCircle);
    }
    SetBokehMaterial(b1, l3);
    Graphics::SetRandomWriteTarget(1, pointBuffer);
    Graphics::Blit(l1, l2, bokehMaterial, kBokehPassAppendPoints);
    Graphics::ClearRandomWriteTargets();
    RenderTexture::ReleaseTemporary(b1);
    RenderTexture::ReleaseTemporary(b2);
    if (foregroundBlur)
    {
        // The append pass has copied l1 into l2, so l1 is free to be scratch and the spread mask
        // goes over l2.
        SpreadForeground(m, s, l3, l1, l2);
    }
    SetOffsets(m, blurWidth, 0.0f, 0.0f, blurWidth);
    Graphics::Blit(l2, l1, m, kPassCircleBlur);
    SetOffsets(m, 0.0f, blurWidth, 0.0f, blurWidth);
    // The second direction ends in l2, which the sprites are then drawn on and the final blend
    // reads.
    Graphics::Blit(l1, l2, m, kPassCircleBlur);
    DrawBokehPoints(l2, kBokehPassSpritesHalf);
    m->SetTexture(EffectProperties::LowRez(), l2);
    m->SetTexture(EffectProperties::FgOverlap(), l3);
    // Converts the width from low-resolution texels to those of the source: 1920 over 960 with
    // blurWidth 2 gives 4.
    const float k = static_cast<float>(source->get_width()) / static_cast<float>(l2->get_width()) * blurWidth;
    SetOffsets(m, k, k, k, k);
    Graphics::Blit(source, destination, m, kPassBlendLowForeground);
    // The blend above still reads the mask, so it is released only now.
    Release(l3);
    RenderTexture::ReleaseTemporary(l1);
    RenderTexture::ReleaseTemporary(l2);
}

void DepthOfFieldEffect::DiscBlur(RenderTexture* source, RenderTexture* destination)
{
    Material* m = dofMaterial;
    source->set_filterMode(FilterMode::Bilinear);
    if (fullResolution)
        blurWidth *= 2.0f;
    WriteBlurRadius(source, true);
    RenderTexture* l1 = HalfOf(source);
    RenderTexture* l2 = HalfOf(source);
    // Qualities 1 and 2 gather 16 taps, any other value 8.
    const int32_t blurPass = blurQuality == 1 || blurQuality == 2 ? kPassDiscBlur16 : kPassDiscBlur8;
    if (fullResolution)
    {
        SetOffsets(m, 0.0f, blurWidth, 0.025f, blurWidth);
        Graphics::Blit(source, destination, m, blurPass);
    }
    else
    {
        SetOffsets(m, 0.0f, blurWidth, 0.1f, blurWidth);
        Graphics::Blit(source, l1, m, kPassHalveLargestCircle);
        Graphics::Blit(l1, l2, m, blurPass);
        m->SetTexture(EffectProperties::LowRez(), l2);
        // WriteBlurRadius may have left its mask bound here although that temporary is already
        // released, so the blend is given none.
        m->SetTexture(EffectProperties::FgOverlap(), nullptr);
        const float k = static_cast<float>(source->get_width()) / static_cast<float>(l2->get_width()) * blurWidth;
        SetOffsets(m, k, k, k, k);
        Graphics::Blit(source, destination, m, blurQuality == 2 ? kPassBlendLowSmooth : kPassBlendLow);
    }
    RenderTexture::ReleaseTemporary(l1);
    RenderTexture::ReleaseTemporary(l2);
}

void DepthOfFieldEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!PrepareOrCopy(source, destination))
        return;
    // The division by 1 - aperture below needs a value under 1, so kMaxAperture has to stay under
    // 1. The clamped settings are written back to their fields.
    aperture = std::clamp(aperture, 0.0f, kMaxAperture);
    maxBlurRadius = std::max(maxBlurRadius, 0.1f);
    focusRange = std::clamp(focusRange, 0.0f, 2.0f);
    // Started afresh from the setting, because the drawing paths may change blurWidth during the
    // frame.
    blurWidth = std::max(maxBlurRadius, 0.0f);
    // A focusTarget takes precedence over focusDistance, and the depth follows it as it moves.
    focusDepth01 = focusTarget ? camera->WorldToViewportPoint(focusTarget->get_position()).z /
                                     camera->get_farClipPlane()
                               : FocalDepth01(focusDistance);
    // The third component grows ever faster with the aperture: 0 gives 0, 0.5 gives 1 / 0.5 - 1 =
    // 1, and 0.9 gives 9.
    dofMaterial->SetColor(EffectProperties::CurveParams(),
                          Color{1.0f, focusRange, 1.0f / (1.0f - aperture) - 1.0f, focusDepth01});
    if (showFocus)
    {
        // Dilated as in the disc blur, so the view shows the circles which that path would use.
        WriteBlurRadius(source, true);
        Graphics::Blit(source, destination, dofMaterial, kPassShowFocus);
    }
    else if (blurMethod == 1 && bokehMaterial && pointBuffer && drawArgsBuffer)
    {
        // Both bokeh paths use the material and the two buffers without testing them again; the
        // condition above has made sure they exist.
        if (fullResolution)
            BokehFullResolution(source, destination);
        else
            BokehHalfResolution(source, destination);
    }
    else
        DiscBlur(source, destination);
}
} // namespace ImageEffects

AMBREL_CLASSES(ImageEffectsDepthOfField)
{
    using namespace ambrel;
    using namespace ImageEffects;
    using Fx = DepthOfFieldEffect;
    // Materials, buffers, the camera and the working depth and width are registered as not
    // serialized, since they are made or computed again at run time; only settings and shader or
    // texture references are saved.
    DefineClass<Fx>(kGameSupportAssembly, kImageEffectsNamespace, "DepthOfFieldEffect")
        .Parent(kImageEffectsNamespace, "CameraImageEffect")
        .Attribute("VeltoEngine", "ExecuteInEditMode")
        .Attribute("VeltoEngine", "RequireComponent")
        .Attribute("VeltoEngine", "AddComponentMenu") // "Image Effects/Camera/Depth of Field (Lens Blur, Scatter, DX11)"
        .StaticField("pointBufferName", &Fx::pointBufferName, kFieldPrivate | kFieldStatic)
        .Field("showFocus", &Fx::showFocus)
        .Field("focusDistance", &Fx::focusDistance)
        .Field("focusRange", &Fx::focusRange)
        .Field("aperture", &Fx::aperture)
        .Field("focusTarget", &Fx::focusTarget)
        .Field("maxBlurRadius", &Fx::maxBlurRadius)
        .Field("fullResolution", &Fx::fullResolution)
        .Field("blurMethod", &Fx::blurMethod)
        .Field("blurQuality", &Fx::blurQuality)
        .Field("foregroundBlur", &Fx::foregroundBlur)
        .Field("foregroundSpread", &Fx::foregroundSpread)
        .Field("dofShader", &Fx::dofShader)
        .Field("dofMaterial", &Fx::dofMaterial, kFieldPrivate | kFieldNotSerialized)
        .Field("bokehShader", &Fx::bokehShader)
        .Field("bokehMaterial", &Fx::bokehMaterial, kFieldPrivate | kFieldNotSerialized)
        .Field("bokehThreshold", &Fx::bokehThreshold)
        .Field("bokehSpawnHeuristic", &Fx::bokehSpawnHeuristic)
        .Field("bokehTexture", &Fx::bokehTexture)
        .Field("bokehScale", &Fx::bokehScale)
        .Field("bokehIntensity", &Fx::bokehIntensity)
        .Field("focusDepth01", &Fx::focusDepth01, kFieldPrivate | kFieldNotSerialized)
        .Field("drawArgsBuffer", &Fx::drawArgsBuffer, kFieldPrivate | kFieldNotSerialized)
        .Field("pointBuffer", &Fx::pointBuffer, kFieldPrivate | kFieldNotSerialized)
        .Field("blurWidth", &Fx::blurWidth, kFieldPrivate | kFieldNotSerialized)
        .Field("camera", &Fx::camera, kFieldPrivate | kFieldNotSerialized)
        .Method<&Fx::Ctor>(".ctor")
        .Method<&Fx::PrepareResources>("PrepareResources", kMethodPublic | kMethodVirtual)
        .Method<&Fx::CreateBuffers>("CreateBuffers")
        .Method<&Fx::ReleaseBuffers>("ReleaseBuffers")
        .Method<&Fx::FocalDepth01>("FocalDepth01")
        .Method<&Fx::WriteBlurRadius>("WriteBlurRadius")
        .Method<&Fx::OnRenderImage>("OnRenderImage");
}
