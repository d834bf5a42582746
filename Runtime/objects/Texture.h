#pragma once
// The root of every texture asset, with the defaults its subclasses inherit,
// and the hook through which a camera capture hands each frame to the device.
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/services/GfxDeviceServices.h"

#include <cstdint>

class ImageReference;

class Texture : public NamedObject
{
    VELTO_OBJECT_CLASS(Texture, NamedObject, kClassTexture, "Texture", true)
public:
    Texture(MemoryLabel label, ObjectCreationMode mode);
    ~Texture() override;

    // Leaves the texture table, releases the ID on the device, sets it to 0.
    void OnBeforeDestroy() override;

    virtual int GetDimension() const = 0;
    virtual bool ExtractImage(ImageReference* image, int imageIndex) const = 0;
    virtual TextureID GetTextureID() const { return m_TexID; }
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual bool SupportsNonPowerOfTwoSize() const { return false; }
    virtual int GetGLWidth() const { return GetDataWidth(); }
    virtual int GetGLHeight() const { return GetDataHeight(); }
    virtual bool HasMipMap() const { return m_MipCount > 1; }
    virtual int CountMipmaps() const { return m_MipCount; }
    virtual void ApplySettings() {}
    virtual void UnloadFromGfxDevice() = 0;
    virtual void UploadToGfxDevice() = 0;

    void SetMipCount(int count) { m_MipCount = count; }
    // The table of textures by ID (the texture subsystem enters them; main thread).
    static Texture* FindTextureByID(TextureID id);
    static void SetTextureForID(TextureID id, Texture* texture);

protected:
    TextureID m_TexID;
    int32_t m_MipCount;
};

// What a camera capture controller keeps as its user data.
struct CameraCaptureTarget
{
    void* reserved;
    NativeTexturePtr nativeTexture;
    TextureID textureID;
    uint16_t frameMarker;
};

// Makes the target's texture ID sample the new frame (a 2D texture).
void CameraCaptureSetFrame(NativeTexturePtr nativeTexture, CameraCaptureTarget* target);
