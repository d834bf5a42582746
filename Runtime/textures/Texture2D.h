#pragma once
// The two-dimensional texture asset: CPU pixels in a shared, copy-on-write
// record, uploaded to the device (with a scaled and a padded copy when the
// device cannot use the size), serialized, and readable and writable pixel
// by pixel. Cubemap derives from it.
#include "core/math/Color.h"
#include "Runtime/objects/Texture.h"
#include "Runtime/textures/ImageOperations.h"

#include <cstdint>

class SharedTextureData;

enum TextureCreationFlags : uint32_t
{
    kTextureCreateMipMaps = 1u << 0,
    kTextureCreateUploadFlag4 = 1u << 3,
    kTextureCreateDontFill = 1u << 4,
    kTextureCreateKeepGPUCopies = 1u << 5,
    kTextureCreateNoPixelData = 1u << 6,
};

class Texture2D : public Texture
{
    VELTO_OBJECT_CLASS(Texture2D, Texture, kClassTexture2D, "Texture2D", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    static constexpr int kMaxSize = 16384;

    Texture2D(MemoryLabel label, ObjectCreationMode mode);
    ~Texture2D() override;

    // Texture2D's own virtual operations, in slot order.
    virtual void UploadTexture(bool force);
    virtual int GetTextureFormat() const { return m_Format; }
    virtual bool InitTexture(int width, int height, int format, uint32_t flags = 0, int imageCount = 1,
                             int mipCount = -1, NativeTexturePtr nativeTexture = 0);
    virtual void RebuildMipMapsAndUpload();
    virtual void Upload() { UploadTexture(false); }
    virtual void RebuildMipMap();

    // Texture.
    int GetDimension() const override { return m_TextureDimension; }
    bool ExtractImage(ImageReference* image, int imageIndex) const override;
    TextureID GetTextureID() const override { return m_PaddedUploaded ? m_SecondTexID : m_TexID; }
    int GetDataWidth() const override { return m_DataWidth; }
    int GetDataHeight() const override { return m_DataHeight; }
    bool SupportsNonPowerOfTwoSize() const override;
    int GetGLWidth() const override { return m_GLWidth; }
    int GetGLHeight() const override { return m_GLHeight; }
    void ApplySettings() override;
    void UnloadFromGfxDevice() override;
    void ForceUnloadFromGfxDevice() override;
    void UploadToGfxDevice() override;

    // Object.
    void OnBeforeDestroy() override;
    void PostLoad(int mode) override;
    void PostLoadOnLoadingThread() override;
    void Reset() override;
    size_t GetMemoryUsage() const override { return sizeof(*this); }

    // Makes the pixel record private before a write.
    void UnshareTextureData();
    bool GetWritableImage(ImageReference& out, int imageIndex = 0, int mipLevel = 0);
    // A read-only view of one level; false without pixels or when compressed.
    bool GetImageReference(ImageReference& out, int imageIndex = 0, int mipLevel = 0) const;
    void Apply(bool updateMipMaps, bool makeNoLongerReadable);
    int CountDataMipmaps() const;

    SharedTextureData* GetPixelData() const { return m_TexData; }
    int GetImageCount() const;
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    // What Apply's make-non-readable form sets, without uploading: the next
    // upload drops the CPU pixels and the GPU copy is kept from then on.
    void MarkMadeNonReadable()
    {
        m_IsReadable = false;
        m_KeepOnDevice = true;
    }
    bool IsUploaded() const { return m_Uploaded; }
    bool IsPaddedCopyUploaded() const { return m_PaddedUploaded; }
    bool KeepsGPUCopy() const { return m_KeepOnDevice; }
    TextureID GetSecondTextureID() const { return m_SecondTexID; }
    uint32_t GetCreationFlags() const { return m_CreationFlags; }
    // The format to work with: -1 (none yet) counts as ARGB32.
    int GetWorkingFormat() const { return m_Format < 0 ? 5 : m_Format; }

    // Pixel access of scripts and engine code.
    bool CheckReadable() const;
    void SetPixel(int image, int x, int y, const ColorRGBA& color);
    ColorRGBA GetPixelBilinear(int image, float u, float v) const;
    bool GetPixels(int x, int y, int width, int height, int mipLevel, ColorRGBA* out, int image = 0) const;
    bool GetPixelsColor32(int x, int y, int width, int height, int mipLevel, Color32* out, int image = 0) const;
    bool GetPixels32(int mipLevel, Color32* out, int bufferPixels) const;
    bool SetPixels32(int mipLevel, const Color32* colors, int count);
    void ReadPixels(int image, int sourceX, int sourceY, int width, int height, int destX, int destY, bool flip,
                    bool rebuildMipMaps);

    // Decodes PNG or JPEG data into the texture and uploads it. False when
    // the data did not decode (the texture then holds the 8 x 8 placeholder)
    // or the texture could not take it.
    bool LoadImage(const uint8_t* data, size_t size, bool compress = false, bool makeNonReadable = false);

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

protected:
    void DeleteGPUCopies();
    void DropPixelData();
    void UpdatePowerOfTwo();
    // The records to upload: the texture's own (twice referenced) or a
    // scaled and a padded copy at the GL size.
    void PrepareUploadData(SharedTextureData*& first, SharedTextureData*& second);
    // After a read: takes the stored layout, refusing one whose bytes could
    // not hold the levels it claims.
    bool AdoptStoredLayout(int width, int height, int format, int completeImageSize, int imageCount, int mipCount);

    int m_TextureDimension = 0;
    int m_DataWidth = 0;
    int m_DataHeight = 0;
    int m_Format = -1;
    int m_GLWidth = 0;
    int m_GLHeight = 0;
    uint32_t m_CreationFlags = 0;
    bool m_PowerOfTwo = true;
    bool m_Uploaded = false;
    bool m_PaddedUploaded = false;
    bool m_IsReadable = true;
    bool m_ReadAllowed = true;
    bool m_KeepOnDevice = false;
    TextureID m_SecondTexID;
    SharedTextureData* m_TexData = nullptr;
};

// The GPU size of one side: rounded to the format's block, then to a power
// of two when the device cannot use it.
int GetGLTextureSize(int size, bool hasMipMaps, int format);

// A new run-time texture with an instance ID, reset and post-loaded.
Texture2D* CreateTexture2DObject(int postLoadMode, MemoryLabel label);
Texture2D* CreateTexture2DObject(MemoryLabel label);

// Textures read on the loading thread wait here for the main thread.
void UploadPendingTextures();
size_t GetPendingTextureUploadCount();

// The script entry: InitTexture with the mip flag, or the object deleted
// and null on invalid parameters.
Texture2D* CreateTexture2DForScript(int width, int height, int format, bool mipMaps, bool linear,
                                    NativeTexturePtr nativeTexture);
