#include "Runtime/core/math/Polygon2D.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/objects/services/RendererServices.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/Sprite.h"
#include "Runtime/textures/Textures.h"

namespace
{
bool SpriteGeometryOf(const Sprite* sprite, Rectf& rect, float& pixelsToUnits, AABB& bounds)
{
    if (sprite == nullptr)
        return false;
    rect = sprite->GetRect();
    pixelsToUnits = sprite->GetPixelsToUnits();
    bounds = sprite->GetBounds(0.0f, 0.0f);
    return true;
}

bool SpriteGeometry(InstanceID id, Rectf& rect, float& pixelsToUnits, AABB& bounds)
{
    return SpriteGeometryOf(dynamic_instanceid_cast<Sprite>(InstanceIDToObject(id)), rect, pixelsToUnits, bounds);
}

bool SpriteOutline(Sprite& sprite, int alphaTolerance, int keepHoles, float detail, Polygon2D& out)
{
    std::vector<std::vector<Vector2f>> paths;
    if (!sprite.GenerateOutline(alphaTolerance, keepHoles, paths, 0, detail))
        return false;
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
} // namespace

void RegisterTextures()
{
    GetSpriteQueries().getGeometry = &SpriteGeometry;
    GetSpriteQueries().getGeometryOf = &SpriteGeometryOf;
    SetSpriteOutlineGenerationFunction(&SpriteOutline);
    SetGfxResourceReloader(kGfxReloadTextures, &ReloadTextures);
    SetGfxResourceReloader(kGfxReloadRenderTextures, &ReleaseRenderTextures);
}
