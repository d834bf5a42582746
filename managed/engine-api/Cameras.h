/*
 * Declares the C++ side of the managed camera, screen and light types, together with the names
 * that tie them to the runtime. Camera's space conversions and ray tests are thin inline shells
 * that take structs by value and pass them on by reference to static INTERNAL_CALL_ functions,
 * with the camera as an explicit first argument. Display works differently: its objects carry an
 * opaque native handle, and the inline instance calls hand over that handle, not the object, to
 * static Impl functions. Both types also hold static state shared by the whole program: the three
 * camera callback slots, the display array, the main display and the display-change event.
 */
#pragma once
// VeltoEngine.Camera (properties, conversions, the camera list, the mouse-ray
// tests and the engine's per-camera callbacks), Display (the list of screens)
// and Light. Every member but the callback and display-list bookkeeping is an
// internal call.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/MathTypes.h"
#include "managed/engine-api/Objects.h"

#include <cstdint>

namespace VeltoEngine
{
struct RenderTexture;
struct RenderBuffer;
struct Shader;

// Numbering starts at 1, so a zero-filled value matches none of the enumerators.
enum class CameraClearFlags : int32_t
{
    Skybox = 1,
    SolidColor = 2,
    Depth = 3,
    Nothing = 4,
};

// Depth and DepthNormals occupy separate bits, so 1 | 2 = 3 can carry both. A scoped enum has no
// built-in | operator, so combining them takes casts.
enum class DepthTextureMode : int32_t
{
    None = 0,
    Depth = 1,
    DepthNormals = 2,
};

// UseGlobal is zero, so a value-initialised setting defers to the global one.
enum class QueryTriggerInteraction : int32_t
{
    UseGlobal = 0,
    Ignore = 1,
    Collide = 2,
};

struct Camera;

// Takes one Camera.
struct CameraCallback : ambrel::Delegate
{
};

struct Camera : Behaviour
{
    // One slot per event, shared by all cameras; a handler learns which camera is concerned from
    // its Camera argument.
    static CameraCallback* onPreCull;
    static CameraCallback* onPreRender;
    static CameraCallback* onPostRender;

    float get_fieldOfView();
    float get_nearClipPlane();
    float get_farClipPlane();
    float get_orthographicSize();
    void set_orthographicSize(float value);
    float get_depth();
    float get_aspect();
    bool get_hdr();
    int32_t get_cullingMask();
    void set_cullingMask(int32_t value);
    int32_t get_eventMask();
    // The struct comes back through the reference here and by value from get_pixelRect; the two
    // matrix properties below are split the same way.
    void INTERNAL_get_pixelRect(Rect& value);
    Rect get_pixelRect();
    RenderTexture* get_targetTexture();
    void set_targetTexture(RenderTexture* value);
    void INTERNAL_get_worldToCameraMatrix(Matrix4x4& value);
    Matrix4x4 get_worldToCameraMatrix();
    void INTERNAL_get_projectionMatrix(Matrix4x4& value);
    Matrix4x4 get_projectionMatrix();
    CameraClearFlags get_clearFlags();
    void set_clearFlags(CameraClearFlags value);
    DepthTextureMode get_depthTextureMode();
    void set_depthTextureMode(DepthTextureMode value);

    // These are static, so the camera is an ordinary argument. The reference refers to the inline
    // wrapper's own by-value parameter, so a write through it would not reach the wrapper's
    // caller.
    static Vector3 INTERNAL_CALL_WorldToScreenPoint(Camera* self, Vector3& position);
    static Vector3 INTERNAL_CALL_WorldToViewportPoint(Camera* self, Vector3& position);
    static Vector3 INTERNAL_CALL_ScreenToWorldPoint(Camera* self, Vector3& position);
    static Vector3 INTERNAL_CALL_ScreenToViewportPoint(Camera* self, Vector3& position);
    static Ray INTERNAL_CALL_ScreenPointToRay(Camera* self, Vector3& position);
    Vector3 WorldToScreenPoint(Vector3 position) { return INTERNAL_CALL_WorldToScreenPoint(this, position); }
    Vector3 WorldToViewportPoint(Vector3 position) { return INTERNAL_CALL_WorldToViewportPoint(this, position); }
    Vector3 ScreenToWorldPoint(Vector3 position) { return INTERNAL_CALL_ScreenToWorldPoint(this, position); }
    Vector3 ScreenToViewportPoint(Vector3 position) { return INTERNAL_CALL_ScreenToViewportPoint(this, position); }
    Ray ScreenPointToRay(Vector3 position) { return INTERNAL_CALL_ScreenPointToRay(this, position); }

    static Camera* get_main();
    static Camera* get_current();
    static int32_t get_allCamerasCount();
    // The caller supplies the array; get_allCamerasCount gives the number to size it by.
    static void GetAllCameras(ambrel::ArrayOf<Camera*>* cameras);

    void RenderWithShader(Shader* shader, String* replacementTag);
    void CopyFrom(Camera* other);

    static GameObject* INTERNAL_CALL_RaycastTry(Camera* self, Ray& ray, float distance, int32_t layerMask,
                                                QueryTriggerInteraction queryTriggerInteraction);
    static GameObject* INTERNAL_CALL_RaycastTry2D(Camera* self, Ray& ray, float distance, int32_t layerMask);
    // Leaves callers no say over triggers: UseGlobal is passed whatever the ray or mask.
    GameObject* RaycastTry(Ray ray, float distance, int32_t layerMask)
    {
        return INTERNAL_CALL_RaycastTry(this, ray, distance, layerMask, QueryTriggerInteraction::UseGlobal);
    }
    GameObject* RaycastTry2D(Ray ray, float distance, int32_t layerMask)
    {
        return INTERNAL_CALL_RaycastTry2D(this, ray, distance, layerMask);
    }

    // Called by the engine by name.
    static void FireOnPreCull(Camera* cam);
    static void FireOnPreRender(Camera* cam);
    static void FireOnPostRender(Camera* cam);
};

// No arguments.
struct DisplaysUpdatedDelegate : ambrel::Delegate
{
};

struct Display : Object
{
    // Opaque to this code, which just stores it and passes it on. The offset assertion after the
    // struct pins it to byte 16, so a field cannot be put ahead of it unnoticed.
    void* nativeDisplay;

    static ambrel::ArrayOf<Display*>* displays;
    static Display* _mainDisplay;
    static DisplaysUpdatedDelegate* onDisplaysUpdated;

    // An ordinary method, not a C++ constructor, so allocating a Display and initialising it are
    // separate steps. A display set up this way passes a null handle to the Impl calls.
    void Ctor() { nativeDisplay = nullptr; }
    void CtorWithHandle(void* handle) { nativeDisplay = handle; }
    static void Cctor();
    static Display* NewDisplay(void* handle);

    static Display* get_main();
    static ambrel::ArrayOf<Display*>* get_displays();
    int32_t get_renderingWidth();
    int32_t get_renderingHeight();
    int32_t get_systemWidth();
    int32_t get_systemHeight();
    RenderBuffer get_colorBuffer();
    RenderBuffer get_depthBuffer();
    // Same as Activate(0, 0, 60).
    void Activate() { ActivateDisplayImpl(nativeDisplay, 0, 0, 60); }
    void Activate(int32_t width, int32_t height, int32_t refreshRate)
    {
        ActivateDisplayImpl(nativeDisplay, width, height, refreshRate);
    }
    void SetParams(int32_t width, int32_t height, int32_t x, int32_t y)
    {
        SetParamsImpl(nativeDisplay, width, height, x, y);
    }
    void SetRenderingResolution(int32_t width, int32_t height)
    {
        SetRenderingResolutionImpl(nativeDisplay, width, height);
    }
    static Vector3 RelativeMouseAt(Vector3 inputMouseCoordinates);

    // Takes an array of handles. The parameter shares its name with the instance field but is
    // unrelated to it, and a static function has no instance field to confuse it with.
    static void RecreateDisplayList(Ref<ambrel::ArrayOf<void*>> nativeDisplay);
    static void FireDisplaysUpdated();
    static void add_onDisplaysUpdated(DisplaysUpdatedDelegate* value);
    static void remove_onDisplaysUpdated(DisplaysUpdatedDelegate* value);

    // One call yields both extents through the references, while the public getters return width
    // and height one at a time.
    static void GetRenderingExtImpl(void* nativeDisplay, int32_t& w, int32_t& h);
    static void GetSystemExtImpl(void* nativeDisplay, int32_t& w, int32_t& h);
    static void GetRenderingBuffersImpl(void* nativeDisplay, RenderBuffer& color, RenderBuffer& depth);
    static void ActivateDisplayImpl(void* nativeDisplay, int32_t width, int32_t height, int32_t refreshRate);
    static void SetParamsImpl(void* nativeDisplay, int32_t width, int32_t height, int32_t x, int32_t y);
    static void SetRenderingResolutionImpl(void* nativeDisplay, int32_t width, int32_t height);
    // Hands back three integers, the return value plus rx and ry, as many as the Vector3 of
    // RelativeMouseAt has components.
    static int32_t RelativeMouseAtImpl(int32_t x, int32_t y, int32_t& rx, int32_t& ry);
};
AMBREL_ASSERT_OFFSET(Display, nativeDisplay, 16)

struct Light : Behaviour
{
    void set_intensity(float value);
};
} // namespace VeltoEngine

// Placed outside the namespace, hence the qualified first arguments. The compiler cannot compare
// the strings with the managed names, so a misspelling still builds.
AMBREL_MANAGED_NAME(VeltoEngine::CameraClearFlags, "VeltoEngine", "CameraClearFlags")
AMBREL_MANAGED_NAME(VeltoEngine::DepthTextureMode, "VeltoEngine", "DepthTextureMode")
AMBREL_MANAGED_NAME(VeltoEngine::QueryTriggerInteraction, "VeltoEngine", "QueryTriggerInteraction")
AMBREL_MANAGED_NAME(VeltoEngine::CameraCallback, "VeltoEngine", "CameraCallback")
AMBREL_MANAGED_NAME(VeltoEngine::Camera, "VeltoEngine", "Camera")
AMBREL_MANAGED_NAME(VeltoEngine::DisplaysUpdatedDelegate, "VeltoEngine", "DisplaysUpdatedDelegate")
AMBREL_MANAGED_NAME(VeltoEngine::Display, "VeltoEngine", "Display")
AMBREL_MANAGED_NAME(VeltoEngine::Light, "VeltoEngine", "Light")
