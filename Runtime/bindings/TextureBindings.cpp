// VeltoEngine.Texture, Texture2D and Texture3D: the native side of their
// internal calls, registered in this order.
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "core/math/Rect.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "Runtime/gfx/TextureCaps.h"
#include "Runtime/textures/BuiltinTextures.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/textures/Texture3D.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// Shared by the 2D and 3D creation calls. Both pass it as the argument of "%s" and not as the
// format, so its text is never parsed for format specifiers.
const char kCreateFailed[] = "Failed to create texture because of invalid parameters.";

// Looked up on each call and null while there is no Mono manager. GetPixels uses the result as the
// element class of the arrays it returns.
ScriptingClassPtr ColorClass()
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? manager->GetCommonClasses().color : nullptr;
}

// The script calls on pixels need readable textures.
Texture2D* ReadableSelf(ScriptingObjectPtr self)
{
    // The pointer is used at once, so the self object has to resolve to a texture before
    // readability can be asked about.
    Texture2D* texture = ResolveSelf<Texture2D>(self);
    // The raise has to leave the function: callers chain straight onto the result and would
    // otherwise go on to work on a texture that is not readable.
    if (!texture->IsReadable())
        RaiseVeltoException("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You "
                            "can make the texture readable in the Texture Import Settings.",
                            texture->GetName());
    return texture;
}

// The mode arrives as a plain integer and is handed on without a range check here; the aniso and
// wrap setters below do the same.
void Texture_Set_Custom_PropFilterMode(ScriptingObjectPtr self, int32_t mode)
{
    ResolveSelf<Texture>(self)->SetFilterMode(mode);
}
void Texture_Set_Custom_PropAnisoLevel(ScriptingObjectPtr self, int32_t level)
{
    ResolveSelf<Texture>(self)->SetAnisoLevel(level);
}
void Texture_Set_Custom_PropWrapMode(ScriptingObjectPtr self, int32_t mode)
{
    ResolveSelf<Texture>(self)->SetWrapMode(mode);
}
// The result is written into storage the caller supplies, so out must point to a valid Vector2f.
void Texture_CUSTOM_INTERNAL_get_texelSize(ScriptingObjectPtr self, Vector2f* out)
{
    Texture* texture = ResolveSelf<Texture>(self);
    *out = Vector2f(texture->GetTexelSizeX(), texture->GetTexelSizeY());
}
// GetPixels limits its blocks by this same data width, so a script that sizes a block from the
// value read here passes that test.
int32_t Texture_CUSTOM_Internal_GetWidth(ScriptingObjectPtr texture)
{
    return ResolveSelf<Texture>(texture)->GetDataWidth();
}
int32_t Texture_CUSTOM_Internal_GetHeight(ScriptingObjectPtr texture)
{
    return ResolveSelf<Texture>(texture)->GetDataHeight();
}

// Makes the native texture first and ties it to the managed object last, so a failed creation
// leaves mono unconnected. Script booleans are compared with 0, so any nonzero value counts as
// true.
void Texture2D_CUSTOM_Internal_Create(ScriptingObjectPtr mono, int32_t width, int32_t height, int32_t format,
                                      ScriptingBool mipmap, ScriptingBool linear, void* nativeTexture)
{
    // An IntPtr arrives as the pointer managed code passes.
    Texture2D* texture = CreateTexture2DForScript(width, height, format, mipmap != 0, linear != 0,
                                                  reinterpret_cast<intptr_t>(nativeTexture));
    // Null is the only sign of failure, and it must end the call here because the next statement
    // dereferences the pointer.
    if (texture == nullptr)
        RaiseVeltoException("%s", kCreateFailed);
    ConnectScriptingWrapper(mono, *texture);
}

// Gives scripts the engine's built-in white texture; no new texture is created by this call.
ScriptingObjectPtr Texture2D_Get_Custom_PropWhiteTexture()
{
    return GetOrCreateScriptingObject(GetWhiteTexture());
}

// Resolves self without the readability test, so a texture that is not readable gets past this
// point too. The result of the load goes back to the script and nothing is raised here.
ScriptingBool Texture2D_CUSTOM_LoadImage(ScriptingObjectPtr self, ScriptingArrayPtr data)
{
    Texture2D* texture = ResolveSelf<Texture2D>(self);
    const int size = data ? GetScriptingArrayLength(data) : 0;
    // An empty array has no element 0 to take the address of, so null and empty input both become
    // a null pointer with size 0. The element size is 1 because the data is raw bytes.
    const uint8_t* bytes = size > 0 ? static_cast<const uint8_t*>(GetScriptingArrayElementAddress(data, 0, 1)) : nullptr;
    const int format = texture->GetTextureFormat();
    // The texture's present format decides this: a DXT5 texture asks for compression, while a
    // format outside these three passes false.
    const bool compress = format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
    return texture->LoadImage(bytes, size_t(size), compress, false);
}

// If this call makes the texture unreadable, later calls that go through ReadableSelf raise, a
// second Apply included.
void Texture2D_CUSTOM_Apply(ScriptingObjectPtr self, ScriptingBool updateMipmaps, ScriptingBool makeNoLongerReadable)
{
    ReadableSelf(self)->Apply(updateMipmaps != 0, makeNoLongerReadable != 0);
}

// The colour comes by pointer and is read during the call. The coordinates are not tested against
// the texture size here.
void Texture2D_CUSTOM_INTERNAL_CALL_SetPixel(ScriptingObjectPtr self, int32_t x, int32_t y, const ColorRGBA* color)
{
    ReadableSelf(self)->SetPixel(0, x, y, *color);
}

ColorRGBA Texture2D_CUSTOM_GetPixelBilinear(ScriptingObjectPtr self, float u, float v)
{
    return ReadableSelf(self)->GetPixelBilinear(0, u, v);
}

// Copies a block of pixels into a new managed array of width x height colours, so a 4 x 2 block
// gives 8. The tests run from cheap to costly, and nothing is allocated for the pixels until all
// have passed.
ScriptingArrayPtr Texture2D_CUSTOM_GetPixels(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t width,
                                             int32_t height, int32_t mip)
{
    Texture2D* texture = ReadableSelf(self);
    // Tested before the empty case, so -1 x 0 raises instead of returning an empty array.
    if (width < 0 || height < 0)
        RaiseArgumentException("GetPixels: the block size %d x %d is negative", width, height);
    // An empty block gives an array of length 0, not null, and x, y and mip are not looked at.
    if (width == 0 || height == 0)
        return CreateScriptingArrayFromValues<ColorRGBA>(ColorClass(), nullptr, 0);
    // A block wider or taller than the texture can never be read: refuse it
    // before the array is allocated (this also keeps width x height in range).
    if (width > texture->GetDataWidth() || height > texture->GetDataHeight())
        RaiseArgumentException("GetPixels: the block %d x %d is larger than the %d x %d texture", width, height,
                               texture->GetDataWidth(), texture->GetDataHeight());
    // Widened before multiplying: 65536 x 32768 is 2147483648, one more than a 32-bit int can
    // hold.
    const int64_t count = int64_t(width) * height;
    // Keeps the cast to int in the return statement exact. For example, 46341 x 46341 is
    // 2147488281 and is refused.
    if (count > INT32_MAX)
        RaiseArgumentException("GetPixels: the block %d x %d has too many pixels", width, height);
    // Holds exactly the number of colours requested below. The offsets and the mip are passed on
    // without a test here.
    std::vector<ColorRGBA> colors(static_cast<size_t>(count));
    texture->GetPixels(x, y, width, height, mip, colors.data());
    // The native buffer is freed on return, so the managed array needs its own copy of the values.
    return CreateScriptingArrayFromValues(ColorClass(), colors.data(), int(count));
}

void Texture2D_CUSTOM_INTERNAL_CALL_ReadPixels(ScriptingObjectPtr self, const Rectf* source, int32_t destX,
                                              int32_t destY, ScriptingBool recalculateMipMaps)
{
    Texture2D* texture = ReadableSelf(self);
    // Casting a float that does not fit in an int is undefined, so the value is first clamped to
    // one billion either way, and NaN and infinities become 0. The fraction is dropped toward
    // zero: 2.9 gives 2, -2.9 gives -2 and 5e12 gives 1000000000.
    auto toInt = [](float v) { return std::isfinite(v) ? int(std::trunc(std::fmax(std::fmin(v, 1e9f), -1e9f))) : 0; };
    // The device capability tells the read whether rows come back upside down, so scripts need not
    // handle it.
    texture->ReadPixels(0, toInt(source->x), toInt(source->y), toInt(source->width), toInt(source->height), destX,
                        destY, GetTextureCaps().readbackIsUpsideDown, recalculateMipMaps != 0);
}

void Texture3D_CUSTOM_Internal_Create(ScriptingObjectPtr mono, int32_t width, int32_t height, int32_t depth,
                                      int32_t format, ScriptingBool mipmap)
{
    // A failed creation deletes the half-made texture before raising.
    Texture3D* texture = CreateTexture3DForScript(width, height, depth, format, mipmap != 0);
    // As with the 2D call, the raise must not return, since the pointer is dereferenced next.
    if (texture == nullptr)
        RaiseVeltoException("%s", kCreateFailed);
    ConnectScriptingWrapper(mono, *texture);
}

// Unlike the 2D pixel calls, this one makes no readability test of its own.
void Texture3D_CUSTOM_SetPixels(ScriptingObjectPtr self, ScriptingArrayPtr colors, int32_t mip)
{
    Texture3D* texture = ResolveSelf<Texture3D>(self);
    const int count = colors ? GetScriptingArrayLength(colors) : 0;
    const ColorRGBA* values =
        count > 0 ? static_cast<const ColorRGBA*>(GetScriptingArrayElementAddress(colors, 0, sizeof(ColorRGBA)))
                  : nullptr;
    // The count is in colours, not bytes. Null and empty arrays arrive as 0 with a null pointer,
    // and the count is not compared with the size of the mip here.
    texture->SetPixels(count, values, mip);
}

void Texture3D_CUSTOM_Apply(ScriptingObjectPtr self, ScriptingBool updateMipmaps)
{
    ResolveSelf<Texture3D>(self)->Apply(updateMipmaps != 0);
}
} // namespace

void RegisterTextureBindings()
{
    // Each string must match the managed class and method exactly, and the function beside it must
    // take the arguments that method declares. Being static, the table stays valid after this
    // function returns.
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.Texture::set_filterMode", &Texture_Set_Custom_PropFilterMode},
        {"VeltoEngine.Texture::set_anisoLevel", &Texture_Set_Custom_PropAnisoLevel},
        {"VeltoEngine.Texture::set_wrapMode", &Texture_Set_Custom_PropWrapMode},
        {"VeltoEngine.Texture::INTERNAL_get_texelSize", &Texture_CUSTOM_INTERNAL_get_texelSize},
        {"VeltoEngine.Texture::Internal_GetWidth", &Texture_CUSTOM_Internal_GetWidth},
        {"VeltoEngine.Texture::Internal_GetHeight", &Texture_CUSTOM_Internal_GetHeight},
        {"VeltoEngine.Texture2D::Internal_Create", &Texture2D_CUSTOM_Internal_Create},
        {"VeltoEngine.Texture2D::get_whiteTexture", &Texture2D_Get_Custom_PropWhiteTexture},
        {"VeltoEngine.Texture2D::LoadImage", &Texture2D_CUSTOM_LoadImage},
        {"VeltoEngine.Texture2D::Apply", &Texture2D_CUSTOM_Apply},
        {"VeltoEngine.Texture2D::INTERNAL_CALL_SetPixel", &Texture2D_CUSTOM_INTERNAL_CALL_SetPixel},
        {"VeltoEngine.Texture2D::GetPixelBilinear", &Texture2D_CUSTOM_GetPixelBilinear},
        {"VeltoEngine.Texture2D::GetPixels", &Texture2D_CUSTOM_GetPixels},
        {"VeltoEngine.Texture2D::INTERNAL_CALL_ReadPixels", &Texture2D_CUSTOM_INTERNAL_CALL_ReadPixels},
        {"VeltoEngine.Texture3D::Internal_Create", &Texture3D_CUSTOM_Internal_Create},
        {"VeltoEngine.Texture3D::SetPixels", &Texture3D_CUSTOM_SetPixels},
        {"VeltoEngine.Texture3D::Apply", &Texture3D_CUSTOM_Apply},
    };
    // The count comes from the array itself, so a new entry needs no other change here.
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
