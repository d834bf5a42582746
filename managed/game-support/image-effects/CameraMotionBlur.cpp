/*
 * Blurs the image along the motion between the last frame and this one. OnRenderImage works out
 * the current view-projection matrix, compares it with the remembered one and draws a velocity for
 * each pixel from its depth; Output then blurs the source with the chosen filter, the
 * reconstruction filters by way of the largest velocity per tile and neighbourhood. The
 * CameraMotion filter uses one direction for the whole frame instead. The previous frame's matrix
 * and pose are shared state: SetMatrices and DrawVelocities must read them before RememberFrame
 * replaces them.
 */
#include "managed/game-support/image-effects/CameraMotionBlur.h"

#include "Platform/ambrel/Strings.h"
#include "core/log/Assert.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Mathf.h"
#include "managed/game-support/GameSupportRegistration.h"
#include "managed/game-support/image-effects/EffectProperties.h"

#include <algorithm>

namespace ImageEffects
{
using VeltoEngine::Camera;
using VeltoEngine::Color;
using VeltoEngine::DepthTextureMode;
using VeltoEngine::FilterMode;
using VeltoEngine::GameObject;
using VeltoEngine::GL;
using VeltoEngine::Graphics;
using VeltoEngine::Matrix4x4;
using VeltoEngine::RenderTextureFormat;
using VeltoEngine::TextureWrapMode;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
constexpr int32_t kDepthBit = 1;
// Two half-float channels, where the device has them.
constexpr int32_t kVelocityFormat = 13;
// The exclusion camera draws over velocities that are already in the target; any clearing would
// wipe them out.
constexpr int32_t kCameraClearNothing = 4;

Matrix4x4 Mul(const Matrix4x4& a, const Matrix4x4& b)
{
    return Matrix4x4::op_Multiply(a, b);
}

// Velocities must not be mixed by filtering: halfway between +8 and -8 a bilinear read would give
// 0, no motion at all. Clamping keeps reads past one edge from fetching the opposite one.
void PointClamped(VeltoEngine::Texture* texture)
{
    VELTO_ASSERT(texture != nullptr);
    texture->set_filterMode(FilterMode::Point);
    texture->set_wrapMode(TextureWrapMode::Clamp);
}
} // namespace

float CameraMotionBlurEffect::MaxRadius = 10.0f;

namespace
{
// The passes of the motion blur shader.
enum MotionBlurPass : int32_t
{
    kMotionPassVelocity = 0, // each pixel's velocity from its depth
    kMotionPassShowVelocity = 1,
    kMotionPassTileMax = 2,         // the tiles' largest velocity
    kMotionPassNeighbourMax = 3,    // that of each tile's neighbourhood
    kMotionPassReconstruct = 4,     // along the neighbourhood's velocity
    kMotionPassLocalBlur = 5,       // along each pixel's own velocity
    kMotionPassCameraBlur = 6,      // along the camera's motion
    kMotionPassReconstructDisc = 7, // the reconstruction with disc weights
};

// The passes of the tiled filter's own shader.
enum MotionTilePass : int32_t
{
    kTilePassTileMax = 0,
    kTilePassNeighbourMax = 1,
    kTilePassReconstruct = 2,
};
} // namespace

void CameraMotionBlurEffect::Ctor()
{
    CameraImageEffect::Ctor();
    blurFilter = MotionBlurFilter::Reconstruction;
    previewMode = false;
    previewMotion = Vector3{1.0f, 1.0f, 1.0f};
    // At 0 the CameraMotion filter, outside preview, reacts to turning alone and ignores movement.
    translationScale = 0.0f;
    rotationScale = 1.0f;
    maxVelocity = 8.0f;
    minVelocity = 0.1f;
    velocityScale = 0.375f;
    depthSoftness = 0.005f;
    velocityDownsample = 1;
    excludeLayers = VeltoEngine::LayerMask{0};
    jitter = 0.05f;
    showVelocity = false;
    showVelocityScale = 1.0f;
    currentViewProjection = Matrix4x4::get_identity();
    previousViewProjection = Matrix4x4::get_identity();
    previousFrameCount = 0;
    wasActive = false;
    previousForward = Vector3{0.0f, 0.0f, 1.0f};
    previousUp = Vector3{0.0f, 1.0f, 0.0f};
    previousPosition = Vector3{0.0f, 0.0f, 0.0f};
}

// RememberFrame copies the matrix that ComputeViewProjection stores, so the two run in this order,
// and the latter needs camera to be found first.
void CameraMotionBlurEffect::Start()
{
    PrepareResources();
    if (!camera)
        camera = GetComponent<Camera>();
    wasActive = get_gameObject()->get_activeInHierarchy();
    ComputeViewProjection();
    RememberFrame();
    wasActive = false;
}

void CameraMotionBlurEffect::OnEnable()
{
    if (!camera)
        camera = GetComponent<Camera>();
    // The velocity pass works from depth, so the camera must produce a depth texture. The bit is
    // added to the mode, not put in its place, which keeps whatever else was asked for.
    camera->set_depthTextureMode(
        static_cast<DepthTextureMode>(static_cast<int32_t>(camera->get_depthTextureMode()) | kDepthBit));
}

// Destroys both materials and the exclusion camera's object at once. The references are cleared
// too, so that ExcludeCamera finds or makes its object afresh when the effect runs again.
void CameraMotionBlurEffect::OnDisable()
{
    if (motionBlurMaterial)
        VeltoEngine::EngineObject::DestroyImmediate(motionBlurMaterial.Get(), false);
    if (computeMotionBlurMaterial)
        VeltoEngine::EngineObject::DestroyImmediate(computeMotionBlurMaterial.Get(), false);
    if (excludeCameraObject)
        VeltoEngine::EngineObject::DestroyImmediate(excludeCameraObject.Get(), false);
    motionBlurMaterial = nullptr;
    computeMotionBlurMaterial = nullptr;
    excludeCameraObject = nullptr;
    // The first frame after a pause remembers before it measures: what moved
    // meanwhile does not blur.
    wasActive = false;
}

// The compute material is asked for only while its filter is chosen and the device supports it.
// Where it stays null, OnRenderImage falls back to the plain reconstruction passes.
bool CameraMotionBlurEffect::PrepareResources()
{
    CheckDeviceSupport(true, true);
    motionBlurMaterial = MaterialForShader(motionBlurShader, motionBlurMaterial);
    if (computeSupported && blurFilter == MotionBlurFilter::ReconstructionCompute)
        computeMotionBlurMaterial = MaterialForShader(computeMotionBlurShader, computeMotionBlurMaterial);
    if (!supported)
        WarnDisabled();
    return supported;
}

// The projection is converted to the device's conventions for drawing into a texture. SetMatrices
// converts its preview matrix the same way; a mismatch would show up as motion.
void CameraMotionBlurEffect::ComputeViewProjection()
{
    Matrix4x4 projection = camera->get_projectionMatrix();
    Matrix4x4 view = camera->get_worldToCameraMatrix();
    currentViewProjection = Mul(GL::GetGPUProjectionMatrix(projection, true), view);
}

// Turns this frame into the previous one. In a normal frame it may run only after the velocities
// are drawn: earlier, previous and current would be equal and nothing would blur.
void CameraMotionBlurEffect::RememberFrame()
{
    previousViewProjection = currentViewProjection;
    Transform* transform = get_transform();
    previousForward = transform->get_forward();
    previousUp = transform->get_up();
    previousPosition = transform->get_position();
}

// Moves the remembered position three quarters of the way to the present one, so the CameraMotion
// filter sees a quarter of the move: between (8, 0, 0) and (12, 0, 0) it becomes (11, 0, 0), a
// distance of 1 instead of 4.
void CameraMotionBlurEffect::SmoothPosition()
{
    previousPosition = Vector3::Slerp(previousPosition, get_transform()->get_position(), 0.75f);
}

// Matches a disabled helper camera to this one on every call, as this one may have moved or
// changed. The object is looked up by name before one is made, so an existing helper is used
// again.
Camera* CameraMotionBlurEffect::ExcludeCamera()
{
    if (!excludeCameraObject)
    {
        ambrel::String* name = ambrel::Concat("_", camera->get_name(), "_MotionBlurExclusionCamera");
        excludeCameraObject = GameObject::Find(name);
        if (!excludeCameraObject)
        {
            excludeCameraObject = VeltoEngine::New<GameObject, &GameObject::CtorWithName>(name);
            excludeCameraObject->AddComponent<Camera>();
        }
    }
    excludeCameraObject->set_hideFlags(VeltoEngine::HideFlags::DontSave);
    Transform* from = camera->get_transform();
    Transform* to = excludeCameraObject->get_transform();
    to->set_position(from->get_position());
    to->set_rotation(from->get_rotation());
    to->set_localScale(from->get_localScale());
    Camera* exclude = excludeCameraObject->GetComponent<Camera>();
    // CopyFrom comes first because it would overwrite the settings below. The copy stays disabled
    // and draws only when DrawVelocities asks it to.
    exclude->CopyFrom(camera);
    exclude->set_enabled(false);
    exclude->set_depthTextureMode(static_cast<DepthTextureMode>(0));
    exclude->set_clearFlags(static_cast<VeltoEngine::CameraClearFlags>(kCameraClearNothing));
    return exclude;
}

// Sets what the passes need to find where a pixel was: the inverse takes a screen position with
// depth back to the world, and the previous matrix takes that to last frame's screen. Their
// product does both in one step; it is the identity when the camera has not moved, so the velocity
// is zero. k is the tile size from OnRenderImage.
void CameraMotionBlurEffect::SetMatrices(int32_t k)
{
    Material* m = motionBlurMaterial;
    const Matrix4x4 inverse = Matrix4x4::Inverse(currentViewProjection);
    m->SetMatrix(EffectProperties::InverseViewProjection(), inverse);
    m->SetMatrix(EffectProperties::PreviousViewProjection(), previousViewProjection);
    m->SetMatrix(EffectProperties::ToPreviousViewProjection(), Mul(previousViewProjection, inverse));
    m->SetFloat(EffectProperties::TileSize(), static_cast<float>(k));
    m->SetFloat(EffectProperties::TileRadius(), static_cast<float>(k));
    m->SetFloat(EffectProperties::MinVelocity(), minVelocity);
    m->SetFloat(EffectProperties::VelocityScale(), velocityScale);
    m->SetFloat(EffectProperties::Jitter(), jitter);
    if (!previewMode)
        return;
    Matrix4x4 view = camera->get_worldToCameraMatrix();
    // Preview pretends the camera was shifted by a third of previewMotion, 0.3333 on each axis by
    // default. The offset stands between projection and view, so it acts in camera space. The
    // result replaces previousViewProjection, and with it both matrices set above.
    const Vector3 motion{previewMotion.x * 0.3333f, previewMotion.y * 0.3333f, previewMotion.z * 0.3333f};
    const Matrix4x4 offset = Matrix4x4::TRS(motion, VeltoEngine::Quaternion::get_identity(), Vector3::get_one());
    Matrix4x4 projection = camera->get_projectionMatrix();
    previousViewProjection = Mul(Mul(GL::GetGPUProjectionMatrix(projection, true), offset), view);
    m->SetMatrix(EffectProperties::PreviousViewProjection(), previousViewProjection);
    m->SetMatrix(EffectProperties::ToPreviousViewProjection(), Mul(previousViewProjection, inverse));
}

// One blur direction serves the whole image: r takes pitch and movement along up, g yaw and
// sideways movement, b the share of yaw that looks like roll, and a movement along the view.
Color CameraMotionBlurEffect::CameraBlurDirection(int32_t width)
{
    Transform* transform = get_transform();
    const Vector3 up = transform->get_up();
    const Vector3 forward = transform->get_forward();
    const float fov = camera->get_fieldOfView();
    if (previewMode)
        return Color{previewMotion.y * 0.5f * fov, previewMotion.x * 0.5f * fov, 0.0f, previewMotion.z * 0.5f * fov};
    // This is 1 when the camera is level and 0 when it looks straight up or down. There a turn
    // spins the image instead of sliding it, so the yaw shifts from g to b.
    const float lookUpDown = Vector3::Dot(up, Vector3::get_up());
    const Vector3 move = Vector3::op_Subtraction(previousPosition, transform->get_position());
    const float distance = move.get_magnitude();
    const float screen = static_cast<float>(width);
    // Angles become pixels: a turn of 1 degree at a field of view of 60 and a width of 1920 gives
    // 1 / 60 * 1440 = 24.
    const float pitch = Vector3::Angle(up, previousUp) / fov * (screen * 0.75f);
    const float yaw = Vector3::Angle(forward, previousForward) / fov * (screen * 0.75f);
    Color d{rotationScale * pitch, rotationScale * lookUpDown * yaw, rotationScale * (1.0f - lookUpDown) * yaw, 0.0f};
    if (distance > VeltoEngine::Mathf::Epsilon && translationScale > VeltoEngine::Mathf::Epsilon)
    {
        // move points back to where the camera was, so going forward makes a negative. With
        // translationScale 1, width 1920 and a remaining move of 0.1 forward, a is 960 * -0.1 =
        // -96.
        const float half = translationScale * screen * 0.5f;
        d.a = half * Vector3::Dot(forward, move);
        d.r += half * Vector3::Dot(up, move);
        d.g += half * Vector3::Dot(transform->get_right(), move);
    }
    return d;
}

void CameraMotionBlurEffect::DrawVelocities(RenderTexture* source, RenderTexture* velocity)
{
    if (blurFilter == MotionBlurFilter::CameraMotion)
    {
        motionBlurMaterial->SetColor(EffectProperties::BlurDirection(), CameraBlurDirection(source->get_width()));
        return;
    }
    Graphics::Blit(source, velocity, motionBlurMaterial, kMotionPassVelocity);
    if (excludeLayers.m_Mask == 0)
        return;
    // The excluded layers are drawn over the finished velocities, so the velocity pass must come
    // first. Without a camera or a supported clear shader the velocities stay as they are.
    Camera* exclude = ExcludeCamera();
    if (!Ref<Camera>(exclude) || !velocityClearShader || !velocityClearShader->get_isSupported())
        return;
    exclude->set_targetTexture(velocity);
    exclude->set_cullingMask(excludeLayers.m_Mask);
    exclude->RenderWithShader(velocityClearShader, ambrel::NewString(""));
}

void CameraMotionBlurEffect::Output(RenderTexture* source, RenderTexture* destination, RenderTexture* velocity,
                                    RenderTexture* tileMax, RenderTexture* neighbourMax, int32_t k, bool fallback)
{
    Material* m = motionBlurMaterial;
    // A depthSoftness of 0 or less reaches the shader as 0.00025; the default 0.005 passes
    // unchanged.
    const float softness = std::max(0.00025f, depthSoftness);
    if (showVelocity)
    {
        m->SetFloat(EffectProperties::DisplayVelocityScale(), showVelocityScale);
        Graphics::Blit(velocity, destination, m, kMotionPassShowVelocity);
    }
    else if (blurFilter == MotionBlurFilter::ReconstructionCompute && !fallback)
    {
        // This separate material shares none of the values set on motionBlurMaterial, so the
        // common ones are set again here.
        Material* c = computeMotionBlurMaterial;
        c->SetFloat(EffectProperties::MinVelocity(), minVelocity);
        c->SetFloat(EffectProperties::VelocityScale(), velocityScale);
        c->SetFloat(EffectProperties::Jitter(), jitter);
        c->SetTexture(EffectProperties::NoiseTex(), noiseTexture);
        c->SetTexture(EffectProperties::VelocityTex(), velocity);
        c->SetTexture(EffectProperties::NeighbourMaxTex(), neighbourMax);
        c->SetFloat(EffectProperties::SoftZDistance(), softness);
        c->SetFloat(EffectProperties::TileRadius(), static_cast<float>(k));
        Graphics::Blit(velocity, tileMax, c, kTilePassTileMax);
        Graphics::Blit(tileMax, neighbourMax, c, kTilePassNeighbourMax);
        Graphics::Blit(source, destination, c, kTilePassReconstruct);
    }
    else if (blurFilter == MotionBlurFilter::Reconstruction || blurFilter == MotionBlurFilter::ReconstructionCompute ||
             blurFilter == MotionBlurFilter::ReconstructionDisc)
    {
        m->SetFloat(EffectProperties::SoftZDistance(), softness);
        // Taking the largest velocity per tile and then per neighbourhood lets a still pixel
        // beside a fast object be blurred by it. A compute filter that fell back ends in the plain
        // reconstruction pass, not the disc one.
        Graphics::Blit(velocity, tileMax, m, kMotionPassTileMax);
        Graphics::Blit(tileMax, neighbourMax, m, kMotionPassNeighbourMax);
        Graphics::Blit(source, destination, m,
                       blurFilter == MotionBlurFilter::ReconstructionDisc ? kMotionPassReconstructDisc
                                                                          : kMotionPassReconstruct);
    }
    else
        Graphics::Blit(source, destination, m,
                       blurFilter == MotionBlurFilter::LocalBlur ? kMotionPassLocalBlur : kMotionPassCameraBlur);
}

void CameraMotionBlurEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!PrepareOrCopy(source, destination))
        return;
    if (blurFilter == MotionBlurFilter::CameraMotion)
        SmoothPosition();
    const RenderTextureFormat format =
        static_cast<RenderTextureFormat>(VeltoEngine::SystemInfo::SupportsRenderTextureFormat(kVelocityFormat)
                                             ? kVelocityFormat
                                             : static_cast<int32_t>(RenderTextureFormat::ARGBHalf));
    // A divisor below 1 would divide by zero: it counts as 1.
    const int32_t downsample = std::max(1, velocityDownsample);
    RenderTexture* velocity =
        RenderTexture::GetTemporary(DivideRoundingUp(source->get_width(), downsample),
                                    DivideRoundingUp(source->get_height(), downsample), 0, format);
    // The limits are written back to the field: with MaxRadius at 10, a value of 40 under
    // Reconstruction becomes 10 and stays 10 when the filter is changed later. A working compute
    // filter has only the lower limit of 2.
    maxVelocity = std::max(2.0f, maxVelocity);
    const bool fallback = blurFilter == MotionBlurFilter::ReconstructionCompute && !computeMotionBlurMaterial;
    if (blurFilter == MotionBlurFilter::ReconstructionDisc || blurFilter == MotionBlurFilter::Reconstruction ||
        fallback)
        maxVelocity = std::min(maxVelocity, MaxRadius);
    const int32_t r = static_cast<int32_t>(maxVelocity);
    const int32_t tw = DivideRoundingUp(velocity->get_width(), r);
    const int32_t th = DivideRoundingUp(velocity->get_height(), r);
    // The tile size follows from the real tile count, not from r: a width of 1366 with r = 10
    // makes 137 tiles and k = 9, while 1920 makes 192 tiles and k = 10.
    const int32_t k = velocity->get_width() / tw;
    RenderTexture* tileMax = RenderTexture::GetTemporary(tw, th, 0, format);
    RenderTexture* neighbourMax = RenderTexture::GetTemporary(tw, th, 0, format);
    for (RenderTexture* t : {velocity, tileMax, neighbourMax})
        PointClamped(t);
    if (noiseTexture)
        noiseTexture->set_filterMode(FilterMode::Point);
    source->set_wrapMode(TextureWrapMode::Clamp);

    ComputeViewProjection();
    const bool active = get_gameObject()->get_activeInHierarchy();
    // After Start or a pause the previous frame becomes this one, which gives no motion rather
    // than the jump since the last frame drawn. SetMatrices must come later, as it puts both
    // matrices on the material.
    if (active && !wasActive)
        RememberFrame();
    wasActive = active;
    SetMatrices(k);
    Material* m = motionBlurMaterial;
    m->SetTexture(EffectProperties::NoiseTex(), noiseTexture);
    m->SetTexture(EffectProperties::VelocityTex(), velocity);
    m->SetTexture(EffectProperties::NeighbourMaxTex(), neighbourMax);
    m->SetTexture(EffectProperties::TileMaxTex(), tileMax);
    DrawVelocities(source, velocity);
    // The matrices and the blur direction are on the material by now, so the remembered state may
    // move on without changing what Output draws. The frame number keeps a second draw in one
    // frame from remembering again, and a preview frame skips this step.
    if (!previewMode && VeltoEngine::Time::get_frameCount() != previousFrameCount)
    {
        previousFrameCount = VeltoEngine::Time::get_frameCount();
        RememberFrame();
    }
    source->set_filterMode(FilterMode::Bilinear);
    Output(source, destination, velocity, tileMax, neighbourMax, k, fallback);
    RenderTexture::ReleaseTemporary(velocity);
    RenderTexture::ReleaseTemporary(tileMax);
    RenderTexture::ReleaseTemporary(neighbourMax);
}
} // namespace ImageEffects

AMBREL_CLASSES(ImageEffectsCameraMotionBlur)
{
    using namespace ambrel;
    using namespace ImageEffects;
    using Fx = CameraMotionBlurEffect;
    DefineEnum<int32_t>(kGameSupportAssembly, kImageEffectsNamespace, "MotionBlurFilter");
    // MaxRadius is registered as a static field. The materials, matrices and remembered pose are
    // private and not stored, as they are made again while the effect runs.
    DefineClass<Fx>(kGameSupportAssembly, kImageEffectsNamespace, "CameraMotionBlurEffect")
        .Parent(kImageEffectsNamespace, "CameraImageEffect")
        .Attribute("VeltoEngine", "ExecuteInEditMode")
        .Attribute("VeltoEngine", "RequireComponent")
        .Attribute("VeltoEngine", "AddComponentMenu") // "Image Effects/Camera/Camera Motion Blur"
        .StaticField("MaxRadius", &Fx::MaxRadius, kFieldStatic)
        .Field("blurFilter", &Fx::blurFilter)
        .Field("previewMode", &Fx::previewMode)
        .Field("previewMotion", &Fx::previewMotion)
        .Field("translationScale", &Fx::translationScale)
        .Field("rotationScale", &Fx::rotationScale)
        .Field("maxVelocity", &Fx::maxVelocity)
        .Field("minVelocity", &Fx::minVelocity)
        .Field("velocityScale", &Fx::velocityScale)
        .Field("depthSoftness", &Fx::depthSoftness)
        .Field("velocityDownsample", &Fx::velocityDownsample)
        .Field("excludeLayers", &Fx::excludeLayers)
        .Field("excludeCameraObject", &Fx::excludeCameraObject, kFieldPrivate | kFieldNotSerialized)
        .Field("motionBlurShader", &Fx::motionBlurShader)
        .Field("computeMotionBlurShader", &Fx::computeMotionBlurShader)
        .Field("velocityClearShader", &Fx::velocityClearShader)
        .Field("motionBlurMaterial", &Fx::motionBlurMaterial, kFieldPrivate | kFieldNotSerialized)
        .Field("computeMotionBlurMaterial", &Fx::computeMotionBlurMaterial, kFieldPrivate | kFieldNotSerialized)
        .Field("noiseTexture", &Fx::noiseTexture)
        .Field("jitter", &Fx::jitter)
        .Field("showVelocity", &Fx::showVelocity)
        .Field("showVelocityScale", &Fx::showVelocityScale)
        .Field("currentViewProjection", &Fx::currentViewProjection, kFieldPrivate | kFieldNotSerialized)
        .Field("previousViewProjection", &Fx::previousViewProjection, kFieldPrivate | kFieldNotSerialized)
        .Field("previousFrameCount", &Fx::previousFrameCount, kFieldPrivate | kFieldNotSerialized)
        .Field("wasActive", &Fx::wasActive, kFieldPrivate | kFieldNotSerialized)
        .Field("previousForward", &Fx::previousForward, kFieldPrivate | kFieldNotSerialized)
        .Field("previousUp", &Fx::previousUp, kFieldPrivate | kFieldNotSerialized)
        .Field("previousPosition", &Fx::previousPosition, kFieldPrivate | kFieldNotSerialized)
        .Field("camera", &Fx::camera, kFieldPrivate | kFieldNotSerialized)
        .Method<&Fx::Ctor>(".ctor")
        .Method<&Fx::PrepareResources>("PrepareResources", kMethodPublic | kMethodVirtual)
        .Method<&Fx::ComputeViewProjection>("ComputeViewProjection")
        .Method<&Fx::RememberFrame>("RememberFrame")
        .Method<&Fx::SmoothPosition>("SmoothPosition")
        .Method<&Fx::ExcludeCamera>("ExcludeCamera")
        .Method<&Fx::DivideRoundingUp>("DivideRoundingUp")
        .Method<&Fx::OnRenderImage>("OnRenderImage");
}
