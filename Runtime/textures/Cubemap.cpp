/*
 * Checks, uploads and rebuilds the mips of a texture made of six square faces, leaving storage to
 * Texture2D. InitTexture fixes the image count at six, and both UploadTexture and RebuildMipMap
 * refuse pixel data that does not hold six images. Both also unshare the pixel data before they
 * work with it.
 */
#include "Runtime/textures/Cubemap.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/textures/SharedTextureData.h"

VELTO_IMPLEMENT_OBJECT_CLASS(Cubemap)

Cubemap::Cubemap(MemoryLabel label, ObjectCreationMode mode) : Texture2D(label, mode), m_SourceTextures(6)
{
}

Cubemap::~Cubemap() {}

bool Cubemap::InitTexture(int width, int height, int format, uint32_t flags, int, int mipCount,
                          NativeTexturePtr nativeTexture)
{
    // Zero and negative sizes are refused before the cast to uint32_t, where -4 would turn into a
    // large positive number.
    VELTO_FAIL_IF_MODE_V(width <= 0 || height <= 0 || !IsPowerOfTwo(uint32_t(width)) || !IsPowerOfTwo(uint32_t(height)),
                         "Texture has non-power of two size", kLogModeError, GetInstanceID(), false);
    VELTO_FAIL_IF_MODE_V(width != height, "Cubemap faces must be square", kLogModeError, GetInstanceID(), false);
    return Texture2D::InitTexture(width, width, format, flags, 6, mipCount, nativeTexture);
}

void Cubemap::UploadTexture(bool force)
{
    VELTO_FAIL_IF_MODE(GetGLWidth() != GetGLHeight() || m_TexData == nullptr || m_TexData->GetImageCount() != 6,
                       "GetGLWidth() != GetGLHeight() || GetImageCount() != 6", kLogModeError, GetInstanceID());
    // Without a device m_Uploaded stays as it was, so a first upload is still passed as 3u later.
    GfxDevice* device = PeekGfxDevice();
    if (device == nullptr)
        return;
    UnshareTextureData();
    // The device gets the size of all six faces and the size of one: faces of 1000 bytes give 6000
    // and 1000.
    const uint32_t faceBytes = m_TexData->GetImageSize();
    const int format = m_TexData->GetFormat();
    // The device holds a reference until its upload is done.
    m_TexData->AddRef();
    NoteTextureContentChange();
    device->UploadTextureCube(m_TexID, m_TexData->GetData(), size_t(faceBytes) * 6, int(faceBytes), GetGLWidth(),
                              format, std::min(m_MipCount, m_TexData->GetMipCount()), (force || !m_Uploaded) ? 3u : 1u,
                              GetActiveTextureColorSpace());
    device->ReleaseSharedTextureData(m_TexData);
    RegisterTextureObjectID(m_TexID, this);
    m_TextureSettings.m_WrapMode = 1;
    ApplySettings();
    m_Uploaded = true;
    device->SetTextureName(m_TexID, GetName());
    // Comes last because the calls above still read m_TexData.
    if (!m_IsReadable)
        DropPixelData();
}

void Cubemap::RebuildMipMap()
{
    if (!HasMipMap())
        return;
    VELTO_FAIL_IF_MODE(IsCompressedTextureFormat(GetWorkingFormat()),
                       "Rebuilding mipmaps of compressed textures is not supported", kLogModeError, GetInstanceID());
    VELTO_FAIL_IF_MODE(m_TexData == nullptr || m_TexData->GetImageCount() != 6, "Cubemap must have 6 faces",
                       kLogModeError, GetInstanceID());
    UnshareTextureData();
    // Each face has its own mip chain, built from that face's level 0 with a depth of 1; a depth
    // of 6 would average neighbouring faces together.
    for (int f = 0; f < 6; ++f)
        CreateMipMaps(m_TexData->GetData() + m_TexData->GetLevelOffset(f, 0), m_TexData->GetWidth(),
                      m_TexData->GetWidth(), 1, m_TexData->GetFormat());
}

Cubemap* CreateCubemapObject(MemoryLabel label)
{
    Cubemap* cube = static_cast<Cubemap*>(Object::Produce(kClassCubemap, 0, label, kCreateObjectDefault));
    if (cube == nullptr)
        return nullptr;
    cube->Reset();
    cube->PostLoad(kPostLoadCreatedByCode);
    return cube;
}
