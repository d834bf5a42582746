/*
 * Gives each texture its device ID and sampler state and keeps a process-wide table from texture
 * ID to object. The constructor draws the ID but enters nothing in the table, so FindTextureByID
 * finds a texture only after one of the registering functions ran. Setters that change a value go
 * through ApplySettings to the stored applier.
 */
#include "Runtime/objects/Texture.h"

#include <map>

namespace
{
std::map<TextureID, Texture*>& TextureTable()
{
    // Built on the first call, so the table exists however early a texture is registered.
    static std::map<TextureID, Texture*> table;
    return table;
}

// Written at registration, before any texture exists.
Texture::SamplerSettingsApplier gSamplerSettingsApplier = nullptr;
} // namespace

void Texture::SetSamplerSettingsApplier(SamplerSettingsApplier applier)
{
    gSamplerSettingsApplier = applier;
}

void Texture::ApplySettings()
{
    if (gSamplerSettingsApplier != nullptr)
        gSamplerSettingsApplier(*this, m_TexID);
}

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
        // SetTextureForID may have pointed this ID at another texture, whose entry must survive.
        if (it != TextureTable().end() && it->second == this)
            TextureTable().erase(it);
        GfxFreeTextureID(m_TexID);
        // The zero makes a second call skip both the table and the device release.
        m_TexID = 0;
    }
    Super::OnBeforeDestroy();
}

void Texture::SetTextureForID(TextureID id, Texture* texture)
{
    TextureTable()[id] = texture;
}

void Texture::RegisterTextureObjectID(TextureID id, Texture* texture)
{
    TextureTable().emplace(id, texture);
}

void Texture::UnregisterTextureObjectID(TextureID id)
{
    TextureTable().erase(id);
}

void Texture::Reset()
{
    // The table entry, the texture ID and the sampler settings are left as they are.
    Super::Reset();
    m_UsageMode = 0;
    m_ColorSpace = 0;
}

void Texture::CheckConsistency()
{
    Super::CheckConsistency();
    m_TextureSettings.CheckConsistency();
}

void Texture::SetFilterMode(int mode)
{
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetWrapMode(int mode)
{
    if (m_TextureSettings.m_WrapMode == mode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
}

void Texture::SetAnisoLevel(int level)
{
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
}

void Texture::SetMipMapBias(float bias)
{
    if (m_TextureSettings.m_MipBias == bias)
        return;
    m_TextureSettings.m_MipBias = bias;
    ApplySettings();
}

void Texture::SetUsageMode(int mode)
{
    if (m_UsageMode == mode)
        return;
    m_UsageMode = mode;
    ApplySettings();
}

void Texture::SetStoredColorSpace(int space)
{
    if (m_ColorSpace == space)
        return;
    m_ColorSpace = space;
    ApplySettings();
}

Texture* Texture::FindTextureByID(TextureID id)
{
    auto it = TextureTable().find(id);
    // An unknown ID gives null and, unlike operator[], leaves no empty entry behind.
    return it == TextureTable().end() ? nullptr : it->second;
}

void CameraCaptureSetFrame(NativeTexturePtr nativeTexture, CameraCaptureTarget* target)
{
    target->nativeTexture = nativeTexture;
    target->frameMarker = 1;
    GfxRegisterNativeTexture(target->textureID, target->nativeTexture, 2);
}
