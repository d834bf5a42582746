#pragma once
// The root of every texture asset, with the defaults its subclasses inherit,
// and the hook through which a camera capture hands each frame to the device.
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/GfxDeviceServices.h"

#include <cstdint>

class ImageReference;

// Sampler settings of a texture: "m_FilterMode" 0 point, 1 bilinear, 2
// trilinear; "m_Aniso" (0 turns anisotropy off); "m_MipBias"; "m_WrapMode" 0
// repeat, 1 clamp.
struct GLTextureSettings
{
    int32_t m_FilterMode = 1;
    int32_t m_Aniso = 1;
    float m_MipBias = 0.0f;
    int32_t m_WrapMode = 0;

    void Reset() { *this = GLTextureSettings(); }
    void CheckConsistency()
    {
        m_FilterMode = m_FilterMode < 0 ? 0 : (m_FilterMode > 2 ? 2 : m_FilterMode);
        m_WrapMode = m_WrapMode < 0 ? 0 : (m_WrapMode > 1 ? 1 : m_WrapMode);
    }
    static const char* GetTypeString() { return "GLTextureSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
    }
};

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
    // Pushes the sampler settings to the device, through the applier the
    // texture subsystem stores when it registers; nothing without it.
    virtual void ApplySettings();
    virtual void UnloadFromGfxDevice() = 0;
    virtual void UploadToGfxDevice() = 0;
    // The unload a device reload or a forced release asks for; by default
    // the same as the plain one.
    virtual void ForceUnloadFromGfxDevice() { UnloadFromGfxDevice(); }

    void Reset() override;
    void CheckConsistency() override;
    bool ShouldSkipReferenceScan() const override { return true; }

    void SetMipCount(int count) { m_MipCount = count; }
    // The table of textures by ID (the texture subsystem enters them; main thread).
    static Texture* FindTextureByID(TextureID id);
    static void SetTextureForID(TextureID id, Texture* texture);
    // Keeps an existing entry of the ID.
    static void RegisterTextureObjectID(TextureID id, Texture* texture);
    // The base class's sampler push for a texture and its own texture ID.
    typedef void (*SamplerSettingsApplier)(Texture& texture, TextureID textureID);
    static void SetSamplerSettingsApplier(SamplerSettingsApplier applier);
    static void UnregisterTextureObjectID(TextureID id);

    // Each stores a changed value and re-applies the settings.
    void SetFilterMode(int mode);
    void SetWrapMode(int mode);
    void SetAnisoLevel(int level);
    void SetMipMapBias(float bias);
    void SetUsageMode(int mode);
    void SetStoredColorSpace(int space);
    void SetStoredColorSpaceNoApply(int space) { m_ColorSpace = space; }
    int GetFilterMode() const { return m_TextureSettings.m_FilterMode; }
    int GetWrapMode() const { return m_TextureSettings.m_WrapMode; }
    int GetAnisoLevel() const { return m_TextureSettings.m_Aniso; }
    float GetMipMapBias() const { return m_TextureSettings.m_MipBias; }
    int GetUsageMode() const { return m_UsageMode; }
    int GetStoredColorSpace() const { return m_ColorSpace; }
    GLTextureSettings& GetSettings() { return m_TextureSettings; }
    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }
    void SetTexelSize(float x, float y)
    {
        m_TexelSizeX = x;
        m_TexelSizeY = y;
    }
    // The colour space the device gets: the stored one in linear rendering.
    int GetActiveTextureColorSpace() const;

    // Process-wide texture state (the texture subsystem defines these).
    static void SetAnisoFilteringMode(int mode, bool force = false);
    static int GetAnisoFilteringMode();
    static void SetGlobalAnisoLimits(int minimum, int maximum);
    static void GetGlobalAnisoLimits(int& minimum, int& maximum);
    static void SetMasterTextureLimit(int limit, bool reupload = true);
    static int GetMasterTextureLimit();
    static void ReloadAll(bool unload = true, bool upload = true);

protected:
    TextureID m_TexID;
    int32_t m_MipCount;
    GLTextureSettings m_TextureSettings;
    int32_t m_UsageMode = 0;
    int32_t m_ColorSpace = 0;
    float m_TexelSizeX = 1.0f;
    float m_TexelSizeY = 1.0f;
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
