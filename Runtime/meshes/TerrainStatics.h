#pragma once
// What the terrain, tree and grass renderers set up for themselves although
// their components are not part of this build: their shader property names
// (interned by static initialisers), the quad-tree node pool and a few small
// records made at start-up, and the sample offsets of the tree lights. Kept
// so that those components can be added on top. Main thread.
#include "core/math/Vector3.h"

#include <cstdint>

class FixedBlockPool;

enum : uint32_t
{
    kQuadTreeNodeBlockSize = 328,
    kTerrainSmallRecordCount = 16,
};

struct TerrainSmallRecord
{
    int32_t value;
    void* pointer;
};

// Around a tree, row by row: x from -1 to 1, y 0, z from 1 to -1.
extern const Vector3f kTerrainTreeLightOffsets[9];

// The start-up table's entry (order 1) makes and frees both.
void AddTerrainStaticsStartupEntry();
// Null before start-up and after shutdown.
FixedBlockPool* GetQuadTreeNodePool();
TerrainSmallRecord* GetTerrainSmallRecords();
