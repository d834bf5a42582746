#pragma once
// The sample procedural material: a package of our graph format with one
// graph "bricks" (inputs "$outputsize", "$randomseed", "tint"; outputs
// "diffuse" and "normal"), and a material over it whose two textures are
// generated as raw RGBA with full mip chains.
#include <cstdint>
#include <vector>

class Object;
class ProceduralMaterial;
class SerializedFileWriter;
class ProceduralTexture;
class Shader;
class SubstanceArchive;

namespace databuild
{
constexpr uint32_t kSampleSizeInputUid = 1;
constexpr uint32_t kSampleSeedInputUid = 2;
constexpr uint32_t kSampleTintInputUid = 3;
constexpr uint32_t kSampleDiffuseUid = 10;
constexpr uint32_t kSampleNormalUid = 11;

// sizeLog2: "$outputsize" default (9 gives 512 x 512).
std::vector<uint8_t> BuildSampleSubstancePackage(int sizeLog2 = 9);

struct SampleProceduralMaterial
{
    SubstanceArchive* archive = nullptr;
    ProceduralMaterial* material = nullptr;
    ProceduralTexture* diffuse = nullptr;
    ProceduralTexture* normal = nullptr;
};

// New objects (not yet loaded: the caller names them, writes them or runs
// their post-load). The material's inputs mirror the package's, with
// package UIDs and descriptor indices; loading behaviour as given.
SampleProceduralMaterial BuildSampleProceduralMaterial(const std::vector<uint8_t>& package, Shader* shader,
                                                       int loadingBehavior);

// In the shared assets file, from this path ID on: the package, the diffuse
// and normal textures and the material ("bricks", 512 x 512 outputs,
// generated on the first request, not at load; outputs cached).
constexpr int64_t kSubstanceFirstPathID = 100;
// Adds the four objects to the writer; the caller deletes them once the
// file is written.
std::vector<Object*> AddSubstanceContent(SerializedFileWriter& writer);
} // namespace databuild
