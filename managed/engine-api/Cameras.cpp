// Camera, Display and Light: the internal-call wrappers, the callback and
// display-list bookkeeping, and the registration.
#include "managed/engine-api/Cameras.h"

#include "managed/engine-api/Graphics.h"
#include "managed/engine-api/Materials.h"
#include "managed/engine-api/Objects.h"

#include <cmath>

namespace VeltoEngine
{
namespace
{
// Runs one of the static camera delegates with cam as its argument, and is shared by the three
// FireOn methods. The delegate arrives as a plain pointer value, so a handler that replaces the
// static field while it runs does not change which delegate this call is using.
void FireCameraCallback(CameraCallback* callback, Camera* cam)
{
    // A null delegate means that nobody has subscribed, which is the normal state at start-up, so
    // it returns quietly instead of raising.
    if (callback == nullptr)
        return;
    // A reference-type argument goes into the array as the object pointer itself, not as the
    // address of the variable holding it.
    void* args[] = {cam};
    Object* exception = nullptr;
    // A managed exception from a handler comes back through the last argument. It has to be tested
    // after the call and raised again, otherwise the failure would vanish and the caller would
    // carry on as if the handlers had succeeded.
    ambrel::InvokeDelegate(callback, args, &exception);
    if (exception != nullptr)
        ambrel::Raise(exception);
}

// Narrows the untyped result of combining or removing delegates to the event's own type. The add
// and remove accessors both go through it before they store anything, so a failed cast leaves the
// event field as it was.
DisplaysUpdatedDelegate* AsDisplaysUpdated(ambrel::Delegate* d)
{
    // The test is for the exact class, not for a base class. That is enough because the delegate
    // type is registered as sealed. Null skips the test and is returned as null, so an event with
    // no handlers can still be stored.
    if (d != nullptr && d->klass != ManagedClassOf<DisplaysUpdatedDelegate>())
        RaiseInvalidCast(d->klass, ManagedClassOf<DisplaysUpdatedDelegate>());
    return static_cast<DisplaysUpdatedDelegate*>(d);
}
} // namespace

// ---- Camera --------------------------------------------------------------------------------------
CameraCallback* Camera::onPreCull = nullptr;
// Like the other two callback fields, this starts null, which FireCameraCallback treats as nothing
// to call. The storage is also registered by address as a public static field, so code that goes
// through the registered field and FireOnPreRender see the same delegate.
CameraCallback* Camera::onPreRender = nullptr;
CameraCallback* Camera::onPostRender = nullptr;

// The pattern for the instance wrappers that follow: the string is the managed signature, which
// leaves the object out, while the function pointer type must list it first. So
// "get_fieldOfView()" pairs with float (*)(Camera*), and a setter taking "(System.Single)" pairs
// with void (*)(Camera*, float). Change one side and the other must change with it.
float Camera::get_fieldOfView()
{
    return AMBREL_ICALL("VeltoEngine.Camera::get_fieldOfView()", float (*)(Camera*))(this);
}
float Camera::get_nearClipPlane()
{
    return AMBREL_ICALL("VeltoEngine.Camera::get_nearClipPlane()", float (*)(Camera*))(this);
}
float Camera::get_farClipPlane()
{
    return AMBREL_ICALL("VeltoEngine.Camera::get_farClipPlane()", float (*)(Camera*))(this);
}
float Camera::get_orthographicSize()
{
    return AMBREL_ICALL("VeltoEngine.Camera::get_orthographicSize()", float (*)(Camera*))(this);
}
void Camera::set_orthographicSize(float value)
{
    AMBREL_ICALL("VeltoEngine.Camera::set_orthographicSize(System.Single)", void (*)(Camera*, float))(this, value);
}
float Camera::get_depth()
{
    return AMBREL_ICALL("VeltoEngine.Camera::get_depth()", float (*)(Camera*))(this);
}
float Camera::get_aspect()
{
    return AMBREL_ICALL("VeltoEngine.Camera::get_aspect()", float (*)(Camera*))(this);
}
bool Camera::get_hdr()
{
    // The native side answers with a 32-bit integer, so the pointer type says int32_t and the
    // comparison turns any nonzero value into true. Declaring the pointer as returning bool would
    // read just part of that result.
    return AMBREL_ICALL("VeltoEngine.Camera::get_hdr()", int32_t(*)(Camera*))(this) != 0;
}
int32_t Camera::get_cullingMask()
{
    return AMBREL_ICALL("VeltoEngine.Camera::get_cullingMask()", int32_t(*)(Camera*))(this);
}
void Camera::set_cullingMask(int32_t value)
{
    // The mask is passed as a plain 32-bit pattern, so a value with the top bit set is a negative
    // number here, such as -1 for all 32 bits set.
    AMBREL_ICALL("VeltoEngine.Camera::set_cullingMask(System.Int32)", void (*)(Camera*, int32_t))(this, value);
}
int32_t Camera::get_eventMask()
{
    return AMBREL_ICALL("VeltoEngine.Camera::get_eventMask()", int32_t(*)(Camera*))(this);
}
// A struct result that travels through an out parameter: the managed "Rect&" becomes a Rect* in
// the native signature, and the caller owns the storage. The two matrix getters below work the
// same way.
void Camera::INTERNAL_get_pixelRect(Rect& value)
{
    AMBREL_ICALL("VeltoEngine.Camera::INTERNAL_get_pixelRect(VeltoEngine.Rect&)", void (*)(Camera*, Rect*))
    (this, &value);
}
Rect Camera::get_pixelRect()
{
    // Zeroed before its address is handed out, so the returned rectangle has defined contents even
    // if the native call writes nothing.
    Rect value{};
    INTERNAL_get_pixelRect(value);
    return value;
}
RenderTexture* Camera::get_targetTexture()
{
    return AMBREL_ICALL("VeltoEngine.Camera::get_targetTexture()", RenderTexture * (*)(Camera*))(this);
}
void Camera::set_targetTexture(RenderTexture* value)
{
    // The texture pointer is handed on without a test, so a null value reaches the native setter
    // as null.
    AMBREL_ICALL("VeltoEngine.Camera::set_targetTexture(VeltoEngine.RenderTexture)", void (*)(Camera*, RenderTexture*))
    (this, value);
}
void Camera::INTERNAL_get_worldToCameraMatrix(Matrix4x4& value)
{
    AMBREL_ICALL("VeltoEngine.Camera::INTERNAL_get_worldToCameraMatrix(VeltoEngine.Matrix4x4&)",
                 void (*)(Camera*, Matrix4x4*))
    (this, &value);
}
Matrix4x4 Camera::get_worldToCameraMatrix()
{
    // The matrix is a local filled in by the native call and then returned by value, so the caller
    // gets a snapshot. Changing it does not alter the camera.
    Matrix4x4 value{};
    INTERNAL_get_worldToCameraMatrix(value);
    return value;
}
void Camera::INTERNAL_get_projectionMatrix(Matrix4x4& value)
{
    AMBREL_ICALL("VeltoEngine.Camera::INTERNAL_get_projectionMatrix(VeltoEngine.Matrix4x4&)",
                 void (*)(Camera*, Matrix4x4*))
    (this, &value);
}
Matrix4x4 Camera::get_projectionMatrix()
{
    Matrix4x4 value{};
    INTERNAL_get_projectionMatrix(value);
    return value;
}
CameraClearFlags Camera::get_clearFlags()
{
    // Enums cross the native boundary as int32_t and are cast on this side. The width has to agree
    // with the DefineEnum<int32_t> registrations at the end of the file.
    return static_cast<CameraClearFlags>(
        AMBREL_ICALL("VeltoEngine.Camera::get_clearFlags()", int32_t(*)(Camera*))(this));
}
void Camera::set_clearFlags(CameraClearFlags value)
{
    AMBREL_ICALL("VeltoEngine.Camera::set_clearFlags(VeltoEngine.CameraClearFlags)", void (*)(Camera*, int32_t))
    (this, static_cast<int32_t>(value));
}
DepthTextureMode Camera::get_depthTextureMode()
{
    return static_cast<DepthTextureMode>(
        AMBREL_ICALL("VeltoEngine.Camera::get_depthTextureMode()", int32_t(*)(Camera*))(this));
}
void Camera::set_depthTextureMode(DepthTextureMode value)
{
    // The signature string keeps the managed enum's name although the C++ argument is an int32_t:
    // the string identifies the call, while the pointer type describes how the argument is passed.
    AMBREL_ICALL("VeltoEngine.Camera::set_depthTextureMode(VeltoEngine.DepthTextureMode)", void (*)(Camera*, int32_t))
    (this, static_cast<int32_t>(value));
}

// Unlike the instance wrappers above, the INTERNAL_CALL_ family takes the camera as an explicit
// first parameter, so the managed signature string names VeltoEngine.Camera as well. The position
// goes in by address to match "Vector3&", and the result comes back by value rather than through
// an out parameter.
Vector3 Camera::INTERNAL_CALL_WorldToScreenPoint(Camera* self, Vector3& position)
{
    return AMBREL_ICALL("VeltoEngine.Camera::INTERNAL_CALL_WorldToScreenPoint(VeltoEngine.Camera,VeltoEngine.Vector3&)",
                        Vector3(*)(Camera*, Vector3*))(self, &position);
}
Vector3 Camera::INTERNAL_CALL_WorldToViewportPoint(Camera* self, Vector3& position)
{
    return AMBREL_ICALL(
        "VeltoEngine.Camera::INTERNAL_CALL_WorldToViewportPoint(VeltoEngine.Camera,VeltoEngine.Vector3&)",
        Vector3(*)(Camera*, Vector3*))(self, &position);
}
Vector3 Camera::INTERNAL_CALL_ScreenToWorldPoint(Camera* self, Vector3& position)
{
    return AMBREL_ICALL("VeltoEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint(VeltoEngine.Camera,VeltoEngine.Vector3&)",
                        Vector3(*)(Camera*, Vector3*))(self, &position);
}
Vector3 Camera::INTERNAL_CALL_ScreenToViewportPoint(Camera* self, Vector3& position)
{
    return AMBREL_ICALL(
        "VeltoEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint(VeltoEngine.Camera,VeltoEngine.Vector3&)",
        Vector3(*)(Camera*, Vector3*))(self, &position);
}
// Same calling form as the point conversions, but the native function returns a whole Ray by
// value, so the return type in the pointer cast has to stay Ray for the result to be read
// correctly.
Ray Camera::INTERNAL_CALL_ScreenPointToRay(Camera* self, Vector3& position)
{
    return AMBREL_ICALL("VeltoEngine.Camera::INTERNAL_CALL_ScreenPointToRay(VeltoEngine.Camera,VeltoEngine.Vector3&)",
                        Ray(*)(Camera*, Vector3*))(self, &position);
}

Camera* Camera::get_main()
{
    // A static managed method: the native function takes no arguments, so no camera pointer is
    // passed. get_current and get_allCamerasCount follow the same form.
    return AMBREL_ICALL("VeltoEngine.Camera::get_main()", Camera * (*)())();
}
Camera* Camera::get_current()
{
    return AMBREL_ICALL("VeltoEngine.Camera::get_current()", Camera * (*)())();
}
int32_t Camera::get_allCamerasCount()
{
    return AMBREL_ICALL("VeltoEngine.Camera::get_allCamerasCount()", int32_t(*)())();
}
// Has the native side work on an array that the caller supplies. Nothing is allocated or resized
// here, so the caller must choose the length beforehand, for which get_allCamerasCount gives a
// number.
void Camera::GetAllCameras(ambrel::ArrayOf<Camera*>* cameras)
{
    // The native function returns an int32_t that this void method drops. The pointer type still
    // declares it, because it has to describe the native signature and not the wrapper's.
    AMBREL_ICALL("VeltoEngine.Camera::GetAllCameras(VeltoEngine.Camera[])", int32_t(*)(ambrel::ArrayOf<Camera*>*))
    (cameras);
}

void Camera::RenderWithShader(Shader* shader, String* replacementTag)
{
    AMBREL_ICALL("VeltoEngine.Camera::RenderWithShader(VeltoEngine.Shader,System.String)",
                 void (*)(Camera*, Shader*, String*))
    (this, shader, replacementTag);
}
void Camera::CopyFrom(Camera* other)
{
    AMBREL_ICALL("VeltoEngine.Camera::CopyFrom(VeltoEngine.Camera)", void (*)(Camera*, Camera*))(this, other);
}

// The ray goes by address, while the distance and layer mask go by value and unchanged, without
// any clamping on this side. The trigger setting is an enum and is therefore narrowed to int32_t
// like the others.
GameObject* Camera::INTERNAL_CALL_RaycastTry(Camera* self, Ray& ray, float distance, int32_t layerMask,
                                             QueryTriggerInteraction queryTriggerInteraction)
{
    // The adjacent literals join into a single signature string. The first piece ends in a comma
    // and the second starts without a space, and a space added at the join would make it a
    // different name.
    return AMBREL_ICALL("VeltoEngine.Camera::INTERNAL_CALL_RaycastTry(VeltoEngine.Camera,VeltoEngine.Ray&,"
                        "System.Single,System.Int32,VeltoEngine.QueryTriggerInteraction)",
                        GameObject * (*)(Camera*, Ray*, float, int32_t, int32_t))(
        self, &ray, distance, layerMask, static_cast<int32_t>(queryTriggerInteraction));
}
GameObject* Camera::INTERNAL_CALL_RaycastTry2D(Camera* self, Ray& ray, float distance, int32_t layerMask)
{
    // The 2D form has no trigger argument, so both the signature string and the pointer type are
    // one parameter shorter than in the 3D call above.
    return AMBREL_ICALL("VeltoEngine.Camera::INTERNAL_CALL_RaycastTry2D(VeltoEngine.Camera,VeltoEngine.Ray&,"
                        "System.Single,System.Int32)",
                        GameObject * (*)(Camera*, Ray*, float, int32_t))(self, &ray, distance, layerMask);
}

// The three Fire methods differ just in which static field they read. The field is read at the
// moment of the call, so a handler stored beforehand takes part, and an exception from it reaches
// whoever called this method.
void Camera::FireOnPreCull(Camera* cam)
{
    FireCameraCallback(onPreCull, cam);
}
void Camera::FireOnPreRender(Camera* cam)
{
    FireCameraCallback(onPreRender, cam);
}
void Camera::FireOnPostRender(Camera* cam)
{
    FireCameraCallback(onPostRender, cam);
}

// ---- Display -------------------------------------------------------------------------------------
ambrel::ArrayOf<Display*>* Display::displays = nullptr;
// Kept in step with the list: Cctor and RecreateDisplayList both set it to element 0 of the array
// they have just stored in displays.
Display* Display::_mainDisplay = nullptr;
DisplaysUpdatedDelegate* Display::onDisplaysUpdated = nullptr;

// Allocates a Display and runs its handle constructor by hand. Both places that build a display
// list use it, so their entries are set up alike.
Display* Display::NewDisplay(void* handle)
{
    auto* display = static_cast<Display*>(ambrel::NewObject(ManagedClassOf<Display>()));
    display->CtorWithHandle(handle);
    return display;
}

// The runtime has no type initialiser of its own: the statics are made on
// first use, as the type's static constructor would.
void Display::Cctor()
{
    // Until the engine supplies real handles, the list holds one display with a null native
    // handle. That gives get_main and get_displays something to return before RecreateDisplayList
    // has ever run.
    auto* list = static_cast<ambrel::ArrayOf<Display*>*>(ambrel::NewArray(ManagedClassOf<Display>(), 1));
    (*list)[0] = NewDisplay(nullptr);
    // Storing displays is what marks the statics as made, since EnsureDisplayStatics tests this
    // field and no other.
    displays = list;
    _mainDisplay = (*list)[0];
    onDisplaysUpdated = nullptr;
}

namespace
{
void EnsureDisplayStatics()
{
    // A non-null list counts as initialised, whoever stored it. If RecreateDisplayList ran first,
    // Cctor is skipped and the engine's list is kept rather than being replaced by the one-entry
    // default.
    if (Display::displays == nullptr)
        Display::Cctor();
}
} // namespace

// Makes the statics first, so an early caller gets the default display instead of null. Code that
// reads _mainDisplay directly does not get that guarantee.
Display* Display::get_main()
{
    EnsureDisplayStatics();
    return _mainDisplay;
}

// Returns the stored array itself, not a copy, so a caller that writes to an element changes what
// later callers see. After RecreateDisplayList, an array fetched earlier is no longer the current
// one.
ambrel::ArrayOf<Display*>* Display::get_displays()
{
    EnsureDisplayStatics();
    return displays;
}

int32_t Display::get_renderingWidth()
{
    // The native call reports width and height together, so both need storage even though one is
    // thrown away. Starting at 0 means that the result is 0 if the call leaves them untouched.
    int32_t w = 0, h = 0;
    GetRenderingExtImpl(nativeDisplay, w, h);
    return w;
}
int32_t Display::get_renderingHeight()
{
    int32_t w = 0, h = 0;
    GetRenderingExtImpl(nativeDisplay, w, h);
    return h;
}
// Same shape as get_renderingWidth but with the system extents, which are a separate native query,
// so the two widths need not be equal.
int32_t Display::get_systemWidth()
{
    int32_t w = 0, h = 0;
    GetSystemExtImpl(nativeDisplay, w, h);
    return w;
}
int32_t Display::get_systemHeight()
{
    int32_t w = 0, h = 0;
    GetSystemExtImpl(nativeDisplay, w, h);
    return h;
}
RenderBuffer Display::get_colorBuffer()
{
    // Both buffers are fetched in a single native call and the unwanted one is dropped. The
    // argument order, colour before depth, is what tells this getter from get_depthBuffer, since
    // the two have the same type and a swap would still compile.
    RenderBuffer color{}, depth{};
    GetRenderingBuffersImpl(nativeDisplay, color, depth);
    return color;
}
RenderBuffer Display::get_depthBuffer()
{
    RenderBuffer color{}, depth{};
    GetRenderingBuffersImpl(nativeDisplay, color, depth);
    return depth;
}

// Packs three integers into one vector: x and y are the position the native call writes back, and
// z is the display number it returns. For an input of (100.7, -0.5, 0) the native call receives
// 100 and 0; if it writes back 20 and 30 and returns 1, the result is (20, 30, 1). The input's z
// is never read.
Vector3 Display::RelativeMouseAt(Vector3 inputMouseCoordinates)
{
    int32_t rx = 0, ry = 0;
    // Truncation toward zero, as a cast to int does.
    const int32_t x = static_cast<int32_t>(inputMouseCoordinates.x);
    const int32_t y = static_cast<int32_t>(inputMouseCoordinates.y);
    const int32_t display = RelativeMouseAtImpl(x, y, rx, ry);
    return Vector3{static_cast<float>(rx), static_cast<float>(ry), static_cast<float>(display)};
}

// Replaces the whole list with one new Display per native handle, in the same order. With three
// handles, displays gets three entries and the main display is the first. Existing Display objects
// are not reused, even for a handle that was already listed, so a Display kept from before the
// call is a different object from the new entry. The parameter is an array of handles and hides
// the field of the same name.
void Display::RecreateDisplayList(Ref<ambrel::ArrayOf<void*>> nativeDisplay)
{
    auto* list =
        static_cast<ambrel::ArrayOf<Display*>*>(ambrel::NewArray(ManagedClassOf<Display>(), nativeDisplay->length));
    // The new list is filled completely before it is stored, so displays never points to an array
    // that is still missing entries.
    for (uintptr_t i = 0; i < nativeDisplay->length; ++i)
        (*list)[i] = NewDisplay((*nativeDisplay)[i]);
    displays = list;
    // The main display is element 0, so an empty handle array cannot provide one and raises the
    // exception that managed indexing would. The list has already been stored by then: displays is
    // left as the empty array, while _mainDisplay still refers to the earlier display.
    if (list->length == 0)
        ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "IndexOutOfRangeException",
                                           "Index was outside the bounds of the array."));
    _mainDisplay = (*list)[0];
}

// Tells subscribers about a display change. It does not rebuild the list itself, so handlers see
// whatever displays holds at that moment; a caller that wants them to see new displays must run
// RecreateDisplayList first.
void Display::FireDisplaysUpdated()
{
    if (onDisplaysUpdated == nullptr)
        return;
    Object* exception = nullptr;
    // The handlers take no parameters, which is why the argument array is null. This matches the
    // empty parameter list that Invoke is registered with below.
    ambrel::InvokeDelegate(onDisplaysUpdated, nullptr, &exception);
    if (exception != nullptr)
        ambrel::Raise(exception);
}

// Stores the combined delegate in place of the old one rather than changing it in place, so a
// FireDisplaysUpdated that is already running keeps the delegate it started with.
void Display::add_onDisplaysUpdated(DisplaysUpdatedDelegate* value)
{
    onDisplaysUpdated = AsDisplaysUpdated(ambrel::CombineDelegates(onDisplaysUpdated, value));
}

// The field takes whatever delegate is left after the removal. A null result passes the cast, and
// FireDisplaysUpdated then returns without calling anything.
void Display::remove_onDisplaysUpdated(DisplaysUpdatedDelegate* value)
{
    onDisplaysUpdated = AsDisplaysUpdated(ambrel::RemoveDelegate(onDisplaysUpdated, value));
}

// The native display functions work on the raw handle, not on the Display object, so the pointer
// type starts with void* where the camera wrappers have Camera*. System.IntPtr in the string
// corresponds to that void*.
void Display::GetRenderingExtImpl(void* nativeDisplay, int32_t& w, int32_t& h)
{
    AMBREL_ICALL("VeltoEngine.Display::GetRenderingExtImpl(System.IntPtr,System.Int32&,System.Int32&)",
                 void (*)(void*, int32_t*, int32_t*))
    (nativeDisplay, &w, &h);
}
void Display::GetSystemExtImpl(void* nativeDisplay, int32_t& w, int32_t& h)
{
    AMBREL_ICALL("VeltoEngine.Display::GetSystemExtImpl(System.IntPtr,System.Int32&,System.Int32&)",
                 void (*)(void*, int32_t*, int32_t*))
    (nativeDisplay, &w, &h);
}
void Display::GetRenderingBuffersImpl(void* nativeDisplay, RenderBuffer& color, RenderBuffer& depth)
{
    AMBREL_ICALL("VeltoEngine.Display::GetRenderingBuffersImpl(System.IntPtr,VeltoEngine.RenderBuffer&,"
                 "VeltoEngine.RenderBuffer&)",
                 void (*)(void*, RenderBuffer*, RenderBuffer*))
    (nativeDisplay, &color, &depth);
}
void Display::ActivateDisplayImpl(void* nativeDisplay, int32_t width, int32_t height, int32_t refreshRate)
{
    AMBREL_ICALL("VeltoEngine.Display::ActivateDisplayImpl(System.IntPtr,System.Int32,System.Int32,System.Int32)",
                 void (*)(void*, int32_t, int32_t, int32_t))
    (nativeDisplay, width, height, refreshRate);
}
// Size comes before position: width, height, x, y. All four are int32_t, so arguments in the wrong
// order would compile without complaint.
void Display::SetParamsImpl(void* nativeDisplay, int32_t width, int32_t height, int32_t x, int32_t y)
{
    AMBREL_ICALL("VeltoEngine.Display::SetParamsImpl(System.IntPtr,System.Int32,System.Int32,System.Int32,"
                 "System.Int32)",
                 void (*)(void*, int32_t, int32_t, int32_t, int32_t))
    (nativeDisplay, width, height, x, y);
}
void Display::SetRenderingResolutionImpl(void* nativeDisplay, int32_t width, int32_t height)
{
    AMBREL_ICALL("VeltoEngine.Display::SetRenderingResolutionImpl(System.IntPtr,System.Int32,System.Int32)",
                 void (*)(void*, int32_t, int32_t))
    (nativeDisplay, width, height);
}
// Produces three results: the position through rx and ry, and a display number as the return
// value. RelativeMouseAt gathers them into one vector.
int32_t Display::RelativeMouseAtImpl(int32_t x, int32_t y, int32_t& rx, int32_t& ry)
{
    return AMBREL_ICALL("VeltoEngine.Display::RelativeMouseAtImpl(System.Int32,System.Int32,System.Int32&,"
                        "System.Int32&)",
                        int32_t(*)(int32_t, int32_t, int32_t*, int32_t*))(x, y, &rx, &ry);
}

// ---- Light ---------------------------------------------------------------------------------------
void Light::set_intensity(float value)
{
    // The value is forwarded as given, with no range check on this side.
    AMBREL_ICALL("VeltoEngine.Light::set_intensity(System.Single)", void (*)(Light*, float))(this, value);
}
} // namespace VeltoEngine

// Describes these classes to the managed runtime. Names are given as strings and the members as
// C++ pointers, so renaming a C++ member does not rename what managed code looks up; the two have
// to be kept in step by hand.
AMBREL_CLASSES(VeltoEngineCameras)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    using VeltoEngine::String;

    // The underlying type is stated as int32_t, the same width that the camera wrappers cast to
    // when they pass these enums to native code.
    DefineEnum<int32_t>(kEngineAssembly, "VeltoEngine", "CameraClearFlags");
    DefineEnum<int32_t>(kEngineAssembly, "VeltoEngine", "DepthTextureMode");
    DefineEnum<int32_t>(kEngineAssembly, "VeltoEngine", "QueryTriggerInteraction");

    // The outer class is given by name, so the nested delegate can be defined before Camera
    // itself. Invoke has no C++ method behind it: it is registered raw, with its parameter types
    // spelled out, and goes to the shared delegate invoker.
    DefineClass<CameraCallback>(kEngineAssembly, "VeltoEngine", "CameraCallback")
        .NestedIn("VeltoEngine", "Camera")
        .Parent("System", "MulticastDelegate")
        .Flags(kTypePublic | kTypeSealed)
        .RawMethod("Invoke", TypeRefOf<void>(), {TypeRef{"VeltoEngine", "Camera"}}, &ambrel::InvokeDelegateInvoker,
                   kMethodPublic | kMethodVirtual);

    // Shared by the public static fields of Camera and Display. The private statics of Display
    // spell out their own flags instead.
    constexpr uint16_t kPublicStatic = kFieldPublic | kFieldStatic;
    DefineClass<Camera>(kEngineAssembly, "VeltoEngine", "Camera")
        .Parent("VeltoEngine", "Behaviour")
        .Flags(kTypePublic | kTypeSealed)
        .StaticField("onPreCull", &Camera::onPreCull, kPublicStatic)
        .StaticField("onPreRender", &Camera::onPreRender, kPublicStatic)
        .StaticField("onPostRender", &Camera::onPostRender, kPublicStatic)
        .Method<&Camera::get_fieldOfView>("get_fieldOfView")
        .Method<&Camera::get_nearClipPlane>("get_nearClipPlane")
        .Method<&Camera::get_farClipPlane>("get_farClipPlane")
        .Method<&Camera::get_orthographicSize>("get_orthographicSize")
        .Method<&Camera::set_orthographicSize>("set_orthographicSize")
        .Method<&Camera::get_depth>("get_depth")
        .Method<&Camera::get_aspect>("get_aspect")
        .Method<&Camera::get_hdr>("get_hdr")
        .Method<&Camera::get_cullingMask>("get_cullingMask")
        .Method<&Camera::set_cullingMask>("set_cullingMask")
        .Method<&Camera::get_eventMask>("get_eventMask")
        .Method<&Camera::INTERNAL_get_pixelRect>("INTERNAL_get_pixelRect", kMethodPrivate)
        .Method<&Camera::get_pixelRect>("get_pixelRect")
        .Method<&Camera::get_targetTexture>("get_targetTexture")
        .Method<&Camera::set_targetTexture>("set_targetTexture")
        .Method<&Camera::INTERNAL_get_worldToCameraMatrix>("INTERNAL_get_worldToCameraMatrix", kMethodPrivate)
        .Method<&Camera::get_worldToCameraMatrix>("get_worldToCameraMatrix")
        .Method<&Camera::INTERNAL_get_projectionMatrix>("INTERNAL_get_projectionMatrix", kMethodPrivate)
        .Method<&Camera::get_projectionMatrix>("get_projectionMatrix")
        .Method<&Camera::get_clearFlags>("get_clearFlags")
        .Method<&Camera::set_clearFlags>("set_clearFlags")
        .Method<&Camera::get_depthTextureMode>("get_depthTextureMode")
        .Method<&Camera::set_depthTextureMode>("set_depthTextureMode")
        .Method<&Camera::INTERNAL_CALL_WorldToScreenPoint>("INTERNAL_CALL_WorldToScreenPoint", kMethodPrivate)
        .Method<&Camera::INTERNAL_CALL_WorldToViewportPoint>("INTERNAL_CALL_WorldToViewportPoint", kMethodPrivate)
        .Method<&Camera::INTERNAL_CALL_ScreenToWorldPoint>("INTERNAL_CALL_ScreenToWorldPoint", kMethodPrivate)
        .Method<&Camera::INTERNAL_CALL_ScreenToViewportPoint>("INTERNAL_CALL_ScreenToViewportPoint", kMethodPrivate)
        .Method<&Camera::INTERNAL_CALL_ScreenPointToRay>("INTERNAL_CALL_ScreenPointToRay", kMethodPrivate)
        .Method<&Camera::WorldToScreenPoint>("WorldToScreenPoint")
        .Method<&Camera::WorldToViewportPoint>("WorldToViewportPoint")
        .Method<&Camera::ScreenToWorldPoint>("ScreenToWorldPoint")
        .Method<&Camera::ScreenToViewportPoint>("ScreenToViewportPoint")
        .Method<&Camera::ScreenPointToRay>("ScreenPointToRay")
        .Method<&Camera::get_main>("get_main")
        .Method<&Camera::get_current>("get_current")
        .Method<&Camera::get_allCamerasCount>("get_allCamerasCount")
        .Method<&Camera::GetAllCameras>("GetAllCameras")
        .Method<&Camera::RenderWithShader>("RenderWithShader")
        .Method<&Camera::CopyFrom>("CopyFrom")
        .Method<&Camera::INTERNAL_CALL_RaycastTry>("INTERNAL_CALL_RaycastTry", kMethodPrivate)
        .Method<&Camera::INTERNAL_CALL_RaycastTry2D>("INTERNAL_CALL_RaycastTry2D", kMethodPrivate)
        .Method<&Camera::RaycastTry>("RaycastTry", kMethodPrivate)
        .Method<&Camera::RaycastTry2D>("RaycastTry2D", kMethodPrivate)
        .Method<&Camera::FireOnPreCull>("FireOnPreCull", kMethodPrivate)
        .Method<&Camera::FireOnPreRender>("FireOnPreRender", kMethodPrivate)
        .Method<&Camera::FireOnPostRender>("FireOnPostRender", kMethodPrivate);

    // Invoke is registered with an empty parameter list, unlike CameraCallback, whose handlers
    // receive a Camera.
    DefineClass<DisplaysUpdatedDelegate>(kEngineAssembly, "VeltoEngine", "DisplaysUpdatedDelegate")
        .NestedIn("VeltoEngine", "Display")
        .Parent("System", "MulticastDelegate")
        .Flags(kTypePublic | kTypeSealed)
        .RawMethod("Invoke", TypeRefOf<void>(), {}, &ambrel::InvokeDelegateInvoker, kMethodPublic | kMethodVirtual);

    // Two constructors share the name ".ctor" and are told apart by their parameters. The C++
    // methods have different names, so they need no cast, whereas the two Activate overloads do:
    // without the static_cast the compiler could not tell which one is meant. The event's field is
    // private, so outside code is meant to go through the add and remove accessors.
    DefineClass<Display>(kEngineAssembly, "VeltoEngine", "Display")
        .Flags(kTypePublic | kTypeSealed)
        .Field("nativeDisplay", &Display::nativeDisplay, kFieldPrivate)
        .StaticField("displays", &Display::displays, kPublicStatic)
        .StaticField("_mainDisplay", &Display::_mainDisplay, kFieldPrivate | kFieldStatic)
        .StaticField("onDisplaysUpdated", &Display::onDisplaysUpdated, kFieldPrivate | kFieldStatic)
        .Method<&Display::Ctor>(".ctor", kMethodPrivate)
        .Method<&Display::CtorWithHandle>(".ctor", kMethodPrivate)
        .Method<&Display::Cctor>(".cctor", kMethodPrivate)
        .Method<&Display::get_main>("get_main")
        .Method<&Display::get_displays>("get_displays")
        .Method<&Display::get_renderingWidth>("get_renderingWidth")
        .Method<&Display::get_renderingHeight>("get_renderingHeight")
        .Method<&Display::get_systemWidth>("get_systemWidth")
        .Method<&Display::get_systemHeight>("get_systemHeight")
        .Method<&Display::get_colorBuffer>("get_colorBuffer")
        .Method<&Display::get_depthBuffer>("get_depthBuffer")
        .Method<static_cast<void (Display::*)()>(&Display::Activate)>("Activate")
        .Method<static_cast<void (Display::*)(int32_t, int32_t, int32_t)>(&Display::Activate)>("Activate")
        .Method<&Display::SetParams>("SetParams")
        .Method<&Display::SetRenderingResolution>("SetRenderingResolution")
        .Method<&Display::RelativeMouseAt>("RelativeMouseAt")
        .Method<&Display::RecreateDisplayList>("RecreateDisplayList", kMethodPrivate)
        .Method<&Display::FireDisplaysUpdated>("FireDisplaysUpdated", kMethodPrivate)
        .Method<&Display::add_onDisplaysUpdated>("add_onDisplaysUpdated")
        .Method<&Display::remove_onDisplaysUpdated>("remove_onDisplaysUpdated")
        .Method<&Display::GetRenderingExtImpl>("GetRenderingExtImpl", kMethodPrivate)
        .Method<&Display::GetSystemExtImpl>("GetSystemExtImpl", kMethodPrivate)
        .Method<&Display::GetRenderingBuffersImpl>("GetRenderingBuffersImpl", kMethodPrivate)
        .Method<&Display::ActivateDisplayImpl>("ActivateDisplayImpl", kMethodPrivate)
        .Method<&Display::SetParamsImpl>("SetParamsImpl", kMethodPrivate)
        .Method<&Display::SetRenderingResolutionImpl>("SetRenderingResolutionImpl", kMethodPrivate)
        .Method<&Display::RelativeMouseAtImpl>("RelativeMouseAtImpl", kMethodPrivate);

    // Light exposes a single member of its own. Its place under Behaviour is declared by name, as
    // it is for Camera.
    DefineClass<Light>(kEngineAssembly, "VeltoEngine", "Light")
        .Parent("VeltoEngine", "Behaviour")
        .Flags(kTypePublic | kTypeSealed)
        .Method<&Light::set_intensity>("set_intensity");
}
