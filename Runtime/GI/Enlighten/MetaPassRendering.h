#pragma once
// Albedo and emission of a GI system, rendered on the GPU: every renderer of
// the system is drawn with its material's "META" pass into a temporary target
// laid out in the system's lightmap UVs, read back, uncovered texels filled
// from covered neighbours and the result halved with a box filter into the
// caller's RGBA buffer. Main thread (it drives the graphics device).
#include "Runtime/objects/ObjectDefines.h"

#include <cstdint>
#include <vector>

class EnlightenSceneMapping;
class Material;
class MeshRenderer;

// One renderer of a GI system. Terrain-chunk values matter only for terrain
// objects, which this build never creates.
struct MetaRendererRecord
{
    InstanceID rendererInstanceID = 0;
    float lightmapST[4] = {1, 1, 0, 0};
    float terrainChunkScale[2] = {1, 1};
    float terrainChunkOffset[2] = {0, 0};
};

enum MetaRequestFlags : uint32_t
{
    kMetaAlbedo = 1,
    kMetaRealtimeEmission = 2,
    kMetaBakedEmission = 4,
};

enum MetaRenderMode : int32_t
{
    kMetaModeAlbedo = 0,
    kMetaModeEmission = 1,
};

// "m_LightmapFlags" bits: 1 realtime, 2 baked, 4 emission excluded from GI.
bool IsRealtimeEmissive(uint32_t lightmapFlags);
bool IsBakedEmissive(uint32_t lightmapFlags);

// One 32-bit chart identifier per texel of the render target; dilation only
// averages neighbours of the same chart.
struct MetaChartMap
{
    const uint32_t* values = nullptr;
    int width = 0;
    int height = 0;
};

// width x height is the render-target size; the destination receives
// (width >> downsamplePasses) x (height >> downsamplePasses) x 4 bytes when
// postprocess is set, else the raw width x height x 4.
bool RenderAlbedoTexture(int width, int height, const std::vector<MetaRendererRecord>& records, uint8_t* destination,
                         int downsamplePasses, int dilationPasses, uint32_t requestFlags, bool postprocess,
                         const MetaChartMap* chartMap);
// Does not test for the device: called only after the albedo of the same
// system rendered.
bool RenderEmissionTexture(int width, int height, const std::vector<MetaRendererRecord>& records, uint8_t* destination,
                           int downsamplePasses, int dilationPasses, uint32_t requestFlags, bool postprocess,
                           const MetaChartMap* chartMap);

// Renders and reads back width x height RGBA texels into image.
bool RenderMetaPassToImage(int mode, int width, int height, const std::vector<MetaRendererRecord>& records,
                           uint32_t requestFlags, std::vector<uint8_t>& image);
void DrawMetaPassRecords(uint32_t requestFlags, const std::vector<MetaRendererRecord>& records, int mode);

void PostprocessMetaImage(const std::vector<uint8_t>& image, int width, int height, uint8_t* destination,
                          int downsamplePasses, int dilationPasses, bool postprocess, const MetaChartMap* chartMap);
void DilateAndDownsample(const std::vector<uint8_t>& image, int width, int height, int downsamplePasses,
                         int dilationPasses, uint8_t* destination, const MetaChartMap* chartMap);
// One pass from source into destination (both w x h RGBA); texels it does
// not fill are left as destination held them. chartIds may be null.
void DilateTexels(const uint8_t* source, uint8_t* destination, int width, int height, const uint32_t* chartIds);
// In place: the result is (width / 2) x (height / 2), rows packed.
void DownsampleBox2x2(uint8_t* pixels, int width, int height);

// The index of the last "META" pass in the active subshader of the
// material's shader, or -1.
int GetMetaPassIndex(Material* material);
// One record per renderer of the mapping's system (none for an index outside
// it), each with its realtime lightmap scale-offset in the system.
std::vector<MetaRendererRecord> BuildSystemMetaRecords(const EnlightenSceneMapping& mapping, int systemIndex);
// The live object when its class is exactly MeshRenderer; never loads.
MeshRenderer* FindMeshRendererForGI(InstanceID instanceID);

// Interns the output property names (start-up).
void InitMetaOutputPropertyNames();
