// VeltoEngine.Camera: properties, conversions, the camera list, replacement
// rendering and the rays of the mouse messages.
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/objects/GameObjectHelpers.h"
#include "Runtime/physics/Physics2D.h"
#include "Runtime/physics/Physics2DManager.h"
#include "Runtime/physics/physics3d/Physics3D.h"
#include "Runtime/shaders/Shader.h"

namespace
{
// Gives the camera as a reference, so the bindings below use it without a null test. They rely on
// ResolveSelf not returning when the receiver has no native camera.
Camera& Self(ScriptingObjectPtr self)
{
    return *ResolveSelf<Camera>(self);
}

float Camera_Get_Custom_PropFieldOfView(ScriptingObjectPtr self)
{
    return Self(self).GetFieldOfView();
}
float Camera_Get_Custom_PropNearClipPlane(ScriptingObjectPtr self)
{
    return Self(self).GetNear();
}
float Camera_Get_Custom_PropFarClipPlane(ScriptingObjectPtr self)
{
    return Self(self).GetFar();
}
float Camera_Get_Custom_PropOrthographicSize(ScriptingObjectPtr self)
{
    return Self(self).GetOrthographicSize();
}
void Camera_Set_Custom_PropOrthographicSize(ScriptingObjectPtr self, float value)
{
    Self(self).SetOrthographicSize(value);
}
float Camera_Get_Custom_PropDepth(ScriptingObjectPtr self)
{
    return Self(self).GetDepth();
}
float Camera_Get_Custom_PropAspect(ScriptingObjectPtr self)
{
    return Self(self).GetAspect();
}

// HDR needs float render targets and a path other than vertex-lit, not just
// the camera's own flag.
ScriptingBool Camera_Get_Custom_PropHdr(ScriptingObjectPtr self)
{
    // The result can be 0 although the camera's flag is on: the flag, the device and the rendering
    // path must all agree. The tests run in that order and the first failure ends the call.
    const Camera& camera = Self(self);
    if (!camera.GetHDR())
        return 0;
    const GfxCaps& caps = GetGfxCaps();
    // Index into the per-format support table, so it must stay in step with the numbering of the
    // render texture formats.
    constexpr int kARGBHalf = 2;
    // The format entry is read only once render textures as such are known to exist.
    if (!GetGfxCaps().hasRenderTextures || !caps.supportsRenderTextureFormat[kARGBHalf])
        return 0;
    // Asks for the path as calculated for this camera, so the answer can change between calls
    // without the flag being touched.
    return camera.CalculateRenderingPath() != kRenderPathVertexLit ? 1 : 0;
}

int32_t Camera_Get_Custom_PropCullingMask(ScriptingObjectPtr self)
{
    // The 32 layer bits cross as a signed int with the bits unchanged: a mask with all layers set
    // reads as -1 in scripts, and layer 31 alone as -2147483648.
    return static_cast<int32_t>(Self(self).GetCullingMask());
}
void Camera_Set_Custom_PropCullingMask(ScriptingObjectPtr self, int32_t value)
{
    // The reverse of the getter's cast: -1 from a script becomes 0xFFFFFFFF, which is all 32
    // layers.
    Self(self).SetCullingMask(static_cast<uint32_t>(value));
}
int32_t Camera_Get_Custom_PropEventMask(ScriptingObjectPtr self)
{
    // Same bit-for-bit cast as for the culling mask. PrepareMouseRay combines the two masks, so a
    // layer must be in both to be hit by the mouse rays.
    return static_cast<int32_t>(Self(self).GetEventMask());
}
int32_t Camera_Get_Custom_PropClearFlags(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(Self(self).GetClearFlags());
}
void Camera_Set_Custom_PropClearFlags(ScriptingObjectPtr self, int32_t value)
{
    // The flags are only reinterpreted as unsigned; unknown values are not filtered out here.
    Self(self).SetClearFlags(static_cast<uint32_t>(value));
}
int32_t Camera_Get_Custom_PropDepthTextureMode(ScriptingObjectPtr self)
{
    return Self(self).GetDepthTextureMode();
}
void Camera_Set_Custom_PropDepthTextureMode(ScriptingObjectPtr self, int32_t value)
{
    Self(self).SetDepthTextureMode(value);
}
// The rectangle is written through a pointer given by the caller instead of being returned. The
// pointer is used without a test, so it must refer to valid storage.
void Camera_CUSTOM_INTERNAL_get_pixelRect(ScriptingObjectPtr self, Rectf* out)
{
    *out = Self(self).GetScreenViewportRect();
}
ScriptingObjectPtr Camera_Get_Custom_PropTargetTexture(ScriptingObjectPtr self)
{
    // The camera holds its target as an instance ID, not as a pointer, so each read looks the
    // object up again before wrapping it.
    return GetOrCreateScriptingObject(InstanceIDToObject(Self(self).GetTargetTexture()));
}
void Camera_Set_Custom_PropTargetTexture(ScriptingObjectPtr self, ScriptingObjectPtr value)
{
    // Resolved first, so a bad receiver fails before the texture argument is examined.
    Camera& camera = Self(self);
    Object* texture = value ? GetCachedPtrOfScriptingObject(value) : nullptr;
    // A null argument and a wrapper whose native texture is gone both store ID 0, which stands for
    // no target.
    camera.SetTargetTexture(texture ? texture->GetInstanceID() : InstanceID(0));
}
// Like the pixel rectangle, the matrix goes into storage owned by the caller and is overwritten as
// a whole.
void Camera_CUSTOM_INTERNAL_get_worldToCameraMatrix(ScriptingObjectPtr self, Matrix4x4f* out)
{
    *out = Self(self).GetWorldToCameraMatrix();
}
void Camera_CUSTOM_INTERNAL_get_projectionMatrix(ScriptingObjectPtr self, Matrix4x4f* out)
{
    *out = Self(self).GetProjectionMatrix();
}

// The point comes in by address and the result goes back by value. This holds for the three
// conversions that follow too, and each reads the address without testing it.
Vector3f Camera_CUSTOM_INTERNAL_CALL_WorldToScreenPoint(ScriptingObjectPtr self, const Vector3f* position)
{
    return Self(self).WorldToScreenPoint(*position);
}
Vector3f Camera_CUSTOM_INTERNAL_CALL_WorldToViewportPoint(ScriptingObjectPtr self, const Vector3f* position)
{
    return Self(self).WorldToViewportPoint(*position);
}
Vector3f Camera_CUSTOM_INTERNAL_CALL_ScreenToWorldPoint(ScriptingObjectPtr self, const Vector3f* position)
{
    return Self(self).ScreenToWorldPoint(*position);
}
Vector3f Camera_CUSTOM_INTERNAL_CALL_ScreenToViewportPoint(ScriptingObjectPtr self, const Vector3f* position)
{
    return Self(self).ScreenToViewportPoint(*position);
}
Ray Camera_CUSTOM_INTERNAL_CALL_ScreenPointToRay(ScriptingObjectPtr self, const Vector3f* position)
{
    // The depth of the point is dropped, so only the pixel position chooses the ray: (100, 50, 7)
    // and (100, 50, 0) give the same one.
    return Self(self).ScreenPointToRay(Vector3f(position->x, position->y, 0.0f));
}

// A static property, so there is no receiver to resolve. The search for the main camera runs again
// on each read, so scripts that need it often do better to keep the result.
ScriptingObjectPtr Camera_Get_Custom_PropMain()
{
    return GetOrCreateScriptingObject(FindMainCamera());
}
ScriptingObjectPtr Camera_Get_Custom_PropCurrent()
{
    // Read from the manager, so the answer depends on what the manager has as current at the
    // moment of the call.
    return GetOrCreateScriptingObject(GetCameraManager().GetCurrentCamera());
}
int32_t Camera_Get_Custom_PropAllCamerasCount()
{
    const CameraManager& manager = GetCameraManager();
    // Cameras are kept in two lists, and the total is the sum of both: two screen cameras and one
    // texture camera give 3. GetAllCameras uses this same function, so the size a script reads
    // here is the size it needs there.
    return static_cast<int32_t>(manager.GetScreenCameras().size() + manager.GetTextureCameras().size());
}

// Fills the caller's array in place: screen cameras first, then texture cameras, then null up to
// the end. With three cameras and an array of five, elements 0 to 2 are set, 3 and 4 become null,
// and 3 is returned.
int32_t Camera_CUSTOM_GetAllCameras(ScriptingArrayPtr cameras)
{
    // The code below counts on the raise not returning, since it goes on to use the array.
    if (cameras == nullptr)
        RaiseNullException("(null)");
    const CameraManager& manager = GetCameraManager();
    const int32_t count = Camera_Get_Custom_PropAllCamerasCount();
    const int32_t length = GetScriptingArrayLength(cameras);
    // Checked before the first write, so an array that is too short is rejected unchanged. A
    // longer one is accepted.
    if (length < count)
        RaiseArgumentException("Passed in array to fill with cameras is to small to hold the number of cameras. Use "
                               "Camera.allCamerasCount to get the needed size.");
    int32_t index = 0;
    // Both lists share one running index, so the second continues where the first stopped, and the
    // padding loop starts where both ended.
    for (const std::vector<Camera*>* list : {&manager.GetScreenCameras(), &manager.GetTextureCameras()})
        for (Camera* camera : *list)
            SetScriptingArrayElement(cameras, index++, GetOrCreateScriptingObject(camera));
    // Clears what an earlier call may have left, so a reused array does not show cameras that have
    // since gone.
    for (; index < length; ++index)
        SetScriptingArrayElement(cameras, index, nullptr);
    return count;
}

void Camera_CUSTOM_CopyFrom(ScriptingObjectPtr self, ScriptingObjectPtr other)
{
    Camera& camera = Self(self);
    // A null argument and a wrapper with no native object both become a null pointer and meet the
    // same message. The cast is not checked at run time, so the managed signature has to guarantee
    // that this is a camera.
    Camera* source = other ? static_cast<Camera*>(GetCachedPtrOfScriptingObject(other)) : nullptr;
    VELTO_FAIL_IF(source == nullptr, "Camera to copy from must not be null");
    camera.CopyFrom(source);
}

// Renders the camera once, now, with the replacement shader (null allowed).
void Camera_CUSTOM_RenderWithShader(ScriptingObjectPtr self, ScriptingObjectPtr shader, ICallString replacementTag)
{
    Camera& camera = Self(self);
    // A missing shader is passed on as null, not treated as an error.
    Shader* replacement = shader ? static_cast<Shader*>(GetCachedPtrOfScriptingObject(shader)) : nullptr;
    // The null test has to come before the conversion. A null tag becomes an empty string, so the
    // render call gets a real string in both cases.
    const EngineString tag = replacementTag.IsNull() ? EngineString() : replacementTag.ToUTF8();
    // Built from pointer and length, so the copy does not depend on a terminating zero.
    camera.StandaloneRender(2u, replacement, std::string(tag.data(), tag.size()));
}

// Both rays: a usable distance and direction, and never layer 2.
bool PrepareMouseRay(const Camera& camera, const Ray* in, float distance, Ray& ray, int& mask)
{
    // The limit is the float epsilon, so zero, negative and vanishingly small distances give no
    // ray.
    if (distance < 1.1920929e-7f)
        return false;
    // The output is written before the direction is checked, so after a false result the ray may
    // already be changed while the mask is not. Callers may use them only after true.
    ray = *in;
    const float length = Magnitude(ray.direction);
    // Written as a negated comparison so that a NaN length is refused as well as a tiny one; this
    // also keeps the division below from dividing by zero.
    if (!(length > 1e-5f))
        return false;
    // With unit length, the distance is measured along the ray in world units: a direction of (0,
    // 0, 5) becomes (0, 0, 1).
    ray.direction = ray.direction / length;
    // A layer must be both drawn and open to events, and bit 2, with the value 4, is always
    // removed. With culling mask 15 and event mask 7 the common bits are 7, and the result is 3,
    // layers 0 and 1. A mask of 0 is not an error here.
    mask = static_cast<int>(camera.GetCullingMask() & camera.GetEventMask() & ~4u);
    return true;
}

// The game object of the closest 3D collider under the mouse ray (the
// collider's body's, when it has one), or null.
ScriptingObjectPtr Camera_CUSTOM_INTERNAL_CALL_RaycastTry(ScriptingObjectPtr self, const Ray* ray, float distance,
                                                          int32_t, int32_t)
{
    // Resolved before the physics test, so a bad receiver is reported even when there is no
    // physics to query.
    Camera& camera = Self(self);
    PhysXRaycast* physics = GetPhysXRaycast();
    Ray r;
    int mask = 0;
    // The null test comes first and short-circuits, so no ray is prepared without a 3D physics
    // backend. Either failure reads as nothing hit.
    if (physics == nullptr || !PrepareMouseRay(camera, ray, distance, r, mask))
        return nullptr;
    PhysicsQueryHit hit{};
    if (!physics->Raycast(r, mask, kQueryTriggerUseGlobal, hit, distance))
        return nullptr;
    return GetOrCreateScriptingObject(physics->GetHitGameObject(hit));
}

// The 2D counterpart of RaycastTry. It prepares the ray and mask in the same way, so both agree on
// which layers the mouse can reach, but asks the 2D world instead.
ScriptingObjectPtr Camera_CUSTOM_INTERNAL_CALL_RaycastTry2D(ScriptingObjectPtr self, const Ray* ray, float distance,
                                                            int32_t)
{
    Camera& camera = Self(self);
    // The service may be absent; the test below then returns null instead of failing.
    IPhysics2DWorld* physics = Service<IPhysics2DWorld>::Get();
    Ray r;
    int mask = 0;
    if (physics == nullptr || !PrepareMouseRay(camera, ray, distance, r, mask))
        return nullptr;
    RaycastHit2D hit{};
    // The query returns a number of hits, and 0 leaves nothing to look up.
    if (physics->GetRayIntersection(r, mask, &hit, distance) == 0)
        return nullptr;
    return GetOrCreateScriptingObject(physics->GetCollisionGameObject(hit));
}
} // namespace

void RegisterCameraBindings()
{
    // Each row ties a managed name to its function, and the text must match the managed
    // declaration letter for letter, including the INTERNAL_ prefixes. The static properties and
    // GetAllCameras take no receiver, which the managed side must mirror by declaring them static.
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.Camera::get_fieldOfView", &Camera_Get_Custom_PropFieldOfView},
        {"VeltoEngine.Camera::get_nearClipPlane", &Camera_Get_Custom_PropNearClipPlane},
        {"VeltoEngine.Camera::get_farClipPlane", &Camera_Get_Custom_PropFarClipPlane},
        {"VeltoEngine.Camera::get_orthographicSize", &Camera_Get_Custom_PropOrthographicSize},
        {"VeltoEngine.Camera::set_orthographicSize", &Camera_Set_Custom_PropOrthographicSize},
        {"VeltoEngine.Camera::get_depth", &Camera_Get_Custom_PropDepth},
        {"VeltoEngine.Camera::get_aspect", &Camera_Get_Custom_PropAspect},
        {"VeltoEngine.Camera::get_hdr", &Camera_Get_Custom_PropHdr},
        {"VeltoEngine.Camera::get_cullingMask", &Camera_Get_Custom_PropCullingMask},
        {"VeltoEngine.Camera::set_cullingMask", &Camera_Set_Custom_PropCullingMask},
        {"VeltoEngine.Camera::get_eventMask", &Camera_Get_Custom_PropEventMask},
        {"VeltoEngine.Camera::INTERNAL_get_pixelRect", &Camera_CUSTOM_INTERNAL_get_pixelRect},
        {"VeltoEngine.Camera::get_targetTexture", &Camera_Get_Custom_PropTargetTexture},
        {"VeltoEngine.Camera::set_targetTexture", &Camera_Set_Custom_PropTargetTexture},
        {"VeltoEngine.Camera::INTERNAL_get_worldToCameraMatrix", &Camera_CUSTOM_INTERNAL_get_worldToCameraMatrix},
        {"VeltoEngine.Camera::INTERNAL_get_projectionMatrix", &Camera_CUSTOM_INTERNAL_get_projectionMatrix},
        {"VeltoEngine.Camera::get_clearFlags", &Camera_Get_Custom_PropClearFlags},
        {"VeltoEngine.Camera::set_clearFlags", &Camera_Set_Custom_PropClearFlags},
        {"VeltoEngine.Camera::INTERNAL_CALL_WorldToScreenPoint", &Camera_CUSTOM_INTERNAL_CALL_WorldToScreenPoint},
        {"VeltoEngine.Camera::INTERNAL_CALL_WorldToViewportPoint", &Camera_CUSTOM_INTERNAL_CALL_WorldToViewportPoint},
        {"VeltoEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint", &Camera_CUSTOM_INTERNAL_CALL_ScreenToWorldPoint},
        {"VeltoEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint", &Camera_CUSTOM_INTERNAL_CALL_ScreenToViewportPoint},
        {"VeltoEngine.Camera::INTERNAL_CALL_ScreenPointToRay", &Camera_CUSTOM_INTERNAL_CALL_ScreenPointToRay},
        {"VeltoEngine.Camera::get_main", &Camera_Get_Custom_PropMain},
        {"VeltoEngine.Camera::get_current", &Camera_Get_Custom_PropCurrent},
        {"VeltoEngine.Camera::get_allCamerasCount", &Camera_Get_Custom_PropAllCamerasCount},
        {"VeltoEngine.Camera::GetAllCameras", &Camera_CUSTOM_GetAllCameras},
        {"VeltoEngine.Camera::RenderWithShader", &Camera_CUSTOM_RenderWithShader},
        {"VeltoEngine.Camera::CopyFrom", &Camera_CUSTOM_CopyFrom},
        {"VeltoEngine.Camera::get_depthTextureMode", &Camera_Get_Custom_PropDepthTextureMode},
        {"VeltoEngine.Camera::set_depthTextureMode", &Camera_Set_Custom_PropDepthTextureMode},
        {"VeltoEngine.Camera::INTERNAL_CALL_RaycastTry", &Camera_CUSTOM_INTERNAL_CALL_RaycastTry},
        {"VeltoEngine.Camera::INTERNAL_CALL_RaycastTry2D", &Camera_CUSTOM_INTERNAL_CALL_RaycastTry2D},
    };
    // The length follows from the array, so rows can be added or removed freely.
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
