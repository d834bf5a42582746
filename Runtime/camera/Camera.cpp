/*
 * Keeps a camera's settings and derives from them its view, projection and combined matrices, its
 * viewport rectangle and the conversions between world and screen. Setters store a value and raise
 * dirty flags; the const getters rebuild a cached matrix when it is next asked for, unless a
 * matrix set by hand has switched its implicit flag off. The aspect has such a flag too and
 * follows the viewport until it is set by hand. Changes of depth or target are passed to the
 * camera manager while the camera is registered there. The free functions at the end hold the
 * plane and projection arithmetic.
 */
#include "Runtime/camera/Camera.h"

#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/camera/renderloops/CameraRenderLoop.h"
#include "Runtime/camera/shadows/CameraShadowCache.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/base/Service.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/RendererScene.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/objects/serialize/TypeCheckedReadTransfer.h"
#include "Runtime/textures/RenderTexture.h"

#include <algorithm>
#include <cmath>

namespace
{
// Shared by the constructor and Reset, so a new camera and a reset one start with the same colour.
const ColorRGBA kDefaultBackground(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f);

// The cast holds because InitializeClass registers this handler for kClassCamera.
void CameraTransformChanged(Object* receiver, int, MessageData*)
{
    static_cast<Camera*>(receiver)->TransformChanged();
}

// Plain perspective and orthographic projections have zeros in these two places of the depth row.
// A nonzero value there means that the near plane is tilted against the view direction.
bool IsOblique(const Matrix4x4f& m)
{
    return m.Get(2, 0) != 0.0f || m.Get(2, 1) != 0.0f;
}
} // namespace

namespace
{
// Without an installed service the caller gets a table of null functions. So callers test each
// function pointer before a call but need not test the table itself.
const CameraEnvironmentHooks& EnvironmentHooks()
{
    static constexpr CameraEnvironmentHooks kNone{};
    const CameraEnvironmentHooks* hooks = Service<const CameraEnvironmentHooks>::Get();
    return hooks != nullptr ? *hooks : kNone;
}
} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS(Camera)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(Camera)

Camera::Camera(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_WorldToCameraMatrix(Matrix4x4f::IdentityTag{}),
      m_ProjectionMatrix(Matrix4x4f::IdentityTag{}), m_WorldToClipMatrix(Matrix4x4f::IdentityTag{}),
      m_SkyboxProjectionMatrix(Matrix4x4f::IdentityTag{}), m_BackGroundColor(kDefaultBackground)
{
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    // The render loop, the renderer list and the shadow cache belong to this camera. The
    // destructor frees them in reverse order, and CopyFrom leaves them out because two cameras
    // must not share them.
    m_RenderLoop = NewCameraRenderLoop(*this);
    m_IntermediateRenderers = new IntermediateRendererList;
    m_ShadowCache = CameraShadowMapCache::Create();
    // A camera can be made while there is no device; the back buffer surfaces are then not filled
    // in here.
    if (GfxDevice* device = PeekGfxDevice())
    {
        m_TargetColorBuffers[0] = device->GetBackBufferColorSurface();
        m_TargetDepthBuffer = device->GetBackBufferDepthSurface();
    }
}

Camera::~Camera()
{
    CameraShadowMapCache::Destroy(m_ShadowCache);
    delete m_IntermediateRenderers;
    DeleteCameraRenderLoop(m_RenderLoop);
}

void Camera::InitializeClass()
{
    // Transform changes reach the camera through this message. Without it the cached view matrix
    // would stay at the old position.
    RegisterMessageHandler(kClassCamera, kOnTransformChanged, &CameraTransformChanged, kMessageParamInt);
    // Data saved under the older field name is still read into orthographic.
    RegisterRenamedField("Camera", "is ortho graphic", "orthographic");
}

void Camera::Reset()
{
    Super::Reset();
    m_NormalizedViewPortRect = Rectf(0, 0, 1, 1);
    m_BackGroundColor = kDefaultBackground;
    m_Depth = 0.0f;
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_RenderingPath = kRenderPathUsePlayerSettings;
    m_Aspect = 1.0f;
    m_Orthographic = false;
    m_HDR = false;
    m_TransparencySortMode = 0;
    m_OrthographicSize = 5.0f;
    m_FieldOfView = 60.0f;
    m_ClearFlags = kClearSkybox;
    // The fields above were written without their setters, so the cached matrices have to be
    // marked stale by hand.
    m_DirtyWorldToCameraMatrix = m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
    m_TargetDisplay = 0;
    m_TargetEye = 3;
}

// Repairs the settings in a fixed order: first non-finite planes, then the smallest near plane,
// then the far plane, which depends on the final near value. A perspective camera with near 0 and
// far 0 ends at 0.01 and 0.02.
void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    m_RenderingPath = std::clamp(m_RenderingPath, int32_t(-1), int32_t(3));
    // NaN clip planes would poison every matrix: treat them as the defaults.
    if (!std::isfinite(m_NearClip))
        m_NearClip = 0.3f;
    if (!std::isfinite(m_FarClip))
        m_FarClip = 1000.0f;
    // An orthographic camera may have its near plane at or behind its own position, so this limit
    // is for perspective alone.
    if (!m_Orthographic && m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    if (m_FarClip < m_NearClip + 0.01f)
        m_FarClip = m_NearClip + 0.01f;
}

void Camera::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Loading may have changed the depth or the target, and the manager files cameras by these.
    // Removing and adding again puts the camera in its right place.
    if ((mode & 1) == 0 && IsAddedToManagers())
    {
        GetCameraManager().RemoveCamera(*this);
        GetCameraManager().AddCamera(*this);
    }
    m_DirtyWorldToCameraMatrix = m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::OnBeforeDestroy()
{
    Super::OnBeforeDestroy();
    // The manager holds a plain pointer to the current camera, which would dangle after the
    // destruction.
    if (GetCameraManager().GetCurrentCamera() == this)
        GetCameraManager().SetCurrentCamera(nullptr);
}

void Camera::RegisterWithManagers()
{
    GetCameraManager().AddCamera(*this);
    if (m_ImplicitAspect)
        ResetAspect();
    // Starting from the present position keeps the move made while unregistered from counting as
    // velocity.
    m_LastPosition = GetPosition();
    m_Velocity = Vector3f(0, 0, 0);
    const CameraEnvironmentHooks& hooks = EnvironmentHooks();
    const int displays = hooks.getDisplayCount ? hooks.getDisplayCount() : 1;
    // Displays count from 0: with two of them, targets 0 and 1 pass and 2 turns the camera off.
    // Without the hook one display is assumed.
    if (m_TargetDisplay >= uint32_t(displays))
        SetEnabled(false);
}

void Camera::UnregisterFromManagers()
{
    GetCameraManager().RemoveCamera(*this);
}

// Setters ----------------------------------------------------------------------

void Camera::MarkProjectionDirty()
{
    // The combined matrix is projection times view, so it goes stale with the projection. The view
    // matrix does not depend on these settings and keeps its state.
    m_DirtyProjectionMatrix = true;
    m_DirtyWorldToClipMatrix = true;
    m_DirtySkyboxProjectionMatrix = true;
}

// This and the next setters store the value as given, without the limits of CheckConsistency.
// IsValidToRender later turns down planes or sizes that cannot be drawn with.
void Camera::SetNear(float v)
{
    m_NearClip = v;
    MarkProjectionDirty();
}

void Camera::SetFar(float v)
{
    m_FarClip = v;
    MarkProjectionDirty();
}

void Camera::SetFieldOfView(float v)
{
    m_FieldOfView = v;
    MarkProjectionDirty();
}

void Camera::SetOrthographicSize(float v)
{
    m_OrthographicSize = v;
    MarkProjectionDirty();
}

void Camera::SetOrthographic(bool v)
{
    m_Orthographic = v;
    MarkProjectionDirty();
}

void Camera::SetAspect(float v)
{
    m_Aspect = v;
    // From now on a new viewport or target leaves the aspect alone, until ResetAspect is called.
    m_ImplicitAspect = false;
    MarkProjectionDirty();
}

void Camera::ResetAspect()
{
    // Uses the clipped viewport in pixels: a full 1920 by 1080 target gives about 1.78, and its
    // left half, 960 by 1080, about 0.89. An empty viewport gives 1 instead of a division by zero.
    const Rectf r = GetScreenViewportRect();
    m_Aspect = r.height != 0.0f ? r.width / r.height : 1.0f;
    m_ImplicitAspect = true;
    MarkProjectionDirty();
}

void Camera::UpdateImplicitAspect()
{
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::SetNormalizedViewportRect(const Rectf& r)
{
    m_NormalizedViewPortRect = r;
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    // A camera outside the manager has no place in its order to correct, so the value is just
    // stored.
    if (IsAddedToManagers())
        GetCameraManager().CameraDepthChanged(*this);
}

void Camera::SetLayerCullDistances(const float distances[32])
{
    // The 32 in the parameter is not enforced by the language: the caller must supply at least 32
    // floats.
    std::copy(distances, distances + 32, m_LayerCullDistances);
}

void Camera::SetTargetTexture(InstanceID texture)
{
    // Id 0 means the screen. An id that yields no RenderTexture also gets the back buffer surfaces
    // below, while the id itself is still passed on.
    RenderTexture* rt = texture != 0 ? dynamic_cast<RenderTexture*>(Object::IDToPointer(texture)) : nullptr;
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    if (rt != nullptr)
    {
        color = rt->GetColorSurface();
        depth = rt->GetDepthSurface();
    }
    else if (GfxDevice* device = PeekGfxDevice())
    {
        color = device->GetBackBufferColorSurface();
        depth = device->GetBackBufferDepthSurface();
    }
    SetTargetBuffers(texture, 1, &color, depth, &rt);
}

void Camera::SetTargetBuffers(InstanceID renderTexture, int count, RenderSurfaceBase* const* colorSurfaces,
                              RenderSurfaceBase* depthSurface, RenderTexture* const* originatingTextures)
{
    // At least one colour slot is in use even when count is 0, and no more than the arrays can
    // hold.
    count = std::clamp(count, 1, int(kMaxTargetBuffers));
    auto colorAt = [&](int i) { return colorSurfaces != nullptr ? colorSurfaces[i] : nullptr; };
    // An unchanged nonzero id ends the call without a look at the surfaces. Id 0 can stand for
    // different surfaces, so there the count and each surface are compared first.
    if (renderTexture == m_TargetTexture.GetInstanceID())
    {
        if (renderTexture != 0)
            return;
        bool same = count == m_TargetColorBufferCount && depthSurface == m_TargetDepthBuffer;
        for (int i = 0; same && i < count; ++i)
            same = colorAt(i) == m_TargetColorBuffers[i];
        if (same)
            return;
    }
    // Both are read before the target changes and before RemoveCamera, since afterwards the old
    // state can no longer be asked for.
    const bool wasCurrent = GetCameraManager().GetCurrentCamera() == this;
    const bool hadTexture = !m_TargetTexture.IsNull();
    m_TargetTexture.SetInstanceID(renderTexture);
    // Runs over all slots, not just count, so that surfaces of an earlier, longer set do not
    // linger.
    for (int i = 0; i < kMaxTargetBuffers; ++i)
    {
        m_TargetColorBuffers[i] = i < count ? colorAt(i) : nullptr;
        m_TargetBuffersOriginatingRT[i] =
            i < count && originatingTextures != nullptr ? originatingTextures[i] : nullptr;
    }
    m_TargetColorBufferCount = count;
    m_TargetDepthBuffer = depthSurface;
    // Has to follow the assignments above, because the viewport size is read from the new target.
    if (m_ImplicitAspect)
        ResetAspect();
    if (IsAddedToManagers())
    {
        // Moves the camera between the screen and the texture list.
        GetCameraManager().RemoveCamera(*this);
        GetCameraManager().AddCamera(*this);
        // The current camera is put back when one texture replaces another, but not on a move to
        // or from the screen.
        if (wasCurrent && hadTexture && renderTexture != 0)
            GetCameraManager().SetCurrentCamera(this);
    }
}

// Matrices ---------------------------------------------------------------------

Vector3f Camera::GetPosition() const
{
    // A camera without a transform counts as standing at the origin.
    const Transform* t = GetTransformPtr();
    return t ? t->GetPosition() : Vector3f(0, 0, 0);
}

Vector3f Camera::GetForward() const
{
    // View space looks along negative z, so the third column is negated. As it comes from the view
    // matrix, the result follows a matrix set by hand, unlike GetPosition, which reads the
    // transform.
    const Matrix4x4f c2w = GetCameraToWorldMatrix();
    return Normalize(Vector3f(-c2w.Get(0, 2), -c2w.Get(1, 2), -c2w.Get(2, 2)));
}

const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    // Both flags must hold: a matrix set by hand is returned as stored, even after
    // TransformChanged has marked it dirty.
    if (m_DirtyWorldToCameraMatrix && m_ImplicitWorldToCameraMatrix)
    {
        const Transform* t = GetTransformPtr();
        Matrix4x4f flip;
        flip.MakeScale(Vector3f(1, 1, -1));
        // The world is first brought into the transform's space, where forward is positive z, and
        // then flipped: a point 5 units ahead ends at z = -5. Leaving the scale out keeps a scaled
        // object from stretching the view.
        m_WorldToCameraMatrix = t ? flip * t->GetWorldToLocalMatrixNoScale() : flip;
        m_DirtyWorldToCameraMatrix = false;
    }
    return m_WorldToCameraMatrix;
}

Matrix4x4f Camera::ImplicitProjection(float nearPlane, float farPlane) const
{
    Matrix4x4f m;
    // The orthographic size is half the height: size 5 with aspect 2 covers -10 to 10 across and
    // -5 to 5 upwards.
    if (m_Orthographic)
        m.MakeOrthographic(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect, -m_OrthographicSize,
                           m_OrthographicSize, nearPlane, farPlane);
    else
        m.MakePerspective(m_FieldOfView, m_Aspect, nearPlane, farPlane);
    return m;
}

const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    if (m_DirtyProjectionMatrix && m_ImplicitProjectionMatrix)
    {
        m_ProjectionMatrix = ImplicitProjection(m_NearClip, m_FarClip);
        m_DirtyProjectionMatrix = false;
    }
    return m_ProjectionMatrix;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    // No implicit flag is tested, since this matrix is derived even when its two factors were set
    // by hand.
    if (m_DirtyWorldToClipMatrix)
    {
        // Reads from right to left: world to camera, then camera to clip. The getters bring both
        // factors up to date first.
        m_WorldToClipMatrix = GetProjectionMatrix() * GetWorldToCameraMatrix();
        m_DirtyWorldToClipMatrix = false;
    }
    return m_WorldToClipMatrix;
}

Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f out;
    // The inverse is not cached, so each call pays for an inversion; keep the result when it is
    // needed more than once.
    InvertMatrixGaussJordan(GetWorldToCameraMatrix(), out);
    return out;
}

Matrix4x4f Camera::GetImplicitProjectionMatrix(float nearPlane, float farPlane) const
{
    return ImplicitProjection(nearPlane, farPlane);
}

Matrix4x4f Camera::GetSkyboxProjectionMatrix(float nearPlane) const
{
    // The sky gets its own near plane but keeps the camera's far plane and opening.
    if (m_ImplicitSkyboxProjectionMatrix)
        return ImplicitProjection(nearPlane, m_FarClip);
    const Matrix4x4f& m = m_SkyboxProjectionMatrix;
    const float n = m_NearClip;
    // Recovers the frustum edges from the stored matrix and scales them to the new near plane,
    // which keeps the angles. With m(0,0) = 1, m(0,2) = 0 and near 0.3, w is 0.6 and the edges are
    // -0.3 and 0.3; for nearPlane 0.6, s is 2 and they become -0.6 and 0.6.
    const float w = 2.0f * n / m.Get(0, 0), h = 2.0f * n / m.Get(1, 1);
    const float s = nearPlane / n;
    const float left = ((m.Get(0, 2) + 1.0f) / 2.0f - 1.0f) * w * s;
    const float right = (m.Get(0, 2) + 1.0f) / 2.0f * w * s;
    const float bottom = ((m.Get(1, 2) + 1.0f) / 2.0f - 1.0f) * h * s;
    const float top = (m.Get(1, 2) + 1.0f) / 2.0f * h * s;
    Matrix4x4f out;
    out.MakeFrustum(left, right, top, bottom, nearPlane, m_FarClip);
    return out;
}

float Camera::GetProjectionNear() const
{
    const Matrix4x4f& m = GetProjectionMatrix();
    // A derived projection was built from m_NearClip, so that is the answer. It also serves for
    // off-centre, skewed or tilted matrices, which the formula below is not used for.
    if (m_ImplicitProjectionMatrix || m.Get(0, 1) != 0 || m.Get(0, 2) != 0 || m.Get(1, 0) != 0 || m.Get(1, 2) != 0 ||
        m.Get(2, 0) != 0 || m.Get(2, 1) != 0)
        return m_NearClip;
    // The near plane is the sum of the depth row and the w row. For near 1 and far 3 these are (0,
    // 0, -2, -3) and (0, 0, -1, 0): the normal has length 3 and the distance is 3 / 3 = 1.
    const Vector3f n(m.Get(2, 0) + m.Get(3, 0), m.Get(2, 1) + m.Get(3, 1), m.Get(2, 2) + m.Get(3, 2));
    return -(m.Get(2, 3) + m.Get(3, 3)) / Magnitude(n);
}

float Camera::GetProjectionFar() const
{
    const Matrix4x4f& m = GetProjectionMatrix();
    if (m_ImplicitProjectionMatrix || m.Get(0, 1) != 0 || m.Get(0, 2) != 0 || m.Get(1, 0) != 0 || m.Get(1, 2) != 0 ||
        m.Get(2, 0) != 0 || m.Get(2, 1) != 0)
        return m_FarClip;
    // The far plane is the w row minus the depth row. With the same numbers the normal is (0, 0,
    // 1) and the distance 3 / 1 = 3.
    const Vector3f f(m.Get(3, 0) - m.Get(2, 0), m.Get(3, 1) - m.Get(2, 1), m.Get(3, 2) - m.Get(2, 2));
    return (m.Get(3, 3) - m.Get(2, 3)) / Magnitude(f);
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& m)
{
    m_WorldToCameraMatrix = m;
    // Cuts the view loose from the transform until ResetWorldToCameraMatrix.
    m_ImplicitWorldToCameraMatrix = false;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& m)
{
    m_ProjectionMatrix = m;
    m_ImplicitProjectionMatrix = false;
    m_DirtyWorldToClipMatrix = true;
    // A tilted near plane is not taken over for the sky, which keeps the projection it had.
    if (!IsOblique(m))
    {
        m_ImplicitSkyboxProjectionMatrix = false;
        m_SkyboxProjectionMatrix = m;
    }
}

void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitWorldToCameraMatrix = true;
    // The cache still holds the matrix set by hand, so it must be marked stale to be rebuilt from
    // the transform.
    m_DirtyWorldToCameraMatrix = m_DirtyWorldToClipMatrix = true;
}

void Camera::ResetProjectionMatrix()
{
    m_ImplicitProjectionMatrix = m_ImplicitSkyboxProjectionMatrix = true;
    MarkProjectionDirty();
}

CameraMatrixState Camera::GetMatrixState() const
{
    // Takes the members as they are, without bringing them up to date. That is enough, because
    // SetMatrixState marks all of them dirty and derived ones are then rebuilt.
    return {m_WorldToCameraMatrix,         m_ProjectionMatrix,         m_SkyboxProjectionMatrix,
            m_ImplicitWorldToCameraMatrix, m_ImplicitProjectionMatrix, m_ImplicitSkyboxProjectionMatrix};
}

void Camera::SetMatrixState(const CameraMatrixState& s)
{
    m_WorldToCameraMatrix = s.worldToCamera;
    m_ProjectionMatrix = s.projection;
    m_SkyboxProjectionMatrix = s.skyboxProjection;
    m_ImplicitWorldToCameraMatrix = s.implicitWorldToCamera;
    m_ImplicitProjectionMatrix = s.implicitProjection;
    m_ImplicitSkyboxProjectionMatrix = s.implicitSkyboxProjection;
    m_DirtyWorldToCameraMatrix = m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
    m_DirtySkyboxProjectionMatrix = true;
}

void Camera::TransformChanged()
{
    // The projection does not depend on the transform, so its flag stays as it is.
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

// Viewport ---------------------------------------------------------------------

Rectf Camera::GetScreenViewportRect() const
{
    float w = 0.0f, h = 0.0f;
    int tw = 0, th = 0;
    // The size is looked for in order: the target texture, the surface of the first colour buffer,
    // the screen. If none answers, the size stays 0 by 0 and the rectangle is empty.
    const CameraTargetTextureSize* target = Service<const CameraTargetTextureSize>::Get();
    if (!m_TargetTexture.IsNull() && target != nullptr && target->getTargetTextureSize &&
        target->getTargetTextureSize(m_TargetTexture.GetInstanceID(), tw, th))
    {
        w = float(tw);
        h = float(th);
    }
    else if (const RenderSurfaceBase* surface = m_TargetColorBuffers[0];
             surface != nullptr && m_TargetBuffersOriginatingRT[0] != nullptr)
    {
        // Only a texture's surface: a stored back buffer may belong to a
        // device that has since been replaced.
        w = float(surface->width);
        h = float(surface->height);
    }
    else if (ScreenManager* screen = GetScreenManagerPtr())
    {
        w = float(screen->GetWidth());
        h = float(screen->GetHeight());
    }
    const Rectf& v = m_NormalizedViewPortRect;
    // Scales to pixels, then cuts off what lies outside the target: x = -0.25 with width 1 on 800
    // pixels is -200 to 600 and becomes 0 to 600.
    Rectf r(v.x * w, v.y * h, v.width * w, v.height * h);
    IntersectRects(r, Rectf(0, 0, w, h));
    return r;
}

RectInt Camera::GetScreenViewportRectInt() const
{
    // The world and screen conversions use these whole pixels, while the viewport conversions use
    // the unrounded rectangle.
    return RoundRectfToRectInt(GetScreenViewportRect());
}

bool Camera::IsValidToRender() const
{
    const Rectf& v = m_NormalizedViewPortRect;
    if (v.width <= 1e-5f || v.height <= 1e-5f)
        return false;
    // Turns down a viewport that lies wholly beside the target.
    if (v.x >= 1.0f || v.x + v.width <= 0.0f || v.y >= 1.0f || v.y + v.height <= 0.0f)
        return false;
    // Written as a negated comparison so that a NaN plane fails too.
    if (!(m_FarClip > m_NearClip))
        return false;
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= 1e-6f;
    // A perspective divide needs the near plane in front of the camera. The orthographic branch
    // above has no such need and also accepts a negative size.
    return m_NearClip > 0.0f && std::fabs(m_FieldOfView) >= 1e-6f;
}

int Camera::CalculateRenderingPath() const
{
    const CameraEnvironmentHooks& hooks = EnvironmentHooks();
    int path = m_RenderingPath;
    // The player setting replaces the path before the deferred tests, so those apply to it as
    // well.
    if (path == kRenderPathUsePlayerSettings)
        path = hooks.getPlayerRenderingPath ? hooks.getPlayerRenderingPath() : kRenderPathForward;
    if (path != kRenderPathLegacyDeferred && path != kRenderPathDeferred)
        return path;
    // A missing hook counts as no support. A deferred camera falls back to forward when it is
    // orthographic, has a tilted near plane, or lacks path or render texture support.
    const bool supported = hooks.supportsRenderPath && hooks.supportsRenderPath(path);
    const bool textures = hooks.renderTexturesSupported && hooks.renderTexturesSupported();
    if (!supported || m_Orthographic || !textures || IsOblique(GetProjectionMatrix()))
        return kRenderPathForward;
    return path;
}

// Conversions ------------------------------------------------------------------

Vector3f Camera::WorldToScreenPoint(const Vector3f& p, bool* ok) const
{
    // The z of the result is the distance along the view direction, not a clip depth, so it can be
    // fed back into ScreenToWorldPoint. ok may be null; a failed projection returns the zero
    // vector.
    Vector3f out;
    const bool good = ProjectPoint(p, GetCameraToWorldMatrix(), GetWorldToClipMatrix(), GetScreenViewportRectInt(), out);
    if (ok)
        *ok = good;
    return out;
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& s, bool* ok) const
{
    Matrix4x4f inverse;
    // The inverse of the combined matrix leads from clip space to the world in one step. s.z is
    // the wanted distance in front of the camera.
    InvertMatrixGaussJordan(GetWorldToClipMatrix(), inverse);
    Vector3f out;
    const bool good = UnprojectPoint(s, GetCameraToWorldMatrix(), inverse, GetScreenViewportRectInt(), out);
    if (ok)
        *ok = good;
    return out;
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& s) const
{
    const Rectf r = GetScreenViewportRect();
    // With a viewport 800 wide starting at x = 100, screen x 500 gives 0.5. The distance in z
    // passes through unchanged.
    return Vector3f((s.x - r.x) / r.width, (s.y - r.y) / r.height, s.z);
}

Vector3f Camera::ViewportToScreenPoint(const Vector3f& v) const
{
    const Rectf r = GetScreenViewportRect();
    return Vector3f(r.x + v.x * r.width, r.y + v.y * r.height, v.z);
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& p) const
{
    return ScreenToViewportPoint(WorldToScreenPoint(p));
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& v) const
{
    return ScreenToWorldPoint(ViewportToScreenPoint(v));
}

Ray Camera::ScreenPointToRay(const Vector3f& s) const
{
    // ok2 starts true because the orthographic branch does not compute a second point.
    bool ok1 = false, ok2 = true;
    const Vector3f origin = ScreenToWorldPoint(Vector3f(s.x, s.y, m_NearClip), &ok1);
    Vector3f direction;
    if (m_Orthographic)
        direction = GetForward();
    else
    {
        // A second point 1000 units deeper on the same pixel gives the perspective direction; the
        // long distance keeps rounding errors small.
        const Vector3f far = ScreenToWorldPoint(Vector3f(s.x, s.y, m_NearClip + 1000.0f), &ok2);
        direction = Normalize(far - origin);
    }
    if (!ok1 || !ok2)
        return Ray(GetPosition(), Vector3f(0, 0, 1));
    return Ray(origin, direction);
}

void Camera::CalculateFrustumPlanes(Plane planes[6]) const
{
    ExtractFrustumPlanes(GetWorldToClipMatrix(), planes);
}

void Camera::CopyFrom(const Camera* other)
{
    VELTO_FAIL_IF(other == nullptr, "Camera to copy from must not be null");
    // Needs a game object on both sides. Position and rotation are copied in world space, so the
    // camera lands in the same place under a different parent, while the scale is the local one.
    if (GetGameObjectPtr() && other->GetGameObjectPtr())
    {
        Transform& mine = GetGameObject().GetTransform();
        const Transform& theirs = other->GetGameObject().GetTransform();
        mine.SetLocalScale(theirs.GetLocalScale());
        mine.SetPosition(theirs.GetPosition());
        mine.SetRotation(Normalize(theirs.GetRotation()));
        GetGameObject().SetLayer(other->GetGameObject().GetLayer());
    }
    m_ClearFlags = other->m_ClearFlags;
    m_BackGroundColor = other->m_BackGroundColor;
    m_NormalizedViewPortRect = other->m_NormalizedViewPortRect;
    m_CullingMask = other->m_CullingMask;
    m_EventMask = other->m_EventMask;
    m_Depth = other->m_Depth;
    m_Velocity = other->m_Velocity;
    m_LastPosition = other->m_LastPosition;
    m_OrthographicSize = other->m_OrthographicSize;
    m_FieldOfView = other->m_FieldOfView;
    m_NearClip = other->m_NearClip;
    m_FarClip = other->m_FarClip;
    m_Aspect = other->m_Aspect;
    // The cached matrices travel together with their dirty and implicit flags, so a stale matrix
    // stays marked as stale. This comes after the transform was set, so the copied flags have the
    // last word.
    m_WorldToCameraMatrix = other->m_WorldToCameraMatrix;
    m_ProjectionMatrix = other->m_ProjectionMatrix;
    m_WorldToClipMatrix = other->m_WorldToClipMatrix;
    m_DirtyWorldToCameraMatrix = other->m_DirtyWorldToCameraMatrix;
    m_DirtyProjectionMatrix = other->m_DirtyProjectionMatrix;
    m_DirtyWorldToClipMatrix = other->m_DirtyWorldToClipMatrix;
    m_ImplicitWorldToCameraMatrix = other->m_ImplicitWorldToCameraMatrix;
    m_ImplicitProjectionMatrix = other->m_ImplicitProjectionMatrix;
    m_ImplicitAspect = other->m_ImplicitAspect;
    m_Orthographic = other->m_Orthographic;
    m_TargetTexture = other->m_TargetTexture;
    m_CurrentTargetTexture = other->m_CurrentTargetTexture;
    std::copy(other->m_TargetColorBuffers, other->m_TargetColorBuffers + kMaxTargetBuffers, m_TargetColorBuffers);
    m_TargetColorBufferCount = other->m_TargetColorBufferCount;
    m_TargetDepthBuffer = other->m_TargetDepthBuffer;
    std::copy(other->m_TargetBuffersOriginatingRT, other->m_TargetBuffersOriginatingRT + kMaxTargetBuffers,
              m_TargetBuffersOriginatingRT);
    m_ReplacementShader = other->m_ReplacementShader;
    m_ReplacementTag = other->m_ReplacementTag;
    m_DepthTextureMode = other->m_DepthTextureMode;
    m_StereoSeparation = other->m_StereoSeparation;
    m_StereoConvergence = other->m_StereoConvergence;
    m_StereoMirrorMode = other->m_StereoMirrorMode;
    m_TargetDisplay = other->m_TargetDisplay;
    m_TargetEye = other->m_TargetEye;
    m_RenderingPath = other->m_RenderingPath;
    std::copy(other->m_LayerCullDistances, other->m_LayerCullDistances + 32, m_LayerCullDistances);
    m_TransparencySortMode = other->m_TransparencySortMode;
    m_LayerCullSpherical = other->m_LayerCullSpherical;
    m_OcclusionCulling = other->m_OcclusionCulling;
}

// Helpers ----------------------------------------------------------------------

Matrix4x4f MakeRectOrtho(const Rectf& rect)
{
    // One unit of the result is one unit of the rectangle, with rect.y as the bottom edge.
    Matrix4x4f m;
    m.MakeOrthographic(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
    return m;
}

void IntersectRects(Rectf& a, const Rectf& b)
{
    const float x = std::max(a.x, b.x), y = std::max(a.y, b.y);
    // Rectangles that do not meet give size 0, not a negative one: 0 to 10 against 20 to 30 gives
    // x = 20 and width 0.
    const float w = std::max(0.0f, std::min(a.x + a.width, b.x + b.width) - x);
    const float h = std::max(0.0f, std::min(a.y + a.height, b.y + b.height) - y);
    a = Rectf(x, y, w, h);
}

void ExtractFrustumPlanes(const Matrix4x4f& m, Plane planes[6])
{
    auto row = [&](int r) { return Vector4f(m.Get(r, 0), m.Get(r, 1), m.Get(r, 2), m.Get(r, 3)); };
    const Vector4f r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    // Clip space keeps x, y and z between -w and w, so the w row plus or minus another row is a
    // plane whose inside is positive. The order is left, right, bottom, top, near, far.
    const Vector4f p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (int i = 0; i < 6; ++i)
    {
        // Dividing by the length of the normal makes plane distances true world distances. A zero
        // normal gives a zero plane instead of a division by zero.
        const float len = std::sqrt(p[i].x * p[i].x + p[i].y * p[i].y + p[i].z * p[i].z);
        const float inv = len > 0.0f ? 1.0f / len : 0.0f;
        planes[i] = Plane(p[i].x * inv, p[i].y * inv, p[i].z * inv, p[i].w * inv);
    }
}

bool ProjectPoint(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& viewProjection,
                  const RectInt& viewport, Vector3f& out)
{
    const Vector4f clip = viewProjection.MultiplyVector4(Vector4f(point.x, point.y, point.z, 1.0f));
    // w near zero means that the point lies in the plane of the eye, where the divide has no
    // meaning.
    if (std::fabs(clip.w) <= 1e-7f)
    {
        out = Vector3f(0, 0, 0);
        return false;
    }
    const Vector3f position = cameraToWorld.GetPosition();
    const Vector3f forward(-cameraToWorld.Get(0, 2), -cameraToWorld.Get(1, 2), -cameraToWorld.Get(2, 2));
    // Maps -1 to 1 onto the viewport: 0 in a viewport 800 wide at x = 0 lands on 400.
    out.x = float(viewport.x) + (clip.x / clip.w + 1.0f) * float(viewport.width) * 0.5f;
    out.y = float(viewport.y) + (clip.y / clip.w + 1.0f) * float(viewport.height) * 0.5f;
    // Measured along the view direction, so a point behind the camera gets a negative z.
    out.z = Dot(point - position, forward);
    return true;
}

bool UnprojectPoint(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& inverse,
                    const RectInt& viewport, Vector3f& out)
{
    out = Vector3f(0, 0, 0);
    const float nx = (screen.x - float(viewport.x)) * 2.0f / float(viewport.width) - 1.0f;
    const float ny = (screen.y - float(viewport.y)) * 2.0f / float(viewport.height) - 1.0f;
    // Finds one point on the line behind the pixel. Its own depth does not matter, since it is
    // moved to the wanted distance below.
    const Vector4f p = inverse.MultiplyVector4(Vector4f(nx, ny, 0.95f, 1.0f));
    if (std::fabs(p.w) <= 1e-7f)
        return false;
    const Vector3f point(p.x / p.w, p.y / p.w, p.z / p.w);
    const Vector3f position = cameraToWorld.GetPosition();
    const Vector3f forward(-cameraToWorld.Get(0, 2), -cameraToWorld.Get(1, 2), -cameraToWorld.Get(2, 2));
    const Vector3f d = point - position;
    const float t = Dot(d, forward);
    // t is a divisor in the perspective case, so a point level with the camera is refused and out
    // stays zero.
    if (std::fabs(t) < 1e-6f)
        return false;
    const bool affine = inverse.Get(3, 0) == 0.0f && inverse.Get(3, 1) == 0.0f && inverse.Get(3, 2) == 0.0f &&
                        inverse.Get(3, 3) == 1.0f;
    // An affine inverse means parallel rays, so the point slides along forward: from depth 2 to 10
    // it moves 8. Otherwise the rays meet at the camera, and the offset is scaled by 10 / 2 = 5.
    out = affine ? point + forward * (screen.z - t) : position + d * (screen.z / t);
    return true;
}
