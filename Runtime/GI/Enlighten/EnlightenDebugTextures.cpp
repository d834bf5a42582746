// Debug textures of one GI system: its albedo and emission buffers, its
// atlas rectangle of irradiance or directional irradiance, or the light
// arriving at its input points, for the GI debug view.
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include "Runtime/GI/EnlightenSceneMapping.h"
#include "core/utility/StringUtility.h"
#include "Runtime/gfx/TextureFormatIDs.h"
#include "Runtime/textures/ImageOperations.h"
#include "Runtime/textures/Texture2D.h"

#include <cmath>
#include <cstring>

// Builds a viewable texture for one GI system in three steps: find its size, gather its texels at
// four bytes each, and copy them into a new texture. CreateGIDebugTexture drives the rest. Albedo
// and emission come from the system's own buffers, input lighting is requested through the update
// manager, and the two irradiance kinds are cut from an atlas. When the system is the first chunk
// of a terrain, the result covers the whole chunk grid. A system, buffer or atlas that cannot be
// found gives null instead of a texture.
Texture2D* CreateGITexture(int width, int height, int format, int lightmapFormat, const char* name);

namespace
{
// A stitched debug texture stays within what a texture can be.
constexpr int64_t kMaxStitchedSide = 16384;

// The terrain chunk grid whose first chunk is the system, with the terrain's
// renderer, when there is one whose chunks are all in the mapping.
struct TerrainGrid
{
    int first = -1;
    int columns = 0;
    int rows = 0;
    InstanceID terrain = 0;
};

// Compares the GUID with the first system of each grid alone, so a later chunk of the same terrain
// gives false and is shown on its own. The grid is left untouched on failure.
bool FindGridOfFirstChunk(const EnlightenSceneMapping& mapping, const Hash128& guid, TerrainGrid& grid)
{
    const std::vector<EnlightenSystemInformation>& systems = mapping.GetSystems();
    for (const EnlightenTerrainChunksInformation& t : mapping.GetTerrainChunks())
    {
        // The sum is done in 64 bits so that large counts cannot wrap past the check. A 4 by 3
        // grid starting at system 10 needs systems 10 to 21: it passes with 22 systems and is
        // skipped with 21. FillStitchedChunks indexes the systems on the strength of this test.
        if (t.firstSystemId < 0 || t.numChunksInX <= 0 || t.numChunksInY <= 0 ||
            int64_t(t.firstSystemId) + int64_t(t.numChunksInX) * t.numChunksInY > int64_t(systems.size()) ||
            systems[size_t(t.firstSystemId)].inputSystemHash != guid)
            continue;
        // A missing renderer leaves id 0 and the grid still counts. The atlas path does not read
        // the terrain id; FillStitchedChunks needs it to place the chunks.
        const EnlightenRendererInformation* renderer = mapping.GetFirstRendererOfSystem(t.firstSystemId);
        grid = {t.firstSystemId, t.numChunksInX, t.numChunksInY, renderer != nullptr ? renderer->renderer : 0};
        return true;
    }
    return false;
}
} // namespace

// Gives the size of the single system, before any stitching. Use width and height only after true,
// since a size of zero is written and then refused.
bool EnlightenRuntimeManager::GetGIDebugTextureSize(const Hash128& guid, int type, int& width, int& height)
{
    SystemData data;
    if (!FindSystemData(GetDataHashOfGuid(guid), data) || data.core == nullptr)
        return false;
    if (type == 0)
        type = kGIDebugIrradiance;
    switch (type)
    {
    case kGIDebugAlbedo:
    case kGIDebugEmission:
        if ((type == kGIDebugAlbedo ? data.albedo : data.emissive) == nullptr)
            return false;
        width = data.albedoWidth;
        height = data.albedoHeight;
        return width > 0 && height > 0;
    case kGIDebugIrradiance:
    case kGIDebugDirectionalIrradiance:
        width = data.core->m_OutputWidth;
        height = data.core->m_OutputHeight;
        return width > 0 && height > 0;
    case kGIDebugInputLighting:
    {
        const int32_t n = Enlighten::GetNumberOfPointsInInputWorkspace(data.inputWorkspace);
        if (n <= 0)
            return false;
        // Points have no layout of their own, so they are laid out row by row in a near-square. 10
        // points give width 3 and height floor(10 / 3 + 1) = 4; 9 points also give 3 by 4, with
        // the last row empty. The width of at least 1 keeps the division valid.
        width = std::max(1, static_cast<int>(std::floor(std::sqrt(double(n)))));
        height = static_cast<int>(std::floor(double(n) / double(width) + 1.0));
        return true;
    }
    default:
        return false;
    }
}

// Appends one colour per input point, in workspace order. The vector is not cleared, so it must
// arrive empty for index i to mean point i.
bool EnlightenRuntimeManager::GetInputLightingPoints(const Hash128& guid, std::vector<ColorRGBA>& colours)
{
    SystemData data;
    if (m_UpdateManager == nullptr || !FindSystemData(GetDataHashOfGuid(guid), data) ||
        data.inputWorkspace == nullptr)
        return false;
    void* buffer = nullptr;
    // The info carries the address of the local pointer, so the copy must be finished before that
    // pointer is read or goes out of scope. The flush below ensures this when the copy is queued
    // as a command.
    const Enlighten::CopyInputLightingBufferInfo info{ToGeoGuid(guid), &buffer};
    if (m_UpdateManager->IsWorkerThreaded())
        m_UpdateManager->EnqueueCommand(
            std::make_unique<Enlighten::WorkerFunctionParameterCommand<Enlighten::CopyInputLightingBufferInfo>>(
                &Enlighten::CopyInputLightingBuffer, info));
    else
        Enlighten::CopyInputLightingBuffer(*m_UpdateManager, info);
    m_UpdateManager->FlushCommands();
    const int32_t n = Enlighten::GetNumberOfPointsInInputWorkspace(data.inputWorkspace);
    for (int32_t i = 0; i < n; ++i)
    {
        Enlighten::InputWorkspaceDebugPoint point;
        Enlighten::InputWorkspaceLitDebugPoint lit;
        // A point that cannot be read becomes black instead of being skipped, which keeps the
        // later points at their own index.
        if (!Enlighten::GetInputWorkspaceDebugPoint(data.inputWorkspace, &point, i) ||
            !Enlighten::GetInputWorkspaceLitDebugPoint(data.inputWorkspace, &lit, i, buffer))
            lit.m_Irradiance = Geo::v128{0, 0, 0, 0};
        colours.emplace_back(lit.m_Irradiance.x, lit.m_Irradiance.y, lit.m_Irradiance.z, 1.0f);
    }
    // The filled buffer belongs to this method, and the loop reads from it, so it can be freed
    // only now.
    GEO_ALIGNED_FREE(buffer, "inputBuffer");
    return true;
}

// The destination must hold texelCount * 4 bytes. The irradiance types return false here: their
// texels are in the atlas, and CreateGIDebugTexture copies them itself.
bool EnlightenRuntimeManager::GetGIDebugTexturePixels(const Hash128& guid, int type, uint8_t* destination,
                                                      size_t texelCount)
{
    if (type == kGIDebugAlbedo || type == kGIDebugEmission)
    {
        SystemData data;
        if (!FindSystemData(GetDataHashOfGuid(guid), data))
            return false;
        const uint8_t* source = type == kGIDebugAlbedo ? data.albedo : data.emissive;
        if (source == nullptr)
            return false;
        // The smaller count bounds both the read and the write. If more texels are requested than
        // the system has, the rest of the destination keeps its old bytes.
        const size_t texels = std::min(texelCount, size_t(std::max(data.albedoWidth * data.albedoHeight, 0)));
        std::memcpy(destination, source, texels * 4);
        return true;
    }
    if (type != kGIDebugInputLighting)
        return false;
    std::vector<ColorRGBA> colours;
    if (!GetInputLightingPoints(guid, colours))
        return false;
    // The texture can have more texels than there are points. With 10 points in 3 by 4 texels the
    // last two stay zero, alpha included, while real points carry full alpha.
    std::memset(destination, 0, texelCount * 4);
    for (size_t i = 0; i < colours.size() && i < texelCount; ++i)
    {
        const Color32 c = ColorRGBAToColor32(colours[i]);
        const uint8_t bytes[4] = {c.r, c.g, c.b, c.a};
        std::memcpy(destination + i * 4, bytes, 4);
    }
    return true;
}

namespace
{
// Each chunk's texels at its tile of the terrain's lightmap grid.
bool FillStitchedChunks(EnlightenRuntimeManager& manager, const EnlightenSceneMapping& mapping,
                        const TerrainGrid& grid, int type, int chunkWidth, int chunkHeight,
                        std::vector<uint8_t>& texels)
{
    // The product fits an int because CreateGIDebugTexture has already limited the stitched side.
    // The first chunk's size is used for each tile, so the chunks of a grid must share it.
    const int width = grid.columns * chunkWidth;
    std::vector<uint8_t> chunk(size_t(chunkWidth) * chunkHeight * 4);
    for (int j = 0; j < grid.columns * grid.rows; ++j)
    {
        const Hash128& hash = mapping.GetSystems()[size_t(grid.first + j)].inputSystemHash;
        Vector4f st;
        // The scale is in x and y, the offset in z and w. Writing the test as !(a > 0) also
        // rejects NaN, and it keeps zero out of the divisions below. One failing chunk fails the
        // whole texture.
        if (!manager.GetGIDebugTexturePixels(hash, type, chunk.data(), size_t(chunkWidth) * chunkHeight) ||
            !mapping.GetTerrainChunkST(grid.terrain, hash, st) || !(st.x > 0.0f) || !(st.y > 0.0f))
            return false;
        // Offset over scale is the tile index, rounded to the nearest whole number to absorb float
        // error: scale 0.25 with offset 0.5, or 0.4999, gives column 2. The tile therefore follows
        // from the chunk's placement, not from j.
        const double column = std::floor(double(st.z) / st.x + 0.5), row = std::floor(double(st.w) / st.y + 0.5);
        if (!(column >= 0 && column < grid.columns && row >= 0 && row < grid.rows))
            return false;
        // With two columns of 4 by 4 chunks, the first line of the chunk at column 1, row 1 starts
        // at texel (4 + 0) * 8 + 4 = 36, which is byte 144.
        for (int y = 0; y < chunkHeight; ++y)
            std::memcpy(texels.data() + ((size_t(row) * chunkHeight + y) * width + size_t(column) * chunkWidth) * 4,
                        chunk.data() + size_t(y) * chunkWidth * 4, size_t(chunkWidth) * 4);
    }
    return true;
}
} // namespace

Texture2D* EnlightenRuntimeManager::CreateGIDebugTexture(const Hash128& guid, int type)
{
    int width = 0, height = 0;
    if (!GetGIDebugTextureSize(guid, type, width, height))
        return nullptr;
    const EnlightenSceneMapping* mapping = GetEnlightenSceneMappingForGI();
    const EnlightenSystemInformation* system = mapping != nullptr ? mapping->FindSystem(guid) : nullptr;
    if (system == nullptr)
        return nullptr;
    // The size query took the type by value, so its own mapping of 0 to irradiance has not reached
    // this variable.
    if (type == 0)
        type = kGIDebugIrradiance;
    // A terrain's first chunk stands for its whole grid.
    TerrainGrid grid;
    const bool stitched = FindGridOfFirstChunk(*mapping, guid, grid);
    const bool fromAtlas = type == kGIDebugIrradiance || type == kGIDebugDirectionalIrradiance;
    // Saved before width and height grow to the whole grid, because FillStitchedChunks needs the
    // size of one tile.
    const int chunkWidth = width, chunkHeight = height;
    // Three chunks of 33 texels side by side span 3 * 32 + 1 = 97 texels in the atlas, but 3 * 33
    // = 99 when taken from their separate buffers.
    if (stitched)
    {
        // Neighbouring chunks share their border texels in the atlas.
        const int64_t w = fromAtlas ? int64_t(grid.columns) * (width - 1) + 1 : int64_t(grid.columns) * width;
        const int64_t h = fromAtlas ? int64_t(grid.rows) * (height - 1) + 1 : int64_t(grid.rows) * height;
        if (w > kMaxStitchedSide || h > kMaxStitchedSide)
            return nullptr;
        width = int(w);
        height = int(h);
    }
    std::vector<uint8_t> texels(size_t(width) * height * 4, 0);
    if (fromAtlas)
    {
        Texture2D* source = GetAtlasTexture(system->radiositySystemHash, type == kGIDebugIrradiance ? 0 : 1);
        ImageReference image;
        // The rectangle must end inside the atlas image. For a grid it starts at the first chunk's
        // offset and is copied as one block, which relies on the chunks lying next to each other
        // in the atlas.
        if (source == nullptr || !source->GetImageReference(image) ||
            system->atlasOffsetX + width > image.GetWidth() || system->atlasOffsetY + height > image.GetHeight())
            return nullptr;
        for (int y = 0; y < height; ++y)
            std::memcpy(texels.data() + size_t(y) * width * 4,
                        image.GetRowPtr(system->atlasOffsetY + y) + size_t(system->atlasOffsetX) * 4, size_t(width) * 4);
    }
    else if (stitched ? !FillStitchedChunks(*this, *mapping, grid, type, chunkWidth, chunkHeight, texels)
                      : !GetGIDebugTexturePixels(guid, type, texels.data(), size_t(width) * height))
        return nullptr;
    const EngineString name = FormatString("Velto GI textype:%d (%dx%d)", type, width, height);
    // Emission and irradiance are RGBM-encoded lighting; the rest is colour.
    const bool rgbm = type == kGIDebugEmission || type == kGIDebugIrradiance;
    Texture2D* texture = CreateGITexture(width, height, kTexFormatRGBA32, rgbm ? 2 : 0, name.c_str());
    if (texture == nullptr)
        return nullptr;
    if (!rgbm)
        texture->SetStoredColorSpace(1);
    ImageReference pixels;
    if (texture->GetWritableImage(pixels) && pixels.GetWidth() == width && pixels.GetHeight() == height)
        for (int y = 0; y < height; ++y)
            std::memcpy(pixels.GetRowPtr(y), texels.data() + size_t(y) * width * 4, size_t(width) * 4);
    texture->Apply(false, false);
    if (type == kGIDebugAlbedo || type == kGIDebugEmission || type == kGIDebugInputLighting)
        texture->SetFilterMode(0);
    return texture;
}
