// VeltoEngine.RenderTexture: creation from scripts, the temporary pool, the
// size and format setters (refused by the texture once its surfaces exist)
// and the render buffers scripts hand back to Graphics.SetRenderTarget.
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/textures/RenderTexture.h"

namespace
{
// Connects the script-side render texture to its native object: creation, pooled temporaries,
// property access, buffer handles and the active target. This struct is the handle that
// WriteBuffer fills in place for the colour and depth getters, so its layout is shared with
// managed code. Depth passes through DepthFormatForBits both for pooled textures and for the depth
// setter. Property calls resolve their object through Self, while calls that accept a missing
// texture read the cached native pointer directly.
struct ManagedRenderBuffer
{
    int32_t renderTextureInstanceID;
    RenderSurfaceBase* surface;
};
// With 8-byte pointers the ID takes 4 bytes, padding 4 and the surface pointer 8, which makes 16.
// A target with 4-byte pointers would give 8 and stop the build here, before a handle could be
// written with the wrong layout.
static_assert(sizeof(ManagedRenderBuffer) == 16, "VeltoEngine.RenderBuffer layout");

// Bits of depth buffer to the texture's depth format: none, 16-bit, 24-bit with stencil.
int DepthFormatForBits(int32_t bits)
{
    // The limits are ranges, not exact matches: 0 and below give 0, 1 to 16 give 1, and 17 upwards
    // gives 2, so 24 and 32 end up the same.
    return bits <= 0 ? 0 : bits <= 16 ? 1 : 2;
}

RenderTexture* Self(ScriptingObjectPtr self)
{
    return ResolveSelf<RenderTexture>(self);
}

// The managed object exists before this call and receives a new native texture. No size or format
// is passed in; scripts supply those through the setters below.
void RenderTexture_CUSTOM_Internal_CreateRenderTexture(ScriptingObjectPtr mono)
{
    CreateNativeForScriptingWrapper<RenderTexture>(mono,
                                                   [](RenderTexture& texture)
                                                   {
                                                       // The surfaces are made on first use.
                                                       texture.SetDiscardHint(true);
                                                   });
}

// Only the depth argument is translated, from bits to a depth format; the rest reach the pool as
// the script gave them. The result is null when there is no pool or the pool returns no texture,
// so scripts have to expect null.
ScriptingObjectPtr RenderTexture_CUSTOM_GetTemporary(int32_t width, int32_t height, int32_t depthBuffer, int32_t format,
                                                     int32_t readWrite, int32_t antiAliasing)
{
    TempRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (pool == nullptr)
        return nullptr;
    RenderTexture* texture =
        pool->GetTemporary(width, height, DepthFormatForBits(depthBuffer), format, 2u, readWrite, antiAliasing);
    return texture ? GetOrCreateScriptingObject(texture) : nullptr;
}

void RenderTexture_CUSTOM_ReleaseTemporary(ScriptingObjectPtr temp)
{
    // The cast checks no type, so the managed signature must let only render textures through.
    RenderTexture* texture = temp ? static_cast<RenderTexture*>(GetCachedPtrOfScriptingObject(temp)) : nullptr;
    // Returning a texture has no use for a new pool, so this lookup may give null and the call
    // then does nothing. If a pool exists, a null temp still reaches it as a null texture.
    if (TempRenderTexturePool* pool = GetTemporaryRenderTexturePoolIfCreated())
        pool->ReleaseTemporary(texture);
}

int32_t RenderTexture_CUSTOM_Internal_GetWidth(ScriptingObjectPtr mono)
{
    return Self(mono)->GetWidth();
}
void RenderTexture_CUSTOM_Internal_SetWidth(ScriptingObjectPtr mono, int32_t width)
{
    Self(mono)->SetWidth(width);
}
int32_t RenderTexture_CUSTOM_Internal_GetHeight(ScriptingObjectPtr mono)
{
    return Self(mono)->GetHeight();
}
void RenderTexture_CUSTOM_Internal_SetHeight(ScriptingObjectPtr mono, int32_t height)
{
    Self(mono)->SetHeight(height);
}
void RenderTexture_CUSTOM_Internal_SetSRGBReadWrite(ScriptingObjectPtr mono, ScriptingBool sRGB)
{
    Self(mono)->SetSRGBReadWrite(sRGB != 0);
}
void RenderTexture_Set_Custom_PropDepth(ScriptingObjectPtr self, int32_t bits)
{
    // Scripts pass bits but the texture stores a format: 24 is handed on as 2.
    Self(self)->SetDepthFormat(DepthFormatForBits(bits));
}
int32_t RenderTexture_Get_Custom_PropFormat(ScriptingObjectPtr self)
{
    return Self(self)->GetColorFormat();
}
void RenderTexture_Set_Custom_PropFormat(ScriptingObjectPtr self, int32_t format)
{
    Self(self)->SetColorFormat(format);
}
void RenderTexture_CUSTOM_INTERNAL_CALL_DiscardContents(ScriptingObjectPtr self)
{
    Self(self)->DiscardContents();
}
void RenderTexture_CUSTOM_INTERNAL_CALL_MarkRestoreExpected(ScriptingObjectPtr self)
{
    Self(self)->MarkRestoreExpected();
}

// A destroyed texture gives the zero handle rather than an exception.
void WriteBuffer(ScriptingObjectPtr self, ManagedRenderBuffer* out, bool color)
{
    RenderTexture* texture = self ? static_cast<RenderTexture*>(GetCachedPtrOfScriptingObject(self)) : nullptr;
    if (texture == nullptr)
    {
        *out = ManagedRenderBuffer{0, nullptr};
        return;
    }
    // Set before the surfaces are looked at, so the handle identifies its texture whatever surface
    // pointer follows.
    out->renderTextureInstanceID = texture->GetInstanceID();
    // A script may ask for a buffer before the texture has been used, when no surfaces have been
    // made yet. Creating it here has to come before the surface is read below, or the handle would
    // miss the new surface.
    if (!texture->IsCreated())
        texture->Create();
    out->surface = color ? texture->GetColorSurface() : texture->GetDepthSurface();
}
void RenderTexture_CUSTOM_GetColorBuffer(ScriptingObjectPtr self, ManagedRenderBuffer* out)
{
    WriteBuffer(self, out, true);
}
void RenderTexture_CUSTOM_GetDepthBuffer(ScriptingObjectPtr self, ManagedRenderBuffer* out)
{
    WriteBuffer(self, out, false);
}

// Null is a valid value: it is passed on to SetActive instead of being rejected, and so is a
// wrapper whose cached native pointer is null.
void RenderTexture_Set_Custom_PropActive(ScriptingObjectPtr value)
{
    RenderTexture* texture = value ? static_cast<RenderTexture*>(GetCachedPtrOfScriptingObject(value)) : nullptr;
    RenderTexture::SetActive(texture, 0, -1, 0);
}
} // namespace

void RegisterRenderTextureBindings()
{
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.RenderTexture::Internal_CreateRenderTexture", &RenderTexture_CUSTOM_Internal_CreateRenderTexture},
        {"VeltoEngine.RenderTexture::GetTemporary", &RenderTexture_CUSTOM_GetTemporary},
        {"VeltoEngine.RenderTexture::ReleaseTemporary", &RenderTexture_CUSTOM_ReleaseTemporary},
        {"VeltoEngine.RenderTexture::Internal_GetWidth", &RenderTexture_CUSTOM_Internal_GetWidth},
        {"VeltoEngine.RenderTexture::Internal_SetWidth", &RenderTexture_CUSTOM_Internal_SetWidth},
        {"VeltoEngine.RenderTexture::Internal_GetHeight", &RenderTexture_CUSTOM_Internal_GetHeight},
        {"VeltoEngine.RenderTexture::Internal_SetHeight", &RenderTexture_CUSTOM_Internal_SetHeight},
        {"VeltoEngine.RenderTexture::Internal_SetSRGBReadWrite", &RenderTexture_CUSTOM_Internal_SetSRGBReadWrite},
        {"VeltoEngine.RenderTexture::set_depth", &RenderTexture_Set_Custom_PropDepth},
        {"VeltoEngine.RenderTexture::get_format", &RenderTexture_Get_Custom_PropFormat},
        {"VeltoEngine.RenderTexture::set_format", &RenderTexture_Set_Custom_PropFormat},
        {"VeltoEngine.RenderTexture::INTERNAL_CALL_DiscardContents",
         &RenderTexture_CUSTOM_INTERNAL_CALL_DiscardContents},
        {"VeltoEngine.RenderTexture::INTERNAL_CALL_MarkRestoreExpected",
         &RenderTexture_CUSTOM_INTERNAL_CALL_MarkRestoreExpected},
        {"VeltoEngine.RenderTexture::GetColorBuffer", &RenderTexture_CUSTOM_GetColorBuffer},
        {"VeltoEngine.RenderTexture::GetDepthBuffer", &RenderTexture_CUSTOM_GetDepthBuffer},
        {"VeltoEngine.RenderTexture::set_active", &RenderTexture_Set_Custom_PropActive},
    };
    // Dividing the array's size by that of one entry gives 16, the number of rows above.
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
