/*
 * Renders the albedo or emission of mesh renderers into lightmap space and returns it as RGBA
 * bytes, four per texel. The albedo and emission entry points share one path: draw the records'
 * meta passes into a temporary target, read it back, then either copy the image or dilate and
 * shrink it. Alpha carries coverage all the way through: the target is cleared to alpha 0, and the
 * dilation treats nonzero alpha as a drawn texel. Drawing goes through the shared pass context and
 * the device's matrices, so global values must be set before the first record is drawn.
 */
#include "Runtime/GI/Enlighten/MetaPassRendering.h"

#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/GI/RenderSettings.h"
#include "core/log/LogAssert.h"
#include "core/math/ColorSpace.h"
#include "core/math/Matrix4x4.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/MeshDrawing.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/objects/GfxDeviceServices.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderRuntime.h"
#include "Runtime/textures/RenderTexture.h"

#include <cstring>
#include <utility>

namespace
{
// The "META" light mode among the passes' light-mode types.
constexpr int kPassTypeMeta = 11;

// Shared by all draws and filled on first use; DrawMetaPassRecords tests only the first of the
// three, so they must be initialised together.
FastPropertyName gOneOverOutputBoost;
FastPropertyName gMaxOutputValue;
FastPropertyName gUseLinearSpace;

void SetBuiltinVector(GfxDevice& device, const char* name, const float value[4])
{
    int index = -1;
    // A name the builtin table does not know is ignored, leaving the device's values as they were.
    if (!FindBuiltinVector(name, &index) || index < 0)
        return;
    BuiltinVector& v = device.GetBuiltinParamValues().vectors[index];
    v = {value[0], value[1], value[2], value[3]};
}

// Draws one record's material slots; slots without a usable pass are logged
// and skipped, the rest still draw.
void DrawRecord(GfxDevice& device, const MetaRendererRecord& record, uint32_t requestFlags, int mode,
                Material* defaultMaterial, int defaultPass)
{
    // Looked up by ID at each draw, so a renderer that is gone by now is skipped without an error.
    MeshRenderer* renderer = FindMeshRendererForGI(record.rendererInstanceID);
    if (renderer == nullptr)
        return;
    std::vector<std::pair<Material*, int>> slots;
    for (int i = 0; i < renderer->GetMaterialCount(); ++i)
        slots.emplace_back(renderer->GetMaterial(i).Get(), renderer->GetSubsetIndex(i));
    Mesh* mesh = renderer->GetCachedMesh();
    Mesh* streams = renderer->GetAdditionalVertexStreams();
    if (mesh == nullptr || slots.empty())
        return;
    // Both names get the same scale and offset, so a pass places the mesh alike whichever it
    // reads. They are set for each record, before its slots are drawn, and would otherwise keep
    // the previous record's placement.
    SetBuiltinVector(device, "velto_LightmapST", record.lightmapST);
    SetBuiltinVector(device, "velto_DynamicLightmapST", record.lightmapST);
    for (const auto& [material, subset] : slots)
    {
        Material* use = material;
        int pass = material != nullptr ? GetMetaPassIndex(material) : -1;
        // Replaces material and pass together, because a pass index means something only within
        // its own material's shader.
        if (pass < 0)
        {
            use = defaultMaterial;
            pass = defaultPass;
        }
        if (use == nullptr || pass < 0)
        {
            ConsolePrintf("GI: material does not have Meta pass, and could not find default material. Object will "
                          "not be affecting GI.\n");
            continue;
        }
        if (mode == kMetaModeEmission)
        {
            // Tests the material that will really be drawn, which may be the default one. With
            // flags 1, a request for realtime emission draws the slot and a request for baked
            // emission alone skips it. Albedo mode does not filter.
            const uint32_t flags = use->GetLightmapFlags();
            const bool realtime = (requestFlags & kMetaRealtimeEmission) != 0 && IsRealtimeEmissive(flags);
            const bool baked = (requestFlags & kMetaBakedEmission) != 0 && IsBakedEmissive(flags);
            if (!realtime && !baked)
                continue;
        }
        // The pass is searched in the active subshader, so it is applied from
        // the same one.
        Shader* shader = use->GetShader();
        const int subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
        // A null result means the pass could not be set up, and the slot is then left out.
        const VertexChannelBindings* channels = use->SetPass(pass, GetSharedPassContext(), subShader);
        if (channels != nullptr)
            DrawMeshSubset(*channels, *mesh, static_cast<uint32_t>(subset), streams);
    }
}

bool RenderMetaEntry(int mode, int width, int height, const std::vector<MetaRendererRecord>& records,
                     uint8_t* destination, int downsamplePasses, int dilationPasses, uint32_t requestFlags,
                     bool postprocess, const MetaChartMap* chartMap)
{
    std::vector<uint8_t> image;
    // On failure the caller's destination is left untouched, since only the local image has been
    // written so far.
    if (!RenderMetaPassToImage(mode, width, height, records, requestFlags, image))
        return false;
    PostprocessMetaImage(image, width, height, destination, downsamplePasses, dilationPasses, postprocess, chartMap);
    return true;
}

// The average of the covered neighbours at the given offsets; false when
// none is covered (the texel stays unwritten).
bool AverageCoveredNeighbours(const uint8_t* source, int width, int x, int y, const int (*offsets)[2], int count,
                              const uint32_t* chartIds, uint8_t out[4])
{
    // The centre's chart ID is the reference for the neighbours. The offsets may include the
    // centre itself, which adds nothing because the caller only asks for texels whose alpha is 0.
    const int centre = y * width + x;
    float n = 0.0f, alphaSum = 0.0f, sum[3] = {0, 0, 0};
    for (int i = 0; i < count; ++i)
    {
        const int index = (y + offsets[i][1]) * width + (x + offsets[i][0]);
        const uint8_t* t = source + size_t(index) * 4;
        if (t[3] == 0)
            continue;
        // Keeps colour from bleeding across a chart border: a covered neighbour counts only if it
        // has the same chart ID.
        if (chartIds != nullptr && chartIds[index] != chartIds[centre])
            continue;
        const float a = t[3] / 255.0f;
        n += 1.0f;
        alphaSum += a;
        for (int c = 0; c < 3; ++c)
            sum[c] += (t[c] / 255.0f) * a;
    }
    // At least one counted neighbour has nonzero alpha, so both divisions below have a divisor
    // above zero.
    if (!(n > 0.5f))
        return false;
    // Colour is weighted by alpha, so faintly covered neighbours pull less. Red 200 at alpha 255
    // and red 100 at alpha 52 give (200 x 255 + 100 x 52) / 307 = 183.06, stored as 183.
    for (int c = 0; c < 3; ++c)
        out[c] = static_cast<uint8_t>(sum[c] * (1.0f / alphaSum) * 255.0f);
    // Alpha is the plain mean over the counted neighbours, not over the whole block: 255 and 52
    // give 153.5, stored as 153.
    out[3] = static_cast<uint8_t>(alphaSum * (1.0f / n) * 255.0f);
    return true;
}
} // namespace

void InitMetaOutputPropertyNames()
{
    gOneOverOutputBoost.Init("velto_OneOverOutputBoost");
    gMaxOutputValue.Init("velto_MaxOutputValue");
    gUseLinearSpace.Init("velto_UseLinearSpace");
}

// Bit value 4 overrides the other two here and in IsBakedEmissive: flags 3 are both realtime and
// baked emissive, flags 7 are neither.
bool IsRealtimeEmissive(uint32_t flags)
{
    return (flags & 1u) != 0 && (flags & 4u) == 0;
}

bool IsBakedEmissive(uint32_t flags)
{
    return (flags & 2u) != 0 && (flags & 4u) == 0;
}

std::vector<MetaRendererRecord> BuildSystemMetaRecords(const EnlightenSceneMapping& mapping, int systemIndex)
{
    std::vector<MetaRendererRecord> records;
    const EnlightenRendererInformation* first = mapping.GetFirstRendererOfSystem(systemIndex);
    const uint32_t count = mapping.GetSystemRendererCount(systemIndex);
    const std::vector<EnlightenRendererInformation>& all = mapping.GetRenderers();
    // Entries from first to the end of the renderer array, which first must point into. It caps
    // the count: a system that starts at index 7 of 10 and claims 5 renderers yields 3 records. No
    // first renderer yields none.
    const size_t available = first != nullptr ? size_t(all.data() + all.size() - first) : 0;
    for (uint32_t i = 0; i < count && i < available; ++i)
    {
        // Terrains are never created here, so every record keeps the unit
        // chunk scale and zero offset.
        MetaRendererRecord record;
        record.rendererInstanceID = first[i].renderer;
        const Vector4f st = GetRealtimeLightmapST(first[i]);
        record.lightmapST[0] = st.x;
        record.lightmapST[1] = st.y;
        record.lightmapST[2] = st.z;
        record.lightmapST[3] = st.w;
        records.push_back(record);
    }
    return records;
}

// The class ID is compared before the cast, so an ID that now names an object of another class
// gives null instead of a wrongly typed pointer.
MeshRenderer* FindMeshRendererForGI(InstanceID instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    return object != nullptr && object->GetClassID() == kClassMeshRenderer ? static_cast<MeshRenderer*>(object)
                                                                           : nullptr;
}

// Searches the active subshader from the back, so the last meta pass wins: with meta passes at 2
// and 5 it returns 5. Null passes are stepped over, and -1 stands for no material, no shader
// runtime or no such pass. The index is valid only for that same subshader.
int GetMetaPassIndex(Material* material)
{
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    Prismel::CompiledShader* runtime = shader != nullptr ? shader->GetRuntime() : nullptr;
    if (runtime == nullptr || runtime->subShaders.empty())
        return -1;
    const Prismel::SubShader& sub = runtime->GetActiveSubShader();
    for (int i = static_cast<int>(sub.passes.size()) - 1; i >= 0; --i)
        if (sub.passes[size_t(i)] != nullptr && sub.passes[size_t(i)]->passType == kPassTypeMeta)
            return i;
    return -1;
}

bool RenderAlbedoTexture(int width, int height, const std::vector<MetaRendererRecord>& records, uint8_t* destination,
                         int downsamplePasses, int dilationPasses, uint32_t requestFlags, bool postprocess,
                         const MetaChartMap* chartMap)
{
    GfxDevice* device = IsGfxDeviceCreated() ? PeekGfxDevice() : nullptr;
    // Checked before any drawing, because the null renderer has no pixels to read back.
    VELTO_FAIL_IF_V(device == nullptr || device->GetRenderer() == kGfxRendererNull,
                    "Error: Global Illumination requires a graphics device to render albedo.", false);
    return RenderMetaEntry(kMetaModeAlbedo, width, height, records, destination, downsamplePasses, dilationPasses,
                           requestFlags, postprocess, chartMap);
}

bool RenderEmissionTexture(int width, int height, const std::vector<MetaRendererRecord>& records, uint8_t* destination,
                           int downsamplePasses, int dilationPasses, uint32_t requestFlags, bool postprocess,
                           const MetaChartMap* chartMap)
{
    return RenderMetaEntry(kMetaModeEmission, width, height, records, destination, downsamplePasses, dilationPasses,
                           requestFlags, postprocess, chartMap);
}

// Draws the records into a temporary target and fills image with width x height x 4 bytes. Device
// state is changed on the way, so the steps are ordered as save, draw, read back, restore,
// release. When it returns false the contents of image should not be used.
bool RenderMetaPassToImage(int mode, int width, int height, const std::vector<MetaRendererRecord>& records,
                           uint32_t requestFlags, std::vector<uint8_t>& image)
{
    if (width <= 0 || height <= 0)
        return false;
    image.assign(size_t(width) * height * 4, 0);
    GfxDevice& device = GetGfxDevice();
    // A frame is ended here only if it was begun here; a caller already inside a frame keeps it
    // open. The early exit below has to respect this too.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    TempRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    // Emission is linear data; albedo follows the project's colour space.
    RenderTexture* target =
        pool != nullptr ? pool->GetTemporary(width, height, 0, 0, 0, mode == kMetaModeEmission ? 1 : 0, 1) : nullptr;
    if (target == nullptr)
    {
        if (beganFrame)
            device.EndFrame();
        return false;
    }
    RenderTexture::SetActive(target, 0, -1, 0);
    // Alpha 0 marks texels that no draw touches; the dilation later fills exactly those.
    const float clearColour[4] = {0, 0, 0, 0};
    device.Clear(kGfxClearAll, clearColour, 1.0f, 0);

    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    Matrix4x4f projection;
    // Maps the unit square onto the whole target. With identity view and world matrices, a
    // position of (0.5, 0.5) lands in the middle of the image whatever its size.
    projection.MakeOrthographic(0, 1, 0, 1, -1, 1);
    device.SetProjectionMatrix(projection);
    device.SetInvertProjectionMatrix(false);
    const Matrix4x4f identity(Matrix4x4f::IdentityTag{});
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);

    DrawMetaPassRecords(requestFlags, records, mode);
    // A second, wireframe pass marks the texels along thin triangles' edges.
    const bool wire = device.GetWireframe();
    device.SetWireframe(true);
    DrawMetaPassRecords(requestFlags, records, mode);
    device.SetWireframe(wire);

    // The device reads back in RGBA order already.
    const bool read = device.ReadbackImage(0, 0, width, height, image.data());

    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
    pool->ReleaseTemporary(target);
    if (beganFrame)
        device.EndFrame();
    RenderTexture::SetActive(nullptr);
    return read;
}

// Writes the values shared by all records into the shared pass context, then draws the records.
// SetPass takes that context, so a value set after the loop would come too late. Each call sets
// the values again, which also covers the wireframe pass.
void DrawMetaPassRecords(uint32_t requestFlags, const std::vector<MetaRendererRecord>& records, int mode)
{
    ShaderPropertySheet& globals = GetSharedPassContext().properties;
    const float vertexControl[4] = {0, 1, 0, 0};
    // x switches albedo on and y emission. Albedo mode with only the albedo bit gives (1, 0);
    // emission mode with only the realtime bit gives (0, 1).
    const float fragmentControl[4] = {
        ((requestFlags & kMetaAlbedo) != 0 || mode == kMetaModeAlbedo) ? 1.0f : 0.0f,
        (requestFlags & (kMetaRealtimeEmission | kMetaBakedEmission)) != 0 ? 1.0f : 0.0f, 0, 0};
    globals.SetVector(FastPropertyName::IndexForName("velto_MetaVertexControl"), vertexControl);
    globals.SetVector(FastPropertyName::IndexForName("velto_MetaFragmentControl"), fragmentControl);
    if (!gOneOverOutputBoost.IsValid())
        InitMetaOutputPropertyNames();
    LightmapSettings* settings = GetLightmapSettingsPointer();
    const float boost = settings != nullptr ? settings->GetGISettings().m_AlbedoBoost : 1.0f;
    // Sent as a reciprocal: a boost of 2 becomes 0.5, and without settings the value is 1.
    globals.SetFloat(gOneOverOutputBoost.index, 1.0f / boost);
    globals.SetFloat(gMaxOutputValue.index, 0.97f);
    globals.SetFloat(gUseLinearSpace.index, GetActiveColorSpace() == kLinearColorSpace ? 1.0f : 0.0f);

    Material* defaultMaterial = Material::GetDefaultMaterial();
    // Found once for all records. If there is no default material this is -1, and DrawRecord then
    // logs and skips the slots that would need it.
    const int defaultPass = GetMetaPassIndex(defaultMaterial);
    GfxDevice& device = GetGfxDevice();
    for (const MetaRendererRecord& record : records)
        DrawRecord(device, record, requestFlags, mode, defaultMaterial, defaultPass);
}

// Without postprocessing both pass counts are ignored and destination must hold the full width x
// height x 4 bytes. With it, each downsample pass halves both sides: 64 x 32 with two passes
// writes 16 x 8 texels, 512 bytes.
void PostprocessMetaImage(const std::vector<uint8_t>& image, int width, int height, uint8_t* destination,
                          int downsamplePasses, int dilationPasses, bool postprocess, const MetaChartMap* chartMap)
{
    if (!postprocess)
    {
        std::memcpy(destination, image.data(), size_t(width) * height * 4);
        return;
    }
    DilateAndDownsample(image, width, height, downsamplePasses, dilationPasses, destination, chartMap);
}

// Dilates at full size first and shrinks afterwards, so that the box filter averages fewer empty
// texels into chart borders. The chart IDs are laid out for the full size, which is another reason
// why dilation cannot follow the shrinking.
void DilateAndDownsample(const std::vector<uint8_t>& image, int width, int height, int downsamplePasses,
                         int dilationPasses, uint8_t* destination, const MetaChartMap* chartMap)
{
    const size_t bytes = size_t(width) * height * 4;
    // Works on a copy, leaving the caller's image unchanged; image must hold at least this many
    // bytes.
    std::vector<uint8_t> current(image.begin(), image.begin() + bytes);
    std::vector<uint8_t> other(bytes, 0);
    // A chart map smaller than the image would be read past its end; it is
    // not used then.
    const uint32_t* chartIds = chartMap != nullptr && chartMap->values != nullptr &&
                                       int64_t(chartMap->width) * chartMap->height >= int64_t(width) * height
                                   ? chartMap->values
                                   : nullptr;
    for (int i = 0; i < dilationPasses; ++i)
    {
        // Each pass grows the covered area by one texel at most. Two buffers are needed: in place,
        // a texel just filled would count as covered for its neighbours in the same pass. The swap
        // makes the result the next pass's source.
        DilateTexels(current.data(), other.data(), width, height, chartIds);
        current.swap(other);
    }
    for (int i = 0; i < downsamplePasses; ++i)
    {
        DownsampleBox2x2(current.data(), width, height);
        // The halved size is the row layout of the packed result, so both sides must be updated
        // before the next pass. Halving truncates: 5 x 5 becomes 2 x 2.
        width /= 2;
        height /= 2;
    }
    std::memcpy(destination, current.data(), size_t(width) * height * 4);
}

void DilateTexels(const uint8_t* source, uint8_t* destination, int width, int height, const uint32_t* chartIds)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const size_t at = (size_t(y) * width + x) * 4;
            // Covered texels are copied unchanged, so dilation only adds texels and never blurs
            // drawn ones.
            if (source[at + 3] != 0)
            {
                std::memcpy(destination + at, source + at, 4);
                continue;
            }
            // The 3x3 block clipped to the image: 9 inside, 6 on an edge, 4
            // in a corner.
            int offsets[9][2];
            int count = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (x + dx >= 0 && x + dx < width && y + dy >= 0 && y + dy < height)
                    {
                        offsets[count][0] = dx;
                        offsets[count][1] = dy;
                        ++count;
                    }
            // If no neighbour counts, the destination texel keeps what the buffer held. Its alpha
            // is 0 there too: the second buffer starts zeroed, and a texel uncovered now was also
            // uncovered one pass earlier.
            AverageCoveredNeighbours(source, width, x, y, offsets, count, chartIds, destination + at);
        }
}

// Works in place and packs the result at the start of the buffer. Blocks are visited in row order
// and each output index is no greater than its block's first input index, so no texel is
// overwritten before it has been read. An odd last row or column is dropped.
void DownsampleBox2x2(uint8_t* pixels, int width, int height)
{
    const int halfWidth = width / 2;
    for (int y = 0; y + 1 < height; y += 2)
        for (int x = 0; x + 1 < width; x += 2)
        {
            const uint8_t* a = pixels + (size_t(y) * width + x) * 4;
            const uint8_t* b = a + size_t(width) * 4;
            uint8_t* out = pixels + (size_t(y / 2) * halfWidth + x / 2) * 4;
            // All four channels are averaged alike and rounded down, with uncovered texels
            // counting in full: alphas 255, 255, 255 and 0 sum to 765 and give 191.
            for (int c = 0; c < 4; ++c)
                out[c] = static_cast<uint8_t>((a[c] + a[c + 4] + b[c] + b[c + 4]) >> 2);
        }
}
