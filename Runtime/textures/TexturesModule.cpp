/*
 * Plugs the texture classes into the rest of the engine through function pointers. The adapters in
 * the unnamed namespace turn texture, sprite and clear-shader calls into the plain signatures that
 * the service slots and the graphics device take. RegisterTextures hands them over once, and
 * control then enters through those pointers. The tables are passed by address, so they need
 * static storage. Device loss takes two steps: the textures give up their device objects, then
 * upload again to the new device.
 */
#include "core/math/Polygon2D.h"
#include "core/base/Service.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/GfxDeviceResources.h"
#include "Runtime/gfx/Graphics.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/RendererServices.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderRuntime.h"
#include "Runtime/textures/BuiltinTextures.h"
#include "Runtime/textures/Cubemap.h"
#include "Runtime/textures/PVRTCDecoder.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/ShaderClear.h"
#include "Runtime/textures/Sprite.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/textures/Texture3D.h"
#include "Runtime/textures/TextureUpload.h"
#include "Runtime/textures/Textures.h"

namespace
{
// A null sprite gives false and leaves the three outputs untouched, so a caller must test the
// result before reading them.
bool SpriteGeometryOf(const Sprite* sprite, Rectf& rect, float& pixelsToUnits, AABB& bounds)
{
    if (sprite == nullptr)
        return false;
    rect = sprite->GetRect();
    pixelsToUnits = sprite->GetPixelsToUnits();
    bounds = sprite->GetBounds(0.0f, 0.0f);
    return true;
}

bool SpriteOutline(Sprite& sprite, int alphaTolerance, int keepHoles, float detail, Polygon2D& out)
{
    std::vector<std::vector<Vector2f>> paths;
    // The polygon is written only once the outline exists; on failure it keeps its old paths.
    if (!sprite.GenerateOutline(alphaTolerance, keepHoles, paths, 0, detail))
        return false;
    // The count is set before the loop because SetPath addresses paths by index: three outlines
    // give paths 0, 1 and 2.
    out.SetPathCount(int(paths.size()));
    for (size_t i = 0; i < paths.size(); ++i)
    {
        Polygon2D::Path path;
        path.assign(paths[i].data(), paths[i].data() + paths[i].size());
        out.SetPath(int(i), path);
    }
    return true;
}

void ReloadTextures()
{
    Texture::ReloadAll(true, true);
}

void ReleaseRenderTextures()
{
    RenderTexture::ReleaseAll();
}

// The device goes: every texture gives its names back, those kept only on
// the device too (they come back from their file, or not at all).
void ReleaseTexturesOfDevice()
{
    RenderTexture::ReleaseAll();
    std::vector<Object*> textures;
    FindAllObjectsDerivedFrom(kClassTexture, textures, false);
    for (Object* o : textures)
        static_cast<Texture*>(o)->ForceUnloadFromGfxDevice();
}

void UploadTexturesToNewDevice()
{
    // The first argument is false, unlike in ReloadTextures: on this route ReleaseTexturesOfDevice
    // has already made the textures give up their device objects.
    Texture::ReloadAll(false, true);
}

// The clear shader's active subshader, or null while it is missing.
Prismel::SubShader* ClearSubShader()
{
    Shader* shader = Shader::GetClearShader();
    Prismel::CompiledShader* runtime = shader != nullptr ? shader->GetRuntime() : nullptr;
    // The index must lie within the list: with two subshaders, 0 and 1 pass, while -1 and 2 give
    // null.
    if (runtime == nullptr || runtime->activeSubShader < 0 ||
        runtime->activeSubShader >= static_cast<int>(runtime->subShaders.size()))
        return nullptr;
    return &runtime->GetActiveSubShader();
}

int ClearShaderPassCount()
{
    const Prismel::SubShader* sub = ClearSubShader();
    // A missing clear shader counts as zero passes, so a loop over the passes simply does nothing.
    return sub != nullptr ? static_cast<int>(sub->passes.size()) : 0;
}

bool ApplyClearShaderPass(int pass, int stateKey, void* passContext, VertexChannelBindings& bindings)
{
    Prismel::SubShader* sub = ClearSubShader();
    if (sub == nullptr || pass < 0 || pass >= static_cast<int>(sub->passes.size()))
        return false;
    // Neither the shader nor its runtime needs another null test, because ClearSubShader returned
    // a subshader and could do so only through both.
    Shader* shader = Shader::GetClearShader();
    // The cast is unchecked: a non-null passContext must point to a ShaderPassContext. Null
    // selects the shared context.
    const ShaderPassContext& context =
        passContext != nullptr ? *static_cast<const ShaderPassContext*>(passContext) : GetSharedPassContext();
    const VertexChannelBindings* applied = Prismel::Pass::Apply(*sub->passes[static_cast<size_t>(pass)], stateKey,
                                                                shader->GetRuntime()->defaults, context, shader, pass);
    if (applied == nullptr)
        return false;
    // The bindings are copied out only on success; each false return leaves the caller's object as
    // it was.
    bindings = *applied;
    return true;
}

void BindBuiltinTexture(int index, Texture* texture)
{
    SetBuiltinTextureEnv(index, texture);
}

void ForwardGlobalTexture(const char* name, Texture* texture, float sx, float sy, float ox, float oy)
{
    SetGlobalTexture(name, texture, sx, sy, ox, oy);
}
const SpriteOutlineGeneration kSpriteOutline{&SpriteOutline};
const ClearShaderHooks kClearShaderHooks{&ClearShaderPassCount, &ApplyClearShaderPass};
const BuiltinTextureBinder kBuiltinTextureBinder{&BindBuiltinTexture};
const GlobalTextureSetter kGlobalTextureSetter{&ForwardGlobalTexture};
const GfxCompressedDecoder kPVRTCDecoder{&DecodePVRTC};

const ClassRegistrationRow kTexturesClassRows[] = {
    {kClassTexture2D, &Texture2D::RegisterClass, nullptr, nullptr, nullptr},
    {kClassRenderTexture, &RenderTexture::RegisterClass, nullptr, nullptr, nullptr},
    {kClassCubemap, &Cubemap::RegisterClass, nullptr, nullptr, nullptr},
    {kClassTexture3D, &Texture3D::RegisterClass, nullptr, nullptr, nullptr},
    {kClassSprite, &Sprite::RegisterClass, nullptr, nullptr, nullptr},
};
} // namespace

void RegisterTextures()
{
    AddClassRegistrationRows(kTexturesClassRows);
    // Static, because the slot receives its address and is read after this function has returned.
    static const SpriteQueries sprites = {&SpriteGeometryOf};
    Service<const SpriteQueries>::Set(&sprites);
    Service<const SpriteOutlineGeneration>::Set(&kSpriteOutline);
    SetGfxResourceReloader(kGfxReloadTextures, &ReloadTextures);
    SetGfxResourceReloader(kGfxReloadRenderTextures, &ReleaseRenderTextures);
    // The release and the upload are registered as a pair, one for the device going away and one
    // for its replacement.
    SetGfxResourceOwner(kGfxOwnerTextures, &ReleaseTexturesOfDevice, &UploadTexturesToNewDevice);
    // The slots this subsystem declares for the shader system, filled from it.
    Service<const ClearShaderHooks>::Set(&kClearShaderHooks);
    Service<const BuiltinTextureBinder>::Set(&kBuiltinTextureBinder);
    Service<const GlobalTextureSetter>::Set(&kGlobalTextureSetter);
    // The GLES back end decodes the compressed formats its driver lacks.
    Service<const GfxCompressedDecoder>::Set(&kPVRTCDecoder);
    Texture::SetSamplerSettingsApplier(&ApplyBaseTextureSettings);
}
