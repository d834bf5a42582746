#pragma once
// The engine's implementations of the GI kit's platform interfaces: the
// buffered file stream its readers load precomputed data through, and the
// GPU texture allocator, texture and cube-map updater of its dynamic cube
// maps.
#include "Platform/enlighten/EnlightenUpdateManager.h"
#include "Runtime/objects/ObjectDefines.h"

class FileAccessor;

// Reads through one 4096-byte window aligned to 4096-byte file offsets; a
// request that does not fit it goes straight to the file. Does not own the
// file.
class VeltoGeoStream final : public Geo::IGeoStream
{
public:
    static constexpr uint64_t kWindowSize = 4096;

    explicit VeltoGeoStream(FileAccessor& file) : m_File(file) {}
    // Writes what is buffered: a stream that writes leaves nothing behind.
    ~VeltoGeoStream() override;

    size_t Write(const void* data, size_t elementSize, size_t count) override;
    size_t Read(void* buffer, size_t elementSize, size_t count) override;
    uint64_t Tell() override { return m_Position; }
    bool Seek(uint64_t position) override
    {
        m_Position = position;
        return true;
    }
    bool IsEof() override { return m_EndOfStream; }
    bool IsOk() override { return m_Ok; }

    uint64_t GetWindowStart() const { return m_WindowStart; }
    uint64_t GetWindowLength() const { return m_WindowLength; }

private:
    bool FlushWindow();

    FileAccessor& m_File;
    bool m_Ok = true;
    bool m_EndOfStream = false;
    uint64_t m_Position = 0;
    uint64_t m_WindowStart = 0;
    uint64_t m_WindowLength = 0;
    // Set when the window holds bytes written but not yet on the file.
    bool m_WindowDirty = false;
    uint8_t m_Window[kWindowSize];
};

class VeltoGPUCubeMapTextureUpdater final : public Enlighten::IGpuTextureUpdater
{
public:
    // Over a live cube map, which the updater then owns.
    VeltoGPUCubeMapTextureUpdater(InstanceID cubemap, int32_t outputFormat);

    void Release() override;
    void* GetFacePointer(int32_t face) override;
    int32_t GetRowPitch() override { return m_RowPitch; }
    int32_t GetSlicePitch() override { return -1; }
    int32_t GetMipCount() override { return m_MipCount; }
    void Upload() override;
    void OnBeginUpdate() override {}
    void OnEndUpdate() override {}
    void OnDeviceLost() override {}
    bool IsOutputFormat(int32_t outputFormat) override { return outputFormat == m_OutputFormat; }

    InstanceID GetCubemapID() const { return m_Cubemap; }

private:
    ~VeltoGPUCubeMapTextureUpdater() override;

    InstanceID m_Cubemap;
    void* m_Faces[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    int32_t m_RowPitch = 0;
    int32_t m_MipCount = 1;
    int32_t m_OutputFormat = 0;
};

class VeltoGPUTexture final : public Enlighten::IGpuTexture
{
public:
    explicit VeltoGPUTexture(VeltoGPUCubeMapTextureUpdater* updater) : m_Updater(updater) {}
    void Release() override { delete this; }
    Enlighten::IGpuTextureUpdater* GetTextureUpdater() override { return m_Updater; }

private:
    ~VeltoGPUTexture() override;
    VeltoGPUCubeMapTextureUpdater* m_Updater;
};

class VeltoGPUTextureAllocator final : public Enlighten::IGpuTextureAllocator
{
public:
    Enlighten::IGpuTexture* CreateTexture2D(int32_t, int32_t, int32_t) override { return nullptr; }
    Enlighten::IGpuTexture* CreateTexture3D(int32_t, int32_t, int32_t, int32_t) override { return nullptr; }
    // A zeroed RGBA32 cube map with a full mip chain, or null (logged).
    Enlighten::IGpuTexture* CreateCubeMapTexture(int32_t faceSize, int32_t outputFormat) override;
    Enlighten::IGpuTexture* CreateTextureArray(int32_t, int32_t, int32_t, int32_t) override { return nullptr; }
};
