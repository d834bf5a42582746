#pragma once
// The volume texture: power-of-two sides of at most 2048, one plain CPU
// buffer of every level (slice by slice), uploaded whole.
#include "core/math/Color.h"
#include "Runtime/objects/Texture.h"

#include <cstdint>

class Texture3D : public Texture
{
    VELTO_OBJECT_CLASS(Texture3D, Texture, kClassTexture3D, "Texture3D", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    Texture3D(MemoryLabel label, ObjectCreationMode mode);
    ~Texture3D() override;

    bool InitTexture(int width, int height, int depth, int format, bool mipMaps);
    void UploadTexture(bool force);
    void Apply(bool updateMipMaps);
    void RebuildMipMap();
    bool SetPixels(int colorCount, const ColorRGBA* colors, int mipLevel);

    int GetDimension() const override { return 3; }
    bool ExtractImage(ImageReference* image, int imageIndex) const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetDepth() const { return m_Depth; }
    int GetFormat() const { return m_Format; }
    void UnloadFromGfxDevice() override;
    void UploadToGfxDevice() override { UploadTexture(true); }

    void OnBeforeDestroy() override;
    void Reset() override;
    void PostLoad(int mode) override;
    size_t GetMemoryUsage() const override { return m_DataSize; }

    const uint8_t* GetData() const { return m_Data; }
    uint32_t GetDataSize() const { return m_DataSize; }
    bool IsUploaded() const { return m_Uploaded; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    void FreeData();
    void DeleteGPUTexture();
    // Bytes of levels 0 .. count-1 (64-bit: the caller checks the limit).
    uint64_t LevelBytes(int count) const;

    int m_Width = 0;
    int m_Height = 0;
    int m_Depth = 0;
    int m_Format = 5;
    uint8_t* m_Data = nullptr;
    uint32_t m_DataSize = 0;
    bool m_Uploaded = false;
};

Texture3D* CreateTexture3DObject(MemoryLabel label);
// The script entry: null (the half-made object deleted) on invalid
// parameters; the caller raises the managed exception.
Texture3D* CreateTexture3DForScript(int width, int height, int depth, int format, bool mipMaps);
