// The GI kit's platform adapters: the buffered file stream and the dynamic
// cube-map textures.
#include "Runtime/GI/Enlighten/EnlightenPlatformAdapters.h"

#include "core/files/FileSystem.h"
#include "core/log/Assert.h"
#include "Runtime/gfx/TextureFormatIDs.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/textures/Cubemap.h"
#include "Runtime/textures/SharedTextureData.h"
#include "Runtime/textures/TextureFormat.h"

#include <algorithm>
#include <cstring>

// ---- VeltoGeoStream --------------------------------------------------------

VeltoGeoStream::~VeltoGeoStream()
{
    // The file is held by reference and may be written here, so it must outlive the stream.
    FlushWindow();
}

// Bytes written into the window reach the file before the window moves.
bool VeltoGeoStream::FlushWindow()
{
    if (!m_WindowDirty || m_WindowLength == 0)
    {
        m_WindowDirty = false;
        return true;
    }
    uint64_t written = 0;
    // A short write counts as a failure too. No method sets m_Ok back to true, so one failure
    // stays visible through IsOk for the life of the stream.
    const bool ok = m_File.WriteAt(m_WindowStart, m_WindowLength, m_Window, &written) && written == m_WindowLength;
    m_WindowDirty = false;
    if (!ok)
        m_Ok = false;
    return ok;
}

// Serves a request from the window if it lies inside, else loads the aligned window that would
// cover it, else reads directly into the caller's buffer. At position 5000, 100 bytes fit the
// window from 4096 to 8191. At position 8000, 200 bytes end at 8200, past that window, and go
// straight to the file.
size_t VeltoGeoStream::Read(void* buffer, size_t elementSize, size_t count)
{
    const uint64_t n = uint64_t(elementSize) * uint64_t(count);
    // Before the empty case: a product that wraps to 0 is no empty read.
    if (elementSize != 0 && n / elementSize != count)
    {
        m_Ok = false;
        return 0;
    }
    if (n == 0)
        return 0;
    const bool inside = m_Position >= m_WindowStart && m_Position + n <= m_WindowStart + m_WindowLength;
    if (!inside)
    {
        const uint64_t aligned = m_Position & ~(kWindowSize - 1);
        if (aligned + kWindowSize >= m_Position + n)
        {
            // Loading overwrites m_Window, so bytes written but not yet on the file must leave it
            // first.
            if (!FlushWindow())
                return 0;
            uint64_t delivered = 0;
            if (!m_File.ReadAt(aligned, kWindowSize, m_Window, &delivered))
            {
                m_WindowLength = 0;
                m_Ok = false;
                return 0;
            }
            m_WindowStart = aligned;
            m_WindowLength = std::min<uint64_t>(delivered, kWindowSize);
        }
    }
    // Tested again because the load may have come up short near the end of the file. In a
    // 5000-byte file, 20 bytes at 4990 miss the 904 bytes loaded from 4096, so the direct read
    // below finds the shortage and returns the whole elements delivered.
    if (m_Position >= m_WindowStart && m_Position + n <= m_WindowStart + m_WindowLength)
    {
        std::memcpy(buffer, m_Window + (m_Position - m_WindowStart), size_t(n));
    }
    else
    {
        uint64_t delivered = 0;
        if (!m_File.ReadAt(m_Position, n, buffer, &delivered) || delivered < n)
        {
            m_Ok = false;
            return elementSize ? size_t(std::min(delivered, n) / elementSize) : 0;
        }
    }
    m_Position += n;
    return count;
}

// Collects writes in the window and lets them reach the file when the window moves or the stream
// is destroyed. A window opened here starts at the current position, which need not be a multiple
// of 4096.
size_t VeltoGeoStream::Write(const void* data, size_t elementSize, size_t count)
{
    const uint64_t n = uint64_t(elementSize) * uint64_t(count);
    if (elementSize != 0 && n / elementSize != count)
    {
        m_Ok = false;
        return 0;
    }
    // A position beyond the filled length also opens a new window, since joining the two would
    // flush the unwritten gap as if it were data.
    if (m_Position < m_WindowStart || m_Position > m_WindowStart + m_WindowLength ||
        m_Position + n > m_WindowStart + kWindowSize)
    {
        if (!FlushWindow())
            return 0;
        m_WindowLength = 0;
        m_WindowStart = m_Position;
    }
    if (m_Position + n <= m_WindowStart + kWindowSize && m_Position <= m_WindowStart + m_WindowLength)
    {
        std::memcpy(m_Window + (m_Position - m_WindowStart), data, size_t(n));
        // Overwriting the middle must not shorten the window: with 300 bytes held, writing 50 at
        // offset 100 keeps the length at 300, not 150.
        m_WindowLength = std::max(m_WindowLength, m_Position + n - m_WindowStart);
        m_WindowDirty = true;
        m_Position += n;
        return count;
    }
    // Only a request longer than the window gets here. The window was flushed and emptied above,
    // so it holds no older copy of these bytes.
    uint64_t written = 0;
    if (m_File.WriteAt(m_Position, n, data, &written) && written == n)
    {
        m_Position += n;
        return count;
    }
    m_Ok = false;
    return 0;
}

// ---- Cube-map textures -------------------------------------------------------

namespace
{

// A run-time cube map for the kit: zeroed faces, uploaded once.
Cubemap* CreateKitCubemap(int32_t faceSize, int textureFormat, int lightmapFormat, uint32_t textureFlags)
{
    if (faceSize <= 0 || faceSize > Texture2D::kMaxSize)
        return nullptr;
    Cubemap* cubemap = CreateCubemapObject(kMemTexture);
    if (!cubemap)
        return nullptr;
    cubemap->SetHideFlags(61);
    // Bit 0 of textureFlags asks for the mip chain, and the last argument is the number of faces.
    if (!cubemap->InitTexture(faceSize, faceSize, textureFormat, (textureFlags & 1) ? uint32_t(kTextureCreateMipMaps) : 0u, 6))
    {
        DeleteObject(cubemap);
        return nullptr;
    }
    cubemap->SetFilterMode(2);
    cubemap->SetName("Velto GI cubemap");
    cubemap->SetUsageMode(lightmapFormat);
    cubemap->UnshareTextureData();
    if (SharedTextureData* pixels = cubemap->GetPixelData())
        std::memset(pixels->GetData(), 0, pixels->GetDataSize());
    cubemap->Apply(false, false);
    return cubemap;
}

int StoredFormat(const Cubemap& cubemap)
{
    // The format of the pixel data is preferred, because the row pitch has to describe the memory
    // that the face pointers lead into.
    if (const SharedTextureData* pixels = cubemap.GetPixelData())
        return pixels->GetFormat();
    const int format = cubemap.GetTextureFormat();
    return format == -1 ? 5 : format;
}

} // namespace

VeltoGPUCubeMapTextureUpdater::VeltoGPUCubeMapTextureUpdater(InstanceID cubemap, int32_t outputFormat)
    : m_Cubemap(cubemap), m_OutputFormat(outputFormat)
{
    // The faces lie one after another in the pixel data, so face 2 starts at twice the image size.
    // The pointers stay good only while that data is not reallocated.
    for (int face = 0; face < 6; ++face)
    {
        Cubemap* map = dynamic_instanceid_cast<Cubemap>(InstanceIDToObject(m_Cubemap));
        if (!map)
            break;
        map->UnshareTextureData();
        SharedTextureData* pixels = map->GetPixelData();
        m_Faces[face] = pixels ? pixels->GetData() + size_t(face) * pixels->GetImageSize() : nullptr;
    }
    if (Cubemap* map = dynamic_instanceid_cast<Cubemap>(InstanceIDToObject(m_Cubemap)))
    {
        m_RowPitch = GetRowBytes(map->GetDataWidth(), StoredFormat(*map));
        m_MipCount = map->HasMipMap() ? map->CountMipmaps() : 1;
    }
}

VeltoGPUCubeMapTextureUpdater::~VeltoGPUCubeMapTextureUpdater()
{
    // Looked up by id, so a cube map that was already destroyed is skipped.
    if (Object* map = InstanceIDToObject(m_Cubemap))
        DeleteObject(map);
}

void VeltoGPUCubeMapTextureUpdater::Release()
{
    delete this;
}

void* VeltoGPUCubeMapTextureUpdater::GetFacePointer(int32_t face)
{
    return face >= 0 && face < 6 ? m_Faces[face] : nullptr;
}

void VeltoGPUCubeMapTextureUpdater::Upload()
{
    if (Cubemap* map = dynamic_instanceid_cast<Cubemap>(InstanceIDToObject(m_Cubemap)))
        map->Apply(false, false);
}

VeltoGPUTexture::~VeltoGPUTexture()
{
    // Releasing the texture releases its updater, whose destructor deletes the cube map.
    if (m_Updater)
        m_Updater->Release();
}

Enlighten::IGpuTexture* VeltoGPUTextureAllocator::CreateCubeMapTexture(int32_t faceSize, int32_t outputFormat)
{
    Cubemap* cubemap = CreateKitCubemap(faceSize, kTexFormatRGBA32, 2, 1);
    VELTO_FAIL_IF_V(!cubemap, "Error allocating texture for dynamic cubemap.", nullptr);
    // From here the updater owns the cube map and the texture owns the updater, so the caller has
    // just the returned texture to release.
    auto* updater = new VeltoGPUCubeMapTextureUpdater(cubemap->GetInstanceID(), outputFormat);
    return new VeltoGPUTexture(updater);
}
