/*
 * Owns the data shared by the terrain code: a block pool for quadtree nodes, an array of small
 * records, a table of light offsets and the shader property names. The pool and the records are
 * created and destroyed by callbacks that AddTerrainStaticsStartupEntry registers, and the getters
 * return null outside that span.
 */
#include "Runtime/meshes/TerrainStatics.h"

#include "core/log/StartupShutdown.h"
#include "core/memory/FixedBlockPool.h"
#include "core/memory/MemoryManager.h"
#include "Runtime/objects/ShaderPropertyNames.h"

namespace
{
// The names the terrain, detail (grass), tree and wind shaders read.
FastPropertyName gTerrainNames[] = {
    FastPropertyName("_MainTex"),
    FastPropertyName("_Cutoff"),
    FastPropertyName("_maxDistanceSqr"),
    FastPropertyName("_CameraPosition"),
    FastPropertyName("_WaveAndDistance"),
    FastPropertyName("_WavingTint"),
    FastPropertyName("_CameraRight"),
    FastPropertyName("_CameraUp"),
    FastPropertyName("_Control"),
    FastPropertyName("_SpecColor"),
    FastPropertyName("_Shininess"),
    FastPropertyName("_Smoothness"),
    FastPropertyName("_SpecularTex"),
    FastPropertyName("_MetallicTex"),
    FastPropertyName("_Splat0"),
    FastPropertyName("_Splat1"),
    FastPropertyName("_Splat2"),
    FastPropertyName("_Splat3"),
    FastPropertyName("_Normal0"),
    FastPropertyName("_Normal1"),
    FastPropertyName("_Normal2"),
    FastPropertyName("_Normal3"),
    FastPropertyName("_Specular0"),
    FastPropertyName("_Specular1"),
    FastPropertyName("_Specular2"),
    FastPropertyName("_Specular3"),
    FastPropertyName("_Metallic0"),
    FastPropertyName("_Metallic1"),
    FastPropertyName("_Metallic2"),
    FastPropertyName("_Metallic3"),
    FastPropertyName("_Smoothness0"),
    FastPropertyName("_Smoothness1"),
    FastPropertyName("_Smoothness2"),
    FastPropertyName("_Smoothness3"),
    FastPropertyName("_Wind"),
    FastPropertyName("_WindQuality"),
    FastPropertyName("_TerrainTreeLightDirections0"),
    FastPropertyName("_TerrainTreeLightDirections1"),
    FastPropertyName("_TerrainTreeLightDirections2"),
    FastPropertyName("_TerrainTreeLightDirections3"),
    FastPropertyName("_TerrainTreeLightColors0"),
    FastPropertyName("_TerrainTreeLightColors1"),
    FastPropertyName("_TerrainTreeLightColors2"),
    FastPropertyName("_TerrainTreeLightColors3"),
};

enum : int32_t
{
    kTerrainStaticsStartupOrder = 1,
    kQuadTreeNodeAlignment = 16,
    // 32 * 1024 is 32768 bytes, passed to the pool next to the size of one block.
    kQuadTreeNodeBubbleBytes = 32 * 1024,
};

FixedBlockPool* gQuadTreeNodes = nullptr;
TerrainSmallRecord* gSmallRecords = nullptr;

void CreateTerrainStatics(void*)
{
    // Each object is created only if it is absent, so a repeated call neither leaks nor replaces
    // one in use.
    if (gQuadTreeNodes == nullptr)
        gQuadTreeNodes = new FixedBlockPool(false, "QuadTreeNodeRenderer", kQuadTreeNodeBlockSize,
                                            kQuadTreeNodeBubbleBytes, kMemTerrain, kQuadTreeNodeAlignment);
    if (gSmallRecords == nullptr)
        gSmallRecords = new TerrainSmallRecord[kTerrainSmallRecordCount]();
}

void DestroyTerrainStatics(void*)
{
    // Deleting null does nothing, so this also works if creation did not run. Resetting the
    // pointers lets CreateTerrainStatics build both again.
    delete gQuadTreeNodes;
    gQuadTreeNodes = nullptr;
    delete[] gSmallRecords;
    gSmallRecords = nullptr;
}
} // namespace

// A 3 x 3 grid in the xz plane, row by row from z = 1 down to z = -1. Entry i has x = i % 3 - 1
// and z = 1 - i / 3, so entry 5 is (1, 0, 0) and entry 4 is the centre.
const Vector3f kTerrainTreeLightOffsets[9] = {
    Vector3f(-1, 0, 1), Vector3f(0, 0, 1),   Vector3f(1, 0, 1),  Vector3f(-1, 0, 0), Vector3f(0, 0, 0),
    Vector3f(1, 0, 0),  Vector3f(-1, 0, -1), Vector3f(0, 0, -1), Vector3f(1, 0, -1),
};

void AddTerrainStaticsStartupEntry()
{
    (void)gTerrainNames;
    // This just registers the two callbacks; nothing is allocated until the startup entry runs.
    AddStartupShutdownEntry(&CreateTerrainStatics, &DestroyTerrainStatics, kTerrainStaticsStartupOrder, nullptr);
}

FixedBlockPool* GetQuadTreeNodePool()
{
    // The pool stays owned here, so callers must not delete it or keep the pointer past shutdown.
    return gQuadTreeNodes;
}

TerrainSmallRecord* GetTerrainSmallRecords()
{
    // Points to the first of kTerrainSmallRecordCount records, under the same ownership as the
    // pool.
    return gSmallRecords;
}
