#pragma once
// What the object model uses of the graphics device: texture IDs and the
// registration of a native texture under one. The graphics subsystem derives
// its devices from this and installs the current one.
#include <atomic>
#include <cstdint>
#include <map>

typedef uint32_t TextureID;
typedef intptr_t NativeTexturePtr;

class GfxDevice
{
public:
    virtual ~GfxDevice() = default;

    // Makes the texture ID stand for the native texture: inserts the pair or
    // replaces the handle of an existing entry.
    virtual void RegisterNativeTexture(TextureID id, NativeTexturePtr native, int dimension);

    // Any thread: textures are constructed on the loading thread too.
    TextureID CreateTextureID() { return m_LastTextureID.fetch_add(1) + 1; }
    void FreeTextureID(TextureID id) { m_NativeTextures.erase(id); }
    NativeTexturePtr GetNativeTexture(TextureID id) const;
    size_t GetNativeTextureCount() const { return m_NativeTextures.size(); }

private:
    std::map<TextureID, NativeTexturePtr> m_NativeTextures;
    std::atomic<TextureID> m_LastTextureID{0};
};

// The threaded front end when one was created, else the real device.
GfxDevice& GetGfxDevice();
// Null restores the built-in device.
void SetGfxDevice(GfxDevice* device);
// Whether a real device was installed.
bool IsGfxDeviceCreated();
