#include "Runtime/objects/Texture.h"

#include <map>

namespace
{
std::map<TextureID, Texture*>& TextureTable()
{
    static std::map<TextureID, Texture*> table;
    return table;
}
} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS(Texture)

Texture::Texture(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_TexID(GfxCreateTextureID()), m_MipCount(1)
{
}

Texture::~Texture() {}

void Texture::OnBeforeDestroy()
{
    if (m_TexID != 0)
    {
        auto it = TextureTable().find(m_TexID);
        if (it != TextureTable().end() && it->second == this)
            TextureTable().erase(it);
        GfxFreeTextureID(m_TexID);
        m_TexID = 0;
    }
    Super::OnBeforeDestroy();
}

void Texture::SetTextureForID(TextureID id, Texture* texture)
{
    TextureTable()[id] = texture;
}

Texture* Texture::FindTextureByID(TextureID id)
{
    auto it = TextureTable().find(id);
    return it == TextureTable().end() ? nullptr : it->second;
}

void CameraCaptureSetFrame(NativeTexturePtr nativeTexture, CameraCaptureTarget* target)
{
    target->nativeTexture = nativeTexture;
    target->frameMarker = 1;
    GfxRegisterNativeTexture(target->textureID, target->nativeTexture, 2);
}
