#pragma once
// The cube texture: a Texture2D whose pixels hold six square faces (+X, -X,
// +Y, -Y, +Z, -Z), uploaded with the device's cube upload.
#include "Runtime/objects/PPtr.h"
#include "Runtime/textures/Texture2D.h"

#include <vector>

class Cubemap : public Texture2D
{
    VELTO_OBJECT_CLASS(Cubemap, Texture2D, kClassCubemap, "Cubemap", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    Cubemap(MemoryLabel label, ObjectCreationMode mode);
    ~Cubemap() override;

    int GetDimension() const override { return 4; }
    void UploadTexture(bool force) override;
    // Square power-of-two faces; the image count is always 6.
    bool InitTexture(int width, int height, int format, uint32_t flags = 0, int imageCount = 6, int mipCount = -1,
                     NativeTexturePtr nativeTexture = 0) override;
    void RebuildMipMap() override;

    std::vector<PPtr<Texture2D>>& GetSourceTextures() { return m_SourceTextures; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    std::vector<PPtr<Texture2D>> m_SourceTextures;
};

Cubemap* CreateCubemapObject(MemoryLabel label);
