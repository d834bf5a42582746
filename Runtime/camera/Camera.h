/*
 * Declares the scene component a view is rendered from. It holds serialized settings, matrices
 * cached behind dirty flags, and per-render state that is not saved. A frame goes through it in
 * two steps that share one CullResults: Cull fills the results, then Render draws from them.
 * CameraManager drives those steps and files each camera by its depth and its target, so both
 * settings are tied to registration. Transfer fixes which settings are stored, and the free
 * functions at the end do rectangle, frustum and projection math without needing a camera.
 */
#pragma once
// Camera: the component through which the scene is seen. Holds the view
// settings, derives and caches its matrices lazily, computes its pixel
// viewport and converts points between world, screen and viewport space.
// Main thread only (the caches fill on read).
#include "core/math/Color.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Plane.h"
#include "core/math/Rect.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/serialize/SerializeTraits.h"

#include <cstdint>
#include <string>

// The declarations below use these types through pointers, references or PPtr handles, so
// incomplete types are enough here. Camera itself is declared early because CameraCullingInput
// points to it before the class is defined.
class Camera;
class GfxDevice;
class IntermediateRendererList;
class Material;
class RenderLoop;
class RenderTexture;
class Shader;
class Texture;
struct RenderSurfaceBase;
class BaseRenderer;
struct CullResults;
// This is a function type, not a pointer type, which is why RenderToCubemap takes a
// CullFilterFunc* and can default it to nullptr.
typedef bool CullFilterFunc(const BaseRenderer& renderer, void* userData);
class CameraShadowMapCache;
struct ShaderPassContext;

// The serialized reference type of the target texture.
struct CameraTargetTextureTag
{
    // The tag has no data. It gives the PPtr a class name at compile time, so the target texture
    // can be a typed reference while RenderTexture is only forward-declared here.
    static const char* GetClassStringStatic() { return "RenderTexture"; }
};

// These are alternatives, not bits, despite the name: kClearDepthOnly is 3, which does not mean
// kClearSkybox | kClearSolidColor. Compare them with ==. The number is stored through
// m_ClearFlags, so renumbering would change the meaning of saved cameras.
enum CameraClearFlags : uint32_t
{
    kClearSkybox = 1,
    kClearSolidColor = 2,
    kClearDepthOnly = 3,
    kClearNothing = 4,
};

// The underlying type is signed because -1, the default of m_RenderingPath, has to be
// representable. The values are serialized as plain integers, so new paths need new numbers and
// existing ones must keep theirs.
enum RenderingPath : int32_t
{
    kRenderPathUsePlayerSettings = -1,
    kRenderPathVertexLit = 0,
    kRenderPathForward = 1,
    kRenderPathLegacyDeferred = 2,
    kRenderPathDeferred = 3,
};

// A snapshot that GetMatrixState returns by value and SetMatrixState takes back. The implicit
// flags travel with the matrices because a restore could not otherwise tell a matrix the caller
// had set from one derived from the settings. World-to-clip is left out, since it follows from the
// other two.
struct CameraMatrixState
{
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    Matrix4x4f skyboxProjection;
    bool implicitWorldToCamera;
    bool implicitProjection;
    bool implicitSkyboxProjection;
};

// Display count and render-path support the camera asks its surroundings
// (Service<const CameraEnvironmentHooks>, the deferred loops' device checks);
// without it one display, the forward path.
struct CameraEnvironmentHooks
{
    // Each pointer defaults to null on its own, so a caller has to test the hook it wants to use
    // as well as the presence of the service.
    int (*getDisplayCount)() = nullptr;
    int (*getPlayerRenderingPath)() = nullptr;
    bool (*supportsRenderPath)(int path) = nullptr;
    bool (*renderTexturesSupported)() = nullptr;
};
// Pixel size of the target texture with this instance ID
// (Service<const CameraTargetTextureSize>, from the camera manager).
struct CameraTargetTextureSize
{
    // Returns false when the ID does not lead to a render texture. The function installed by
    // InstallCameraTargetHooks then leaves width and height untouched, so read them only after a
    // true result.
    bool (*getTargetTextureSize)(InstanceID texture, int& width, int& height) = nullptr;
};

// Bits of CameraCullingInput::flags.
enum CameraCullFlags : uint32_t
{
    // Powers of two, so they combine with |: occlusion culling plus lighting is 2 | 4 = 6.
    kCullFlagExplicit = 1,
    kCullFlagOcclusionCull = 2,
    kCullFlagNeedsLighting = 4,
};

// The argument of CustomCull. Both pointers are borrowed: the struct has no destructor and frees
// nothing, so camera and shader must stay alive for the duration of the call.
struct CameraCullingInput
{
    Camera* camera = nullptr;
    Shader* replacementShader = nullptr;
    int replacementTagID = -1;
    uint32_t flags = 0;
};

// Bits of the flags a render carries.
enum CameraRenderFlags : uint32_t
{
    // The values overlap with CameraCullFlags but mean something else: 2 is the render target bit
    // here and the occlusion bit there. Both sets travel as plain uint32_t, so the compiler will
    // not catch one being passed for the other.
    kRenderFlagExplicit = 1,
    kRenderFlagSetRenderTarget = 2,
    kRenderFlagPrepareImageFilters = 4,
    kRenderFlagStandalone = 8,
    kRenderFlagRenderToFinalTexture = 16,
    kRenderFlagNoScriptMessages = 32,
    kRenderFlagMoreStereoEyes = 64,
};

// The matrices and position one render draws with.
struct CameraRenderingParams
{
    // GetRenderingParams returns this by value, so a caller can alter the copy and hand it to
    // RenderWithParams without disturbing the matrices the camera has cached.
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    Vector3f worldPosition;
};

class Camera : public Behaviour
{
    VELTO_OBJECT_CLASS(Camera, Behaviour, kClassCamera, "Camera", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    Camera(MemoryLabel label, ObjectCreationMode mode);
    ~Camera() override;

    void Reset() override;
    void CheckConsistency() override;
    void PostLoad(int mode) override;
    void OnBeforeDestroy() override;
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;

    static void InitializeClass();
    static void CleanupClass() {}

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Settings.
    float GetNear() const { return m_NearClip; }
    float GetFar() const { return m_FarClip; }
    float GetFieldOfView() const { return m_FieldOfView; }
    float GetOrthographicSize() const { return m_OrthographicSize; }
    bool GetOrthographic() const { return m_Orthographic; }
    float GetAspect() const { return m_Aspect; }
    float GetDepth() const { return m_Depth; }
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    uint32_t GetClearFlags() const { return m_ClearFlags; }
    const ColorRGBA& GetBackgroundColor() const { return m_BackGroundColor; }
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    int GetRenderingPath() const { return m_RenderingPath; }
    // Gives the stored ID without looking the object up. A nonzero ID does not prove that the
    // texture exists; GetTargetRenderTexture answers that.
    InstanceID GetTargetTexture() const { return m_TargetTexture.GetInstanceID(); }
    uint32_t GetTargetDisplay() const { return m_TargetDisplay; }
    int GetTargetEye() const { return m_TargetEye; }
    bool GetHDR() const { return m_HDR; }
    bool GetOcclusionCulling() const { return m_OcclusionCulling; }
    int GetDepthTextureMode() const { return m_DepthTextureMode; }
    uint32_t GetEventMask() const { return m_EventMask; }
    // Points at the camera's own array of 32 floats, one per layer, so it is good only while the
    // camera lives. A value of zero or less means the layer has no distance of its own, as
    // FillCullingInputs reads it.
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    float GetStereoSeparation() const { return m_StereoSeparation; }
    float GetStereoConvergence() const { return m_StereoConvergence; }
    bool GetStereoMirrorMode() const { return m_StereoMirrorMode; }
    // The flag a reflection probe hands its capture camera.
    bool GetProbeRenderFlag() const { return m_ProbeRenderFlag; }
    bool GetIsRendering() const { return m_IsRendering; }
    bool IsImplicitAspect() const { return m_ImplicitAspect; }

    void SetNear(float v);
    void SetFar(float v);
    void SetFieldOfView(float v);
    void SetOrthographicSize(float v);
    void SetOrthographic(bool v);
    void SetAspect(float v);
    void ResetAspect();
    void UpdateImplicitAspect();
    void SetNormalizedViewportRect(const Rectf& r);
    // The inline setters here just store their value, because no cached matrix is derived from it.
    // A setting that feeds a matrix, such as the near plane or field of view, also has to mark
    // that matrix dirty and so cannot be reduced to a plain assignment.
    void SetBackgroundColor(const ColorRGBA& c) { m_BackGroundColor = c; }
    void SetClearFlags(uint32_t flags) { m_ClearFlags = flags; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    // CameraManager keeps its lists sorted by depth and searches them by bisection. A registered
    // camera's depth must therefore not change without CameraManager::CameraDepthChanged, or later
    // insertions would work on an unsorted list.
    void SetDepth(float depth);
    void SetRenderingPath(int path) { m_RenderingPath = path; }
    void SetDepthTextureMode(int mode) { m_DepthTextureMode = mode; }
    // CameraManager::RenderList draws a screen camera only when this is 0. Cameras that draw into
    // a texture are not filtered by display.
    void SetTargetDisplay(uint32_t display) { m_TargetDisplay = display; }
    void SetTargetEye(int eye) { m_TargetEye = eye; }
    void SetHDR(bool hdr) { m_HDR = hdr; }
    void SetOcclusionCulling(bool on) { m_OcclusionCulling = on; }
    // The 32 in the parameter is not enforced by the language, since an array parameter is a
    // pointer. The caller must supply one value per layer, 32 in all.
    void SetLayerCullDistances(const float distances[32]);
    void SetLayerCullSpherical(bool spherical) { m_LayerCullSpherical = spherical; }
    void SetStereoSeparation(float v) { m_StereoSeparation = v; }
    void SetStereoConvergence(float v) { m_StereoConvergence = v; }
    void SetStereoMirrorMode(bool v) { m_StereoMirrorMode = v; }
    void SetProbeRenderFlag(bool v) { m_ProbeRenderFlag = v; }
    // Identical target: nothing changes and the camera is not re-registered.
    void SetTargetTexture(InstanceID texture);
    // Draws into count colour surfaces (each owned by the matching
    // originating texture, null for the back buffer) and one depth surface.
    // Re-setting the same screen buffers, or the same texture, changes nothing.
    void SetTargetBuffers(InstanceID renderTexture, int count, RenderSurfaceBase* const* colorSurfaces,
                          RenderSurfaceBase* depthSurface, RenderTexture* const* originatingTextures);
    // Sizes both the colour surface array and the array of originating textures, which are
    // parallel: index i in one belongs to index i in the other.
    static const int kMaxTargetBuffers = 8;
    // Indexes the array directly, so the caller keeps index below GetTargetColorBufferCount(), as
    // the manager does when it looks for a released surface.
    RenderSurfaceBase* GetTargetColorBuffer(int index) const { return m_TargetColorBuffers[index]; }
    int GetTargetColorBufferCount() const { return m_TargetColorBufferCount; }
    RenderSurfaceBase* GetTargetDepthBuffer() const { return m_TargetDepthBuffer; }
    RenderTexture* GetTargetBufferOriginatingRT(int index) const { return m_TargetBuffersOriginatingRT[index]; }
    void SetIsRendering(bool rendering) { m_IsRendering = rendering; }

    // Matrices (column-major; the camera looks down its local -z).
    const Matrix4x4f& GetWorldToCameraMatrix() const;
    const Matrix4x4f& GetProjectionMatrix() const;
    // Returned by reference, like the two matrices above. Copy the result if the values are needed
    // after the camera moves or its lens settings change.
    const Matrix4x4f& GetWorldToClipMatrix() const;
    Matrix4x4f GetCameraToWorldMatrix() const;
    Matrix4x4f GetSkyboxProjectionMatrix(float nearPlane) const;
    Matrix4x4f GetImplicitProjectionMatrix(float nearPlane, float farPlane) const;
    float GetProjectionNear() const;
    float GetProjectionFar() const;
    void SetWorldToCameraMatrix(const Matrix4x4f& m);
    void SetProjectionMatrix(const Matrix4x4f& m);
    void ResetWorldToCameraMatrix();
    void ResetProjectionMatrix();
    CameraMatrixState GetMatrixState() const;
    void SetMatrixState(const CameraMatrixState& state);
    bool IsImplicitProjection() const { return m_ImplicitProjectionMatrix; }
    void TransformChanged();

    Vector3f GetPosition() const;
    Vector3f GetForward() const;

    // Viewport.
    Rectf GetScreenViewportRect() const;
    RectInt GetScreenViewportRectInt() const;
    bool IsValidToRender() const;
    int CalculateRenderingPath() const;

    // Conversions; z of a screen or viewport point is the distance in front.
    Vector3f WorldToScreenPoint(const Vector3f& p, bool* ok = nullptr) const;
    Vector3f ScreenToWorldPoint(const Vector3f& s, bool* ok = nullptr) const;
    Vector3f ScreenToViewportPoint(const Vector3f& s) const;
    Vector3f ViewportToScreenPoint(const Vector3f& v) const;
    Vector3f WorldToViewportPoint(const Vector3f& p) const;
    Vector3f ViewportToWorldPoint(const Vector3f& v) const;
    Ray ScreenPointToRay(const Vector3f& s) const;

    // Frustum planes of the world-to-clip matrix (left, right, bottom, top,
    // near, far), normals pointing inwards.
    void CalculateFrustumPlanes(Plane planes[6]) const;

    void CopyFrom(const Camera* other);

    // Culling and rendering (main thread).
    int GetTransparencySortMode() const { return m_TransparencySortMode; }
    void SetTransparencySortMode(int mode) { m_TransparencySortMode = mode; }
    void SetReplacementShader(Shader* shader, const std::string& tag);
    // Clearing goes through the setter so that shader and tag change together and one path handles
    // both cases.
    void ResetReplacementShader() { SetReplacementShader(nullptr, std::string()); }
    // Dereferences m_RenderLoop, which starts as null, so this may be called only while the loop
    // exists. The same holds for the intermediate renderer list below.
    RenderLoop& GetRenderLoop() { return *m_RenderLoop; }
    IntermediateRendererList& GetIntermediateRenderers() { return *m_IntermediateRenderers; }
    void ClearIntermediateRenderers(size_t firstIndex = 0);
    bool GetIsCulling() const { return m_IsCulling; }
    bool GetUsingHDR() const { return m_UsingHDR; }
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    // Null when there is no target or its ID does not resolve to a render texture.
    // CameraManager::AddCamera uses exactly this test to choose between its texture list and its
    // screen list.
    RenderTexture* GetTargetRenderTexture() const;
    RenderTexture* GetDepthTexture() const { return m_DepthTexture; }
    RenderTexture* GetDepthNormalsTexture() const { return m_DepthNormalsTexture; }
    const Vector3f& GetVelocity() const { return m_Velocity; }

    // The results must be the same object later passed to Render, and must outlive the jobs that
    // use it: CullAndRenderCamera calls WaitForJobs before its local goes out of scope. Callbacks
    // run while culling can disable the camera, so test GetEnabled again before rendering.
    void Cull(CullResults& results);
    void StandaloneCull(Shader* replacementShader, const std::string& replacementTag, CullResults& results);
    void CustomCull(const CameraCullingInput& input, CullResults& results);
    void Render(CullResults& results, ShaderPassContext& context, uint32_t renderFlags);
    void RenderWithParams(CullResults& results, ShaderPassContext& context, const CameraRenderingParams* params,
                          uint32_t renderFlags);
    void StandaloneRender(uint32_t renderFlags, Shader* replacementShader, const std::string& replacementTag);
    // The faces of faceMask (bit i = face i, +X -X +Y -Y +Z -Z) seen from the
    // camera's position into a readable ARGB32/RGB24 cubemap or a cube
    // render texture; the camera's settings are the same afterwards.
    bool RenderToCubemap(Texture* texture, int faceMask, CullFilterFunc* cullFilter = nullptr,
                         void* cullFilterData = nullptr);
    // A display module renders stereo eyes; this build has none, so no
    // camera is stereo and a stereo render draws nothing.
    bool IsStereo() const { return false; }
    void RenderStereo(uint32_t renderFlags);
    CameraRenderingParams GetRenderingParams() const;
    void SetupRender(ShaderPassContext& context, uint32_t renderFlags);
    void SetupRenderWithParams(ShaderPassContext& context, const CameraRenderingParams& params, uint32_t renderFlags);
    void SetCameraShaderProps(ShaderPassContext& context, const CameraRenderingParams& params);
    void Clear(bool colorOnly = false);
    void ClearViewport(uint32_t clearFlags, const ColorRGBA& color, const Rectf& rect);
    void RenderSkybox();
    void ClearWithSkybox(bool clearDepth);
    Material* GetSkyboxMaterial() const;
    void RenderDepthTextures(CullResults& results, ShaderPassContext& context, const CameraRenderingParams& params);
    void RenderDepthTexture(CullResults& results, ShaderPassContext& context, const CameraRenderingParams& params);
    void RenderDepthNormalsTexture(CullResults& results, ShaderPassContext& context,
                                   const CameraRenderingParams& params);
    Shader* GetDepthNormalsShader() const;
    void CleanupAfterRendering(CullResults* results);
    RenderTexture* GetBuiltinRenderTexture(int index) const;
    // (shadow distance, far clip)
    Vector2f CalculateShadowDistance() const;
    bool IsDepthTextureUsable() const;
    bool CalculateUsingHDR() const;
    bool CalculateNeedsIntermediateTarget() const;
    int CalculateAntiAliasing() const;
    bool NeedsGrabForImageEffects(bool needsIntermediate) const;
    Rectf GetCurrentTargetRect() const;

private:
    void DoRender(CullResults& results, uint32_t renderFlags);
    // The flare layer, then "OnRenderObject" of the scripts (unless the
    // flags leave scripts out).
    void RenderFlaresAndRenderObjects(uint32_t renderFlags);
    void ActivateCurrentTarget();
    void CalculateCullingParameters(CullResults& results) const;

    Matrix4x4f ImplicitProjection(float nearPlane, float farPlane) const;
    void MarkProjectionDirty();

    // Mutable so that the const getters can refill them. Code inside the class must check the
    // matching dirty flag before reading one of these directly, or it may see values from before
    // the last change.
    mutable Matrix4x4f m_WorldToCameraMatrix;
    mutable Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldToClipMatrix;
    mutable Matrix4x4f m_SkyboxProjectionMatrix;
    PPtr<CameraTargetTextureTag> m_TargetTexture;
    // Unlike m_TargetTexture, which is a reference by ID, these are raw surface pointers and do
    // not notice when the surface is freed. CameraManager::OnRenderTextureReleased looks for them
    // and resets the camera, so any new place that stores a surface needs the same treatment.
    RenderSurfaceBase* m_TargetColorBuffers[kMaxTargetBuffers] = {};
    int32_t m_TargetColorBufferCount = 1;
    RenderSurfaceBase* m_TargetDepthBuffer = nullptr;
    RenderTexture* m_TargetBuffersOriginatingRT[kMaxTargetBuffers] = {};
    uint32_t m_TargetDisplay = 0;
    int32_t m_TargetEye = 3;
    uint32_t m_ClearFlags = kClearSkybox;
    ColorRGBA m_BackGroundColor;
    Rectf m_NormalizedViewPortRect = Rectf(0, 0, 0, 0);
    BitField m_CullingMask;
    uint32_t m_EventMask = 0xFFFFFFFFu;
    float m_Depth = 0.0f;
    Vector3f m_Velocity = Vector3f(0, 0, 0);
    Vector3f m_LastPosition = Vector3f(0, 0, 0);
    // Orthographic size and field of view are separate fields, both serialized, so switching
    // m_Orthographic back and forth loses neither.
    float m_OrthographicSize = 5.0f;
    float m_FieldOfView = 60.0f;
    float m_NearClip = 0.3f;
    // Also stands in as the cull distance of layers without their own when layer culling is
    // planar.
    float m_FarClip = 1000.0f;
    int32_t m_RenderingPath = kRenderPathUsePlayerSettings;
    float m_LayerCullDistances[32] = {};
    float m_Aspect = 1.0f;
    int32_t m_TransparencySortMode = 0;
    int32_t m_DepthTextureMode = 0;
    // World-to-clip is computed from the view and projection matrices, so marking either of those
    // dirty must mark it dirty too. The reverse is not needed.
    mutable bool m_DirtyWorldToCameraMatrix = true;
    mutable bool m_DirtyProjectionMatrix = true;
    mutable bool m_DirtyWorldToClipMatrix = true;
    mutable bool m_DirtySkyboxProjectionMatrix = true;
    // One flag for each matrix that can be overridden. World-to-clip has a dirty flag but no flag
    // here, because it is only ever a product of the others.
    bool m_ImplicitWorldToCameraMatrix = true;
    bool m_ImplicitProjectionMatrix = true;
    bool m_ImplicitSkyboxProjectionMatrix = true;
    // Tells a derived aspect from one set by hand. Neither this flag nor m_Aspect is transferred,
    // so a loaded camera does not get a custom aspect back from its data.
    bool m_ImplicitAspect = true;
    bool m_Orthographic = false;
    bool m_OcclusionCulling = true;
    bool m_LayerCullSpherical = false;
    bool m_HDR = false;
    bool m_IsRendering = false;
    float m_StereoSeparation = 0.022f;
    float m_StereoConvergence = 10.0f;
    bool m_StereoMirrorMode = false;
    bool m_ProbeRenderFlag = false;

    bool m_IsCulling = false;
    bool m_UsingHDR = false;
    RenderLoop* m_RenderLoop = nullptr;
    IntermediateRendererList* m_IntermediateRenderers = nullptr;
    PPtr<Shader> m_ReplacementShader;
    // Kept as text, whereas CameraCullingInput carries the tag as a number, so a lookup lies
    // between the two.
    std::string m_ReplacementTag;
    RenderTexture* m_CurrentTargetTexture = nullptr;
    RenderTexture* m_DepthTexture = nullptr;
    RenderTexture* m_DepthNormalsTexture = nullptr;
    CameraShadowMapCache* m_ShadowCache = nullptr;
};

// The quoted names and the order of calls make up the stored format. Some names differ from the
// fields, such as "near clip plane" for m_NearClip, so renaming a field must not touch its string.
// Layer cull distances, event mask, depth texture mode, transparency sort mode and overridden
// matrices are not transferred and have to be set again after loading.
template <class TransferFunction> void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags", 0x800);
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor", 0x800);
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", 0x800);
    transfer.Transfer(m_Orthographic, "orthographic");
    // The bool before this leaves the stream at an odd offset, and the next value is a float.
    // Reader and writer must align at the same place, or what follows would be read from shifted
    // positions.
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
    transfer.Transfer(m_TargetEye, "m_TargetEye");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
    // One call covers both bools above, which are stored next to each other. A bool added to the
    // group belongs before this line.
    transfer.Align();
    transfer.Transfer(m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(m_StereoSeparation, "m_StereoSeparation");
    transfer.Transfer(m_StereoMirrorMode, "m_StereoMirrorMode");
}

// Device-independent helpers shared by the camera and the drawing code.
Matrix4x4f MakeRectOrtho(const Rectf& rect);
// The result replaces a; b is only read. Pass a copy if the first rectangle is still needed.
void IntersectRects(Rectf& a, const Rectf& b);
// Six planes (left, right, bottom, top, near, far) of a clip matrix.
void ExtractFrustumPlanes(const Matrix4x4f& clip, Plane planes[6]);
// ProjectPoint and UnprojectPoint undo each other only when they get the same cameraToWorld and
// viewport, and the second gets the inverse of the first one's viewProjection. Check the returned
// bool before using out, since not every point can be mapped.
bool ProjectPoint(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& viewProjection,
                  const RectInt& viewport, Vector3f& out);
bool UnprojectPoint(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& inverseViewProjection,
                    const RectInt& viewport, Vector3f& out);
