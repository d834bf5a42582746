// The managed texture classes: forward to the engine's internal calls.
#include "managed/engine-api/Textures.h"

namespace VeltoEngine
{
namespace
{
// Internal-call signatures in this file take managed booleans as four-byte integers, and this
// gives them exactly 1 or 0.
inline int32_t ToICallBool(bool value)
{
    return value ? 1 : 0;
}

// Shared by both size setters so that they fail with the same managed exception. It never returns,
// so nothing placed after a call to it would run.
[[noreturn]] void RaiseResize()
{
    ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "Exception", Texture::kResizeMessage));
}
} // namespace

// ---- Texture -------------------------------------------------------------------------------------
int32_t Texture::Internal_GetWidth(Texture* texture)
{
    // A static call that gets the texture as an ordinary argument instead of as the receiver,
    // which is why the signature lists it explicitly.
    return AMBREL_ICALL("VeltoEngine.Texture::Internal_GetWidth(VeltoEngine.Texture)", int32_t(*)(Texture*))(texture);
}

int32_t Texture::Internal_GetHeight(Texture* texture)
{
    return AMBREL_ICALL("VeltoEngine.Texture::Internal_GetHeight(VeltoEngine.Texture)", int32_t(*)(Texture*))(texture);
}

// The argument is unnamed because it plays no part: the base setter raises for any width, even the
// current one. It is registered as virtual, and the texture classes registered below add no setter
// of their own, so they inherit this refusal.
void Texture::BaseSetWidth(int32_t)
{
    RaiseResize();
}

// Height behaves as width does: always an exception, never a resize.
void Texture::BaseSetHeight(int32_t)
{
    RaiseResize();
}

// Changes sampling state on the native texture. The enum crosses with its own type and is not
// range-checked here.
void Texture::set_filterMode(FilterMode value)
{
    AMBREL_ICALL("VeltoEngine.Texture::set_filterMode(VeltoEngine.FilterMode)", void (*)(Texture*, FilterMode))
    (this, value);
}

// The level is forwarded as given; no clamping happens on this side.
void Texture::set_anisoLevel(int32_t value)
{
    AMBREL_ICALL("VeltoEngine.Texture::set_anisoLevel(System.Int32)", void (*)(Texture*, int32_t))(this, value);
}

void Texture::set_wrapMode(TextureWrapMode value)
{
    AMBREL_ICALL("VeltoEngine.Texture::set_wrapMode(VeltoEngine.TextureWrapMode)", void (*)(Texture*, TextureWrapMode))
    (this, value);
}

// The engine writes the result through the address, matching the reference marker in the
// signature, so the caller must supply storage.
void Texture::INTERNAL_get_texelSize(Vector2& value)
{
    AMBREL_ICALL("VeltoEngine.Texture::INTERNAL_get_texelSize(VeltoEngine.Vector2&)", void (*)(Texture*, Vector2*))
    (this, &value);
}

// Turns the by-reference call into a plain return value. The local starts at zero, so an unwritten
// result would read as (0, 0).
Vector2 Texture::get_texelSize()
{
    Vector2 value{0.0f, 0.0f};
    INTERNAL_get_texelSize(value);
    return value;
}

// ---- Texture2D -----------------------------------------------------------------------------------
void Texture2D::Internal_Create(Texture2D* mono, int32_t width, int32_t height, TextureFormat format, bool mipmap,
                                bool linear, void* nativeTex)
{
    // All three constructors end here. The two booleans are adjacent integers once converted, so
    // swapping mipmap and linear would still compile; keep them in signature order. The last
    // argument is a native texture pointer, which every constructor in this file passes as null.
    AMBREL_ICALL("VeltoEngine.Texture2D::Internal_Create(VeltoEngine.Texture2D,System.Int32,System.Int32,"
                 "VeltoEngine.TextureFormat,System.Boolean,System.Boolean,System.IntPtr)",
                 void (*)(Texture2D*, int32_t, int32_t, TextureFormat, int32_t, int32_t, void*))
    (mono, width, height, format, ToICallBool(mipmap), ToICallBool(linear), nativeTex);
}

// The short form picks the defaults: ARGB32, with mipmaps, not linear. A 64 by 32 request becomes
// Internal_Create(this, 64, 32, ARGB32, true, false, nullptr).
void Texture2D::Ctor(int32_t width, int32_t height)
{
    Internal_Create(this, width, height, TextureFormat::ARGB32, true, false, nullptr);
}

// Lets the caller choose format and mipmaps but still fixes linear to false; CtorLinear is the
// form that exposes it.
void Texture2D::Ctor(int32_t width, int32_t height, TextureFormat format, bool mipmap)
{
    Internal_Create(this, width, height, format, mipmap, false, nullptr);
}

// Has a C++ name of its own but is registered as ".ctor" like the other two, so managed code sees
// it as one more overload.
void Texture2D::CtorLinear(int32_t width, int32_t height, TextureFormat format, bool mipmap, bool linear)
{
    Internal_Create(this, width, height, format, mipmap, linear, nullptr);
}

// Static on both sides: no receiver is passed, and the engine supplies the texture object.
Texture2D* Texture2D::get_whiteTexture()
{
    return AMBREL_ICALL("VeltoEngine.Texture2D::get_whiteTexture()", Texture2D * (*)())();
}

// The colour goes by address because the signature takes a reference, so it has to stay alive for
// the length of the call. Coordinates are not checked here.
void Texture2D::INTERNAL_CALL_SetPixel(Texture2D* self, int32_t x, int32_t y, Color& color)
{
    AMBREL_ICALL("VeltoEngine.Texture2D::INTERNAL_CALL_SetPixel(VeltoEngine.Texture2D,System.Int32,System.Int32,"
                 "VeltoEngine.Color&)",
                 void (*)(Texture2D*, int32_t, int32_t, Color*))
    (self, x, y, &color);
}

// This call returns the whole Color by value instead of filling a reference, so the return type in
// the cast must agree with the native function's.
Color Texture2D::GetPixelBilinear(float u, float v)
{
    return AMBREL_ICALL("VeltoEngine.Texture2D::GetPixelBilinear(System.Single,System.Single)",
                        Color(*)(Texture2D*, float, float))(this, u, v);
}

// The native result is a four-byte boolean, reduced to bool by the comparison with zero. The byte
// array is handed over without inspection.
bool Texture2D::LoadImage(ambrel::ArrayOf<uint8_t>* data)
{
    return AMBREL_ICALL("VeltoEngine.Texture2D::LoadImage(System.Byte[])",
                        int32_t(*)(Texture2D*, ambrel::ArrayOf<uint8_t>*))(this, data) != 0;
}

// Reads a rectangle of one mip level. Position, size and level reach the engine as given, so
// keeping the block inside the level is up to the caller.
ambrel::ArrayOf<Color>* Texture2D::GetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight,
                                             int32_t miplevel)
{
    return AMBREL_ICALL("VeltoEngine.Texture2D::GetPixels(System.Int32,System.Int32,System.Int32,System.Int32,"
                        "System.Int32)",
                        ambrel::ArrayOf<Color> * (*)(Texture2D*, int32_t, int32_t, int32_t, int32_t, int32_t))(
        this, x, y, blockWidth, blockHeight, miplevel);
}

// Reads a whole mip level by working out its size first, since each level halves both sides. For a
// 256 by 64 texture at level 7, 256 >> 7 is 2 and 64 >> 7 is 0, raised to 1, so the block read is
// 2 by 1.
ambrel::ArrayOf<Color>* Texture2D::GetPixels(int32_t miplevel)
{
    // The shift count is taken modulo 32, as the managed shift operator does.
    const int32_t shift = miplevel & 31;
    // Shifting a 32-bit value by 32 or more, or by a negative count, is undefined in C++, so the
    // masked count is used. Level 32 therefore shifts by 0 and yields the full size.
    int32_t w = get_width() >> shift;
    int32_t h = get_height() >> shift;
    // Each side is clamped separately, because on a non-square texture the shorter side reaches 1
    // first while the longer one keeps halving.
    if (w < 1)
        w = 1;
    if (h < 1)
        h = 1;
    // The level is passed on unmasked; only the size calculation uses the reduced count.
    return GetPixels(0, 0, w, h, miplevel);
}

// Both flags become adjacent integers, so their order must follow the signature: mipmap update
// first, then giving up readability.
void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    AMBREL_ICALL("VeltoEngine.Texture2D::Apply(System.Boolean,System.Boolean)", void (*)(Texture2D*, int32_t, int32_t))
    (this, ToICallBool(updateMipmaps), ToICallBool(makeNoLongerReadable));
}

// The static form takes the rectangle by reference, as the signature demands, and lets the caller
// decide about mipmaps.
void Texture2D::INTERNAL_CALL_ReadPixels(Texture2D* self, Rect& source, int32_t destX, int32_t destY,
                                         bool recalculateMipMaps)
{
    AMBREL_ICALL("VeltoEngine.Texture2D::INTERNAL_CALL_ReadPixels(VeltoEngine.Texture2D,VeltoEngine.Rect&,"
                 "System.Int32,System.Int32,System.Boolean)",
                 void (*)(Texture2D*, Rect*, int32_t, int32_t, int32_t))
    (self, &source, destX, destY, ToICallBool(recalculateMipMaps));
}

// Always asks for the mipmaps to be recalculated. The rectangle is a by-value parameter, so the
// address passed on is that of a local copy and the caller's own rectangle cannot change.
void Texture2D::ReadPixels(Rect source, int32_t destX, int32_t destY)
{
    INTERNAL_CALL_ReadPixels(this, source, destX, destY, true);
}

// ---- Texture3D -----------------------------------------------------------------------------------
void Texture3D::Internal_Create(Texture3D* mono, int32_t width, int32_t height, int32_t depth, TextureFormat format,
                                bool mipmap)
{
    // Unlike the 2D form, this has a depth and takes neither a linear flag nor a native pointer.
    // Three integers of the same type stand in a row, so their order is all that distinguishes
    // width, height and depth.
    AMBREL_ICALL("VeltoEngine.Texture3D::Internal_Create(VeltoEngine.Texture3D,System.Int32,System.Int32,"
                 "System.Int32,VeltoEngine.TextureFormat,System.Boolean)",
                 void (*)(Texture3D*, int32_t, int32_t, int32_t, TextureFormat, int32_t))
    (mono, width, height, depth, format, ToICallBool(mipmap));
}

void Texture3D::Ctor(int32_t width, int32_t height, int32_t depth, TextureFormat format, bool mipmap)
{
    Internal_Create(this, width, height, depth, format, mipmap);
}

// The array is forwarded whole, together with the target level. Its length is not compared with
// the size of that level on this side.
void Texture3D::SetPixels(ambrel::ArrayOf<Color>* colors, int32_t miplevel)
{
    AMBREL_ICALL("VeltoEngine.Texture3D::SetPixels(VeltoEngine.Color[],System.Int32)",
                 void (*)(Texture3D*, ambrel::ArrayOf<Color>*, int32_t))
    (this, colors, miplevel);
}

// Offers only the mipmap choice; there is no readability flag as on Texture2D.
void Texture3D::Apply(bool updateMipmaps)
{
    AMBREL_ICALL("VeltoEngine.Texture3D::Apply(System.Boolean)", void (*)(Texture3D*, int32_t))
    (this, ToICallBool(updateMipmaps));
}

// ---- GUI elements --------------------------------------------------------------------------------
void GUITexture::set_texture(Texture* value)
{
    // Accepts the base type, so any kind of texture can be assigned, not just a Texture2D.
    AMBREL_ICALL("VeltoEngine.GUITexture::set_texture(VeltoEngine.Texture)", void (*)(GUITexture*, Texture*))
    (this, value);
}

// The position crosses by address, as the signature requires, and the element found comes back as
// an object reference.
GUIElement* GUILayer::INTERNAL_CALL_HitTest(GUILayer* self, Vector3& screenPosition)
{
    return AMBREL_ICALL("VeltoEngine.GUILayer::INTERNAL_CALL_HitTest(VeltoEngine.GUILayer,VeltoEngine.Vector3&)",
                        GUIElement * (*)(GUILayer*, Vector3*))(self, &screenPosition);
}
} // namespace VeltoEngine

// Publishes the texture and GUI classes to the managed runtime. Parents are given by name, and
// methods not listed here are not exposed by this registration.
AMBREL_CLASSES(VeltoEngineTextures)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    DefineEnum<int32_t>(kEngineAssembly, "VeltoEngine", "TextureFormat");
    DefineEnum<int32_t>(kEngineAssembly, "VeltoEngine", "FilterMode");
    DefineEnum<int32_t>(kEngineAssembly, "VeltoEngine", "TextureWrapMode");
    // Public and virtual together; used for the size accessors, which derived texture classes may
    // override.
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    // Abstract, so it serves only as a base. The accessors keep their managed names, such as
    // get_width, although the C++ functions carry a Base prefix.
    DefineClass<Texture>(kEngineAssembly, "VeltoEngine", "Texture")
        .Parent("VeltoEngine", "Object")
        .Abstract()
        .Method<&Texture::Ctor>(".ctor")
        .Method<&Texture::BaseGetWidth>("get_width", kVirtual)
        .Method<&Texture::BaseSetWidth>("set_width", kVirtual)
        .Method<&Texture::BaseGetHeight>("get_height", kVirtual)
        .Method<&Texture::BaseSetHeight>("set_height", kVirtual)
        .Method<&Texture::Internal_GetWidth>("Internal_GetWidth", kMethodPrivate)
        .Method<&Texture::Internal_GetHeight>("Internal_GetHeight", kMethodPrivate)
        .Method<&Texture::set_filterMode>("set_filterMode")
        .Method<&Texture::set_anisoLevel>("set_anisoLevel")
        .Method<&Texture::set_wrapMode>("set_wrapMode")
        .Method<&Texture::get_texelSize>("get_texelSize")
        .Method<&Texture::INTERNAL_get_texelSize>("INTERNAL_get_texelSize", kMethodPrivate);

    using GetPixelsBlock = ArrayOf<Color>* (Texture2D::*)(int32_t, int32_t, int32_t, int32_t, int32_t);
    using GetPixelsMip = ArrayOf<Color>* (Texture2D::*)(int32_t);
    using GetPixelsAll = ArrayOf<Color>* (Texture2D::*)();
    using ApplyFull = void (Texture2D::*)(bool, bool);
    using ApplyPlain = void (Texture2D::*)();
    // GetPixels, Apply and two of the constructors are overloaded in C++, so a bare member pointer
    // would be ambiguous; the casts select one overload each. A new overload needs its own cast
    // and its own entry.
    DefineClass<Texture2D>(kEngineAssembly, "VeltoEngine", "Texture2D")
        .Parent("VeltoEngine", "Texture")
        .Flags(kTypePublic | kTypeSealed)
        .Method<static_cast<void (Texture2D::*)(int32_t, int32_t)>(&Texture2D::Ctor)>(".ctor")
        .Method<static_cast<void (Texture2D::*)(int32_t, int32_t, TextureFormat, bool)>(&Texture2D::Ctor)>(".ctor")
        .Method<&Texture2D::CtorLinear>(".ctor")
        .Method<&Texture2D::Internal_Create>("Internal_Create", kMethodPrivate)
        .Method<&Texture2D::get_whiteTexture>("get_whiteTexture")
        .Method<&Texture2D::SetPixel>("SetPixel")
        .Method<&Texture2D::INTERNAL_CALL_SetPixel>("INTERNAL_CALL_SetPixel", kMethodPrivate)
        .Method<&Texture2D::GetPixelBilinear>("GetPixelBilinear")
        .Method<&Texture2D::LoadImage>("LoadImage")
        .Method<static_cast<GetPixelsBlock>(&Texture2D::GetPixels)>("GetPixels")
        .Method<static_cast<GetPixelsMip>(&Texture2D::GetPixels)>("GetPixels")
        .Method<static_cast<GetPixelsAll>(&Texture2D::GetPixels)>("GetPixels")
        .Method<static_cast<ApplyFull>(&Texture2D::Apply)>("Apply")
        .Method<static_cast<ApplyPlain>(&Texture2D::Apply)>("Apply")
        .Method<&Texture2D::ReadPixels>("ReadPixels")
        .Method<&Texture2D::INTERNAL_CALL_ReadPixels>("INTERNAL_CALL_ReadPixels", kMethodPrivate);

    using SetPixels3DMip = void (Texture3D::*)(ArrayOf<Color>*, int32_t);
    using SetPixels3D = void (Texture3D::*)(ArrayOf<Color>*);
    using Apply3DFull = void (Texture3D::*)(bool);
    using Apply3DPlain = void (Texture3D::*)();
    // The casts here separate the forms with and without a mip level or flag, as for Texture2D.
    // The constructor has a single form and needs none.
    DefineClass<Texture3D>(kEngineAssembly, "VeltoEngine", "Texture3D")
        .Parent("VeltoEngine", "Texture")
        .Flags(kTypePublic | kTypeSealed)
        .Method<&Texture3D::Ctor>(".ctor")
        .Method<&Texture3D::Internal_Create>("Internal_Create", kMethodPrivate)
        .Method<static_cast<SetPixels3DMip>(&Texture3D::SetPixels)>("SetPixels")
        .Method<static_cast<SetPixels3D>(&Texture3D::SetPixels)>("SetPixels")
        .Method<static_cast<Apply3DFull>(&Texture3D::Apply)>("Apply")
        .Method<static_cast<Apply3DPlain>(&Texture3D::Apply)>("Apply");

    // Registered with a parent and flags only, so beyond its identity as a type it offers what it
    // inherits from Texture.
    DefineClass<Cubemap>(kEngineAssembly, "VeltoEngine", "Cubemap")
        .Parent("VeltoEngine", "Texture")
        .Flags(kTypePublic | kTypeSealed);

    // Left unsealed because GUITexture below derives from it.
    DefineClass<GUIElement>(kEngineAssembly, "VeltoEngine", "GUIElement").Parent("VeltoEngine", "Behaviour");
    DefineClass<GUITexture>(kEngineAssembly, "VeltoEngine", "GUITexture")
        .Parent("VeltoEngine", "GUIElement")
        .Flags(kTypePublic | kTypeSealed)
        .Method<&GUITexture::set_texture>("set_texture");
    // Managed callers see HitTest; the by-reference variant is registered as private.
    DefineClass<GUILayer>(kEngineAssembly, "VeltoEngine", "GUILayer")
        .Parent("VeltoEngine", "Behaviour")
        .Flags(kTypePublic | kTypeSealed)
        .Method<&GUILayer::HitTest>("HitTest")
        .Method<&GUILayer::INTERNAL_CALL_HitTest>("INTERNAL_CALL_HitTest", kMethodPrivate);

    // This attribute and the next are pure markers: each registers a constructor and no data, so
    // only its presence carries meaning.
    DefineClass<ImageEffectOpaque>(kEngineAssembly, "VeltoEngine", "ImageEffectOpaque")
        .Parent("System", "Attribute")
        .Flags(kTypePublic | kTypeSealed)
        .Method<&ImageEffectOpaque::Ctor>(".ctor");
    DefineClass<ImageEffectTransformsToLDR>(kEngineAssembly, "VeltoEngine", "ImageEffectTransformsToLDR")
        .Parent("System", "Attribute")
        .Flags(kTypePublic | kTypeSealed)
        .Method<&ImageEffectTransformsToLDR::Ctor>(".ctor");
}
