// Graphics, GL and RenderTexture: internal-call wrappers, the render-target
// selection from a texture's buffers, and the registration.
#include "managed/engine-api/Graphics.h"

#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/ComputeBuffers.h"
#include "managed/engine-api/Materials.h"
#include "managed/engine-api/Meshes.h"
#include "managed/engine-api/Screen.h"

namespace VeltoEngine
{
namespace
{
// Forwards render texture, drawing and immediate-mode calls to the engine, with little logic of
// its own. Each wrapper names an engine function by its managed signature and casts it to a
// matching C++ pointer type; enums and most booleans cross as 32-bit integers, and structs cross
// by address. The logic that is here sits in the RenderTexture constructor, which creates the
// object before configuring it, and in SetRenderTarget, which chooses between a texture's buffers
// and no target. The registration at the end publishes the wrappers, marking the raw engine
// entries private beside the methods meant for callers.
inline int32_t ToICallBool(bool value)
{
    // Gives exactly 0 or 1 at full 32-bit width, matching the int32_t parameters used for
    // System.Boolean in the calls below.
    return value ? 1 : 0;
}
} // namespace

// ---- RenderTexture -------------------------------------------------------------------------------
void RenderTexture::Ctor(int32_t width, int32_t height, int32_t depth, RenderTextureFormat format)
{
    // Creation has to come first, because the setters that follow configure the object the engine
    // sets up here.
    Internal_CreateRenderTexture(this);
    Internal_SetWidth(this, width);
    Internal_SetHeight(this, height);
    set_depth(depth);
    set_format(format);
    // The flag is true only when the project's active colour space is Linear. In any other colour
    // space the engine is passed 0.
    Internal_SetSRGBReadWrite(this, QualitySettings::get_activeColorSpace() == ColorSpace::Linear);
}

void RenderTexture::Internal_CreateRenderTexture(RenderTexture* rt)
{
    // The method is static, so the texture appears as a declared parameter in the signature text.
    AMBREL_ICALL("VeltoEngine.RenderTexture::Internal_CreateRenderTexture(VeltoEngine.RenderTexture)",
                 void (*)(RenderTexture*))
    (rt);
}

// The fullest form, with every setting given. Three shorter GetTemporary overloads are registered
// below beside it.
RenderTexture* RenderTexture::GetTemporary(int32_t width, int32_t height, int32_t depthBuffer,
                                           RenderTextureFormat format, RenderTextureReadWrite readWrite,
                                           int32_t antiAliasing)
{
    // Six integers in a row cross here, so the compiler would not notice two of them being
    // swapped. The order must follow the signature text: width, height, depth, format, read-write
    // mode, anti-aliasing.
    return AMBREL_ICALL("VeltoEngine.RenderTexture::GetTemporary(System.Int32,System.Int32,System.Int32,"
                        "VeltoEngine.RenderTextureFormat,VeltoEngine.RenderTextureReadWrite,System.Int32)",
                        RenderTexture * (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t))(
        width, height, depthBuffer, static_cast<int32_t>(format), static_cast<int32_t>(readWrite), antiAliasing);
}

// The counterpart of GetTemporary: a texture obtained there is handed back here.
void RenderTexture::ReleaseTemporary(RenderTexture* temp)
{
    AMBREL_ICALL("VeltoEngine.RenderTexture::ReleaseTemporary(VeltoEngine.RenderTexture)", void (*)(RenderTexture*))
    (temp);
}

// Static, with the texture passed explicitly. The registered get_width property is a separate,
// virtual method.
int32_t RenderTexture::Internal_GetWidth(RenderTexture* mono)
{
    return AMBREL_ICALL("VeltoEngine.RenderTexture::Internal_GetWidth(VeltoEngine.RenderTexture)",
                        int32_t(*)(RenderTexture*))(mono);
}
// Also called by the constructor, directly after creation and before the height, depth and format
// are set.
void RenderTexture::Internal_SetWidth(RenderTexture* mono, int32_t width)
{
    AMBREL_ICALL("VeltoEngine.RenderTexture::Internal_SetWidth(VeltoEngine.RenderTexture,System.Int32)",
                 void (*)(RenderTexture*, int32_t))
    (mono, width);
}
int32_t RenderTexture::Internal_GetHeight(RenderTexture* mono)
{
    return AMBREL_ICALL("VeltoEngine.RenderTexture::Internal_GetHeight(VeltoEngine.RenderTexture)",
                        int32_t(*)(RenderTexture*))(mono);
}
void RenderTexture::Internal_SetHeight(RenderTexture* mono, int32_t height)
{
    AMBREL_ICALL("VeltoEngine.RenderTexture::Internal_SetHeight(VeltoEngine.RenderTexture,System.Int32)",
                 void (*)(RenderTexture*, int32_t))
    (mono, height);
}
// The signature says System.Boolean but the pointer type takes int32_t, so the flag is widened
// before the call.
void RenderTexture::Internal_SetSRGBReadWrite(RenderTexture* mono, bool sRGB)
{
    AMBREL_ICALL("VeltoEngine.RenderTexture::Internal_SetSRGBReadWrite(VeltoEngine.RenderTexture,System.Boolean)",
                 void (*)(RenderTexture*, int32_t))
    (mono, ToICallBool(sRGB));
}
void RenderTexture::set_depth(int32_t value)
{
    // An instance method's signature text lists only the value, while the C++ pointer type also
    // takes the texture as its first parameter. The static setters above list both.
    AMBREL_ICALL("VeltoEngine.RenderTexture::set_depth(System.Int32)", void (*)(RenderTexture*, int32_t))
    (this, value);
}
// The engine returns a bare integer, which is cast to the enum without a range check, so a value
// with no named enumerator passes through as it is.
RenderTextureFormat RenderTexture::get_format()
{
    return static_cast<RenderTextureFormat>(
        AMBREL_ICALL("VeltoEngine.RenderTexture::get_format()", int32_t(*)(RenderTexture*))(this));
}
void RenderTexture::set_format(RenderTextureFormat value)
{
    // The enum crosses as its 32-bit integer value, the reverse of the cast in get_format.
    AMBREL_ICALL("VeltoEngine.RenderTexture::set_format(VeltoEngine.RenderTextureFormat)",
                 void (*)(RenderTexture*, int32_t))
    (this, static_cast<int32_t>(value));
}
// The raw entry, registered as private; DiscardContents is the name registered for ordinary
// callers.
void RenderTexture::INTERNAL_CALL_DiscardContents(RenderTexture* self)
{
    AMBREL_ICALL("VeltoEngine.RenderTexture::INTERNAL_CALL_DiscardContents(VeltoEngine.RenderTexture)",
                 void (*)(RenderTexture*))
    (self);
}
// Follows the same pattern, with MarkRestoreExpected as the method for ordinary callers.
void RenderTexture::INTERNAL_CALL_MarkRestoreExpected(RenderTexture* self)
{
    AMBREL_ICALL("VeltoEngine.RenderTexture::INTERNAL_CALL_MarkRestoreExpected(VeltoEngine.RenderTexture)",
                 void (*)(RenderTexture*))
    (self);
}
// The result comes back through the reference: the engine receives the address of res and fills in
// the caller's struct. get_colorBuffer wraps this into a plain return value.
void RenderTexture::GetColorBuffer(RenderBuffer& res)
{
    AMBREL_ICALL("VeltoEngine.RenderTexture::GetColorBuffer(VeltoEngine.RenderBuffer&)",
                 void (*)(RenderTexture*, RenderBuffer*))
    (this, &res);
}
// The depth twin of GetColorBuffer, with the same calling shape.
void RenderTexture::GetDepthBuffer(RenderBuffer& res)
{
    AMBREL_ICALL("VeltoEngine.RenderTexture::GetDepthBuffer(VeltoEngine.RenderBuffer&)",
                 void (*)(RenderTexture*, RenderBuffer*))
    (this, &res);
}
RenderBuffer RenderTexture::get_colorBuffer()
{
    // Zeroed first, so any field the engine does not write reads as zero rather than as leftover
    // stack contents.
    RenderBuffer res{};
    GetColorBuffer(res);
    return res;
}
RenderBuffer RenderTexture::get_depthBuffer()
{
    // Zeroed for the same reason as in get_colorBuffer.
    RenderBuffer res{};
    GetDepthBuffer(res);
    return res;
}
// Static: the active target is a global setting, not a property of one texture. The pointer goes
// to the engine as given, null included.
void RenderTexture::set_active(RenderTexture* value)
{
    AMBREL_ICALL("VeltoEngine.RenderTexture::set_active(VeltoEngine.RenderTexture)", void (*)(RenderTexture*))
    (value);
}

// ---- Graphics ------------------------------------------------------------------------------------
void Graphics::INTERNAL_CALL_Internal_DrawMeshNow2(Mesh* mesh, Matrix4x4& matrix, int32_t materialIndex)
{
    // The matrix is declared by reference in the signature, so its address is passed rather than
    // its 16 values.
    AMBREL_ICALL("VeltoEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow2(VeltoEngine.Mesh,VeltoEngine.Matrix4x4&,"
                 "System.Int32)",
                 void (*)(Mesh*, Matrix4x4*, int32_t))
    (mesh, &matrix, materialIndex);
}
void Graphics::DrawMeshNow(Mesh* mesh, Matrix4x4 matrix)
{
    // The entry point takes a non-const reference. Giving it a local keeps anything written
    // through that reference inside this call, away from the caller's matrix.
    Matrix4x4 local = matrix;
    // Callers of DrawMeshNow cannot choose a material index, so a fixed -1 is sent in its place.
    INTERNAL_CALL_Internal_DrawMeshNow2(mesh, local, -1);
}
void Graphics::DrawProceduralIndirect(MeshTopology topology, ComputeBuffer* bufferWithArgs, int32_t argsOffset)
{
    // The draw arguments are not passed as numbers: the engine gets the buffer that holds them and
    // an offset into it.
    AMBREL_ICALL("VeltoEngine.Graphics::DrawProceduralIndirect(VeltoEngine.MeshTopology,VeltoEngine.ComputeBuffer,"
                 "System.Int32)",
                 void (*)(int32_t, ComputeBuffer*, int32_t))
    (static_cast<int32_t>(topology), bufferWithArgs, argsOffset);
}
void Graphics::Blit(Texture* source, RenderTexture* dest)
{
    // The plain form, with no material; the overloads that take a material are registered
    // separately under the same name.
    AMBREL_ICALL("VeltoEngine.Graphics::Blit(VeltoEngine.Texture,VeltoEngine.RenderTexture)",
                 void (*)(Texture*, RenderTexture*))
    (source, dest);
}
bool Graphics::CopyTexels(RenderTexture* source, RenderTexture* dest)
{
    return AMBREL_ICALL("VeltoEngine.Graphics::INTERNAL_CopyTexels(VeltoEngine.RenderTexture,VeltoEngine.RenderTexture)",
                        bool (*)(RenderTexture*, RenderTexture*))(source, dest);
}
// Private entry for blits that use a material. Both pass and setRT end up as integers side by side
// in the call, so their order matters.
void Graphics::Internal_BlitMaterial(Texture* source, RenderTexture* dest, Material* mat, int32_t pass, bool setRT)
{
    AMBREL_ICALL("VeltoEngine.Graphics::Internal_BlitMaterial(VeltoEngine.Texture,VeltoEngine.RenderTexture,"
                 "VeltoEngine.Material,System.Int32,System.Boolean)",
                 void (*)(Texture*, RenderTexture*, Material*, int32_t, int32_t))
    (source, dest, mat, pass, ToICallBool(setRT));
}
void Graphics::Internal_BlitMultiTap(Texture* source, RenderTexture* dest, Material* mat,
                                     ambrel::ArrayOf<Vector2>* offsets)
{
    // The offsets go over as the managed array object, not as a pointer to its first element, so
    // the length travels with it and needs no separate parameter.
    AMBREL_ICALL("VeltoEngine.Graphics::Internal_BlitMultiTap(VeltoEngine.Texture,VeltoEngine.RenderTexture,"
                 "VeltoEngine.Material,VeltoEngine.Vector2[])",
                 void (*)(Texture*, RenderTexture*, Material*, ambrel::ArrayOf<Vector2>*))
    (source, dest, mat, offsets);
}
// Takes both buffers by non-const reference, so callers must hold them in variables; temporaries
// returned by the getters would not bind.
void Graphics::Internal_SetRTSimple(RenderBuffer& color, RenderBuffer& depth, int32_t mip, int32_t face)
{
    AMBREL_ICALL("VeltoEngine.Graphics::Internal_SetRTSimple(VeltoEngine.RenderBuffer&,VeltoEngine.RenderBuffer&,"
                 "System.Int32,System.Int32)",
                 void (*)(RenderBuffer*, RenderBuffer*, int32_t, int32_t))
    (&color, &depth, mip, face);
}
// Takes no arguments; SetRenderTarget uses it when there is no live texture to bind.
void Graphics::Internal_SetNullRT()
{
    AMBREL_ICALL("VeltoEngine.Graphics::Internal_SetNullRT()", void (*)())();
}
void Graphics::SetRenderTarget(RenderTexture* rt, int32_t mipLevel, CubemapFace face)
{
    // The test goes through IsAlive rather than a comparison with null, and it comes before either
    // getter, so no buffer is requested from a texture that fails it.
    if (ambrel::IsAlive(rt))
    {
        // Colour and depth are read from the same texture, so the two always belong together. They
        // are kept in locals because the next call needs their addresses.
        RenderBuffer color = rt->get_colorBuffer();
        RenderBuffer depth = rt->get_depthBuffer();
        // mipLevel and face are forwarded without a check; face is cast because the entry point
        // takes a plain integer.
        Internal_SetRTSimple(color, depth, mipLevel, static_cast<int32_t>(face));
    }
    else
    {
        // A texture that is null or no longer alive is not an error: it selects no render texture,
        // and mipLevel and face are ignored.
        Internal_SetNullRT();
    }
}
// The index comes first and the buffer second. SetRandomWriteTarget is the name registered for
// ordinary callers.
void Graphics::Internal_SetRandomWriteTargetBuffer(int32_t index, ComputeBuffer* uav)
{
    AMBREL_ICALL("VeltoEngine.Graphics::Internal_SetRandomWriteTargetBuffer(System.Int32,VeltoEngine.ComputeBuffer)",
                 void (*)(int32_t, ComputeBuffer*))
    (index, uav);
}
// Takes no index, so it applies to the whole set of random-write targets rather than to a single
// slot.
void Graphics::ClearRandomWriteTargets()
{
    AMBREL_ICALL("VeltoEngine.Graphics::ClearRandomWriteTargets()", void (*)())();
}

// ---- GL ------------------------------------------------------------------------------------------
void GL::Vertex3(float x, float y, float z)
{
    // Passes three loose floats, which avoids building a Vector3; the Vertex route below sends the
    // address of one instead.
    AMBREL_ICALL("VeltoEngine.GL::Vertex3(System.Single,System.Single,System.Single)", void (*)(float, float, float))
    (x, y, z);
}
void GL::INTERNAL_CALL_Vertex(Vector3& v)
{
    // Only the address crosses, so v has to stay valid until the call returns.
    AMBREL_ICALL("VeltoEngine.GL::INTERNAL_CALL_Vertex(VeltoEngine.Vector3&)", void (*)(Vector3*))(&v);
}
// The type is written with its namespace because inside GL the bare name Color means the method
// GL::Color.
void GL::INTERNAL_CALL_Color(VeltoEngine::Color& c)
{
    AMBREL_ICALL("VeltoEngine.GL::INTERNAL_CALL_Color(VeltoEngine.Color&)", void (*)(VeltoEngine::Color*))(&c);
}
void GL::TexCoord2(float x, float y)
{
    AMBREL_ICALL("VeltoEngine.GL::TexCoord2(System.Single,System.Single)", void (*)(float, float))(x, y);
}
void GL::MultiTexCoord2(int32_t unit, float x, float y)
{
    // Unlike TexCoord2, it names the texture unit first, ahead of the two coordinates.
    AMBREL_ICALL("VeltoEngine.GL::MultiTexCoord2(System.Int32,System.Single,System.Single)",
                 void (*)(int32_t, float, float))
    (unit, x, y);
}
// Opens a primitive that End closes. No state is tracked on this side, so pairing the two calls is
// up to the caller, and mode reaches the engine as a bare integer.
void GL::Begin(int32_t mode)
{
    AMBREL_ICALL("VeltoEngine.GL::Begin(System.Int32)", void (*)(int32_t))(mode);
}
void GL::End()
{
    AMBREL_ICALL("VeltoEngine.GL::End()", void (*)())();
}
void GL::LoadOrtho()
{
    AMBREL_ICALL("VeltoEngine.GL::LoadOrtho()", void (*)())();
}
void GL::LoadIdentity()
{
    AMBREL_ICALL("VeltoEngine.GL::LoadIdentity()", void (*)())();
}
// Each push needs a matching PopMatrix, since the saved matrices are held by the engine and no
// depth is counted here.
void GL::PushMatrix()
{
    AMBREL_ICALL("VeltoEngine.GL::PushMatrix()", void (*)())();
}
void GL::PopMatrix()
{
    AMBREL_ICALL("VeltoEngine.GL::PopMatrix()", void (*)())();
}
// The matrix is passed by address. LoadProjectionMatrix is the method registered for ordinary
// callers.
void GL::INTERNAL_CALL_LoadProjectionMatrix(Matrix4x4& mat)
{
    AMBREL_ICALL("VeltoEngine.GL::INTERNAL_CALL_LoadProjectionMatrix(VeltoEngine.Matrix4x4&)", void (*)(Matrix4x4*))
    (&mat);
}
// The adjusted matrix comes back by value, so callers take the return value and need not look for
// the result in proj.
Matrix4x4 GL::INTERNAL_CALL_GetGPUProjectionMatrix(Matrix4x4& proj, bool renderIntoTexture)
{
    return AMBREL_ICALL("VeltoEngine.GL::INTERNAL_CALL_GetGPUProjectionMatrix(VeltoEngine.Matrix4x4&,System.Boolean)",
                        Matrix4x4(*)(Matrix4x4*, int32_t))(&proj, ToICallBool(renderIntoTexture));
}
void GL::INTERNAL_CALL_Internal_Clear(bool clearDepth, bool clearColor, VeltoEngine::Color& backgroundColor,
                                      float depth)
{
    // Both flags become neighbouring integers, depth before colour: clearing only the depth sends
    // 1 and then 0. Swapping them would still compile but clear the wrong buffer.
    AMBREL_ICALL("VeltoEngine.GL::INTERNAL_CALL_Internal_Clear(System.Boolean,System.Boolean,VeltoEngine.Color&,"
                 "System.Single)",
                 void (*)(int32_t, int32_t, VeltoEngine::Color*, float))
    (ToICallBool(clearDepth), ToICallBool(clearColor), &backgroundColor, depth);
}
void GL::ClearWithSkybox(bool clearDepth, Camera* camera)
{
    // Only the depth flag is a choice here; the camera is passed as the managed object.
    AMBREL_ICALL("VeltoEngine.GL::ClearWithSkybox(System.Boolean,VeltoEngine.Camera)", void (*)(int32_t, Camera*))
    (ToICallBool(clearDepth), camera);
}
} // namespace VeltoEngine

AMBREL_CLASSES(VeltoEngineGraphics)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    using VeltoEngine::Color;
    // Abstract and sealed together are how the runtime marks a static class: it can be neither
    // instantiated nor derived from.
    constexpr uint32_t kStatic = kTypePublic | kTypeSealed | kTypeAbstract;
    // The static classes have no instance fields, so their size is just that of the object header.
    constexpr size_t kStaticSize = sizeof(ambrel::Object);

    // The three enums are registered with a 32-bit underlying type, in line with the int32_t casts
    // made in the wrappers above.
    DefineEnum<int32_t>(kEngineAssembly, "VeltoEngine", "RenderTextureFormat");
    DefineEnum<int32_t>(kEngineAssembly, "VeltoEngine", "RenderTextureReadWrite");
    DefineEnum<int32_t>(kEngineAssembly, "VeltoEngine", "CubemapFace");
    // The fields are private to managed code, which can pass a RenderBuffer around but not read
    // its contents directly.
    DefineValueType<RenderBuffer>(kEngineAssembly, "VeltoEngine", "RenderBuffer")
        .Field("m_RenderTextureInstanceID", &RenderBuffer::m_RenderTextureInstanceID, kFieldPrivate)
        .Field("m_BufferPtr", &RenderBuffer::m_BufferPtr, kFieldPrivate);

    using Temp6 = RenderTexture* (*)(int32_t, int32_t, int32_t, RenderTextureFormat, RenderTextureReadWrite, int32_t);
    using Temp4 = RenderTexture* (*)(int32_t, int32_t, int32_t, RenderTextureFormat);
    using Temp3 = RenderTexture* (*)(int32_t, int32_t, int32_t);
    using Temp2 = RenderTexture* (*)(int32_t, int32_t);
    // The width and height accessors are virtual, so calls made through the Texture parent reach
    // these versions. The constructor and GetTemporary are overloaded, and the casts choose which
    // C++ overload each entry binds; without them the address would be ambiguous.
    DefineClass<RenderTexture>(kEngineAssembly, "VeltoEngine", "RenderTexture")
        .Parent("VeltoEngine", "Texture")
        .Flags(kTypePublic | kTypeSealed)
        .Method<static_cast<void (RenderTexture::*)(int32_t, int32_t, int32_t, RenderTextureFormat)>(
            &RenderTexture::Ctor)>(".ctor")
        .Method<static_cast<void (RenderTexture::*)(int32_t, int32_t, int32_t)>(&RenderTexture::Ctor)>(".ctor")
        .Method<&RenderTexture::Internal_CreateRenderTexture>("Internal_CreateRenderTexture", kMethodPrivate)
        .Method<static_cast<Temp6>(&RenderTexture::GetTemporary)>("GetTemporary")
        .Method<static_cast<Temp4>(&RenderTexture::GetTemporary)>("GetTemporary")
        .Method<static_cast<Temp3>(&RenderTexture::GetTemporary)>("GetTemporary")
        .Method<static_cast<Temp2>(&RenderTexture::GetTemporary)>("GetTemporary")
        .Method<&RenderTexture::ReleaseTemporary>("ReleaseTemporary")
        .Method<&RenderTexture::Internal_GetWidth>("Internal_GetWidth", kMethodPrivate)
        .Method<&RenderTexture::Internal_SetWidth>("Internal_SetWidth", kMethodPrivate)
        .Method<&RenderTexture::Internal_GetHeight>("Internal_GetHeight", kMethodPrivate)
        .Method<&RenderTexture::Internal_SetHeight>("Internal_SetHeight", kMethodPrivate)
        .Method<&RenderTexture::Internal_SetSRGBReadWrite>("Internal_SetSRGBReadWrite", kMethodPrivate)
        .Method<&RenderTexture::get_width>("get_width", kMethodPublic | kMethodVirtual)
        .Method<&RenderTexture::set_width>("set_width", kMethodPublic | kMethodVirtual)
        .Method<&RenderTexture::get_height>("get_height", kMethodPublic | kMethodVirtual)
        .Method<&RenderTexture::set_height>("set_height", kMethodPublic | kMethodVirtual)
        .Method<&RenderTexture::set_depth>("set_depth")
        .Method<&RenderTexture::get_format>("get_format")
        .Method<&RenderTexture::set_format>("set_format")
        .Method<&RenderTexture::INTERNAL_CALL_DiscardContents>("INTERNAL_CALL_DiscardContents", kMethodPrivate)
        .Method<&RenderTexture::INTERNAL_CALL_MarkRestoreExpected>("INTERNAL_CALL_MarkRestoreExpected", kMethodPrivate)
        .Method<&RenderTexture::DiscardContents>("DiscardContents")
        .Method<&RenderTexture::MarkRestoreExpected>("MarkRestoreExpected")
        .Method<&RenderTexture::GetColorBuffer>("GetColorBuffer", kMethodPrivate)
        .Method<&RenderTexture::GetDepthBuffer>("GetDepthBuffer", kMethodPrivate)
        .Method<&RenderTexture::get_colorBuffer>("get_colorBuffer")
        .Method<&RenderTexture::get_depthBuffer>("get_depthBuffer")
        .Method<&RenderTexture::set_active>("set_active");

    using Blit2 = void (*)(Texture*, RenderTexture*);
    using Blit3 = void (*)(Texture*, RenderTexture*, Material*);
    using Blit4 = void (*)(Texture*, RenderTexture*, Material*, int32_t);
    // Registered by name and size instead of by C++ type, because no instances exist. The three
    // Blit aliases separate the overloads by parameter count, and the Internal_ entries stay
    // private behind them.
    DefineClass(kEngineAssembly, "VeltoEngine", "Graphics", kStaticSize)
        .Flags(kStatic)
        .Method<&Graphics::INTERNAL_CALL_Internal_DrawMeshNow2>("INTERNAL_CALL_Internal_DrawMeshNow2", kMethodPrivate)
        .Method<&Graphics::DrawMeshNow>("DrawMeshNow")
        .Method<&Graphics::DrawProceduralIndirect>("DrawProceduralIndirect")
        .Method<static_cast<Blit2>(&Graphics::Blit)>("Blit")
        .Method<&Graphics::CopyTexels>("CopyTexels", kMethodPrivate)
        .Method<&Graphics::Internal_BlitMaterial>("Internal_BlitMaterial", kMethodPrivate)
        .Method<static_cast<Blit3>(&Graphics::Blit)>("Blit")
        .Method<static_cast<Blit4>(&Graphics::Blit)>("Blit")
        .Method<&Graphics::Internal_BlitMultiTap>("Internal_BlitMultiTap", kMethodPrivate)
        .Method<&Graphics::BlitMultiTap>("BlitMultiTap")
        .Method<&Graphics::Internal_SetRTSimple>("Internal_SetRTSimple", kMethodPrivate)
        .Method<&Graphics::Internal_SetNullRT>("Internal_SetNullRT", kMethodPrivate)
        .Method<static_cast<void (*)(RenderTexture*)>(&Graphics::SetRenderTarget)>("SetRenderTarget")
        .Method<static_cast<void (*)(RenderTexture*, int32_t, CubemapFace)>(&Graphics::SetRenderTarget)>(
            "SetRenderTarget")
        .Method<&Graphics::Internal_SetRandomWriteTargetBuffer>("Internal_SetRandomWriteTargetBuffer", kMethodPrivate)
        .Method<&Graphics::SetRandomWriteTarget>("SetRandomWriteTarget")
        .Method<&Graphics::ClearRandomWriteTargets>("ClearRandomWriteTargets");

    using Clear3 = void (*)(bool, bool, Color);
    using Clear4 = void (*)(bool, bool, Color, float);
    // Clear is registered twice, with and without an explicit depth value. The raw INTERNAL_CALL_
    // entries are private, each listed just before the method that callers use.
    DefineClass(kEngineAssembly, "VeltoEngine", "GL", kStaticSize)
        .Flags(kStatic)
        .Method<&GL::Vertex3>("Vertex3")
        .Method<&GL::INTERNAL_CALL_Vertex>("INTERNAL_CALL_Vertex", kMethodPrivate)
        .Method<&GL::Vertex>("Vertex")
        .Method<&GL::INTERNAL_CALL_Color>("INTERNAL_CALL_Color", kMethodPrivate)
        .Method<&GL::Color>("Color")
        .Method<&GL::TexCoord2>("TexCoord2")
        .Method<&GL::MultiTexCoord2>("MultiTexCoord2")
        .Method<&GL::Begin>("Begin")
        .Method<&GL::End>("End")
        .Method<&GL::LoadOrtho>("LoadOrtho")
        .Method<&GL::LoadIdentity>("LoadIdentity")
        .Method<&GL::PushMatrix>("PushMatrix")
        .Method<&GL::PopMatrix>("PopMatrix")
        .Method<&GL::INTERNAL_CALL_LoadProjectionMatrix>("INTERNAL_CALL_LoadProjectionMatrix", kMethodPrivate)
        .Method<&GL::LoadProjectionMatrix>("LoadProjectionMatrix")
        .Method<&GL::INTERNAL_CALL_GetGPUProjectionMatrix>("INTERNAL_CALL_GetGPUProjectionMatrix", kMethodPrivate)
        .Method<&GL::GetGPUProjectionMatrix>("GetGPUProjectionMatrix")
        .Method<&GL::INTERNAL_CALL_Internal_Clear>("INTERNAL_CALL_Internal_Clear", kMethodPrivate)
        .Method<static_cast<Clear3>(&GL::Clear)>("Clear")
        .Method<static_cast<Clear4>(&GL::Clear)>("Clear")
        .Method<&GL::ClearWithSkybox>("ClearWithSkybox");
}
