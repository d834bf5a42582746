#pragma once
// Linking snapshots into one linked data block and engine handle, and the
// computation of one snapshot with the output cache. Both run on the
// processing side.
#include "Runtime/textures/procedural/SubstanceTypes.h"

#include <map>
#include <set>
#include <string>

struct SubstanceLinkerHandle;

void LinkProceduralMaterials(std::vector<ProceduralMaterialData*>& snapshots);
unsigned ShuffleSubstanceOutputs(SubstanceLinkerHandle* handle, std::vector<SubstanceOutputDescriptor>& outputs,
                                 std::vector<SubstanceInput>& inputs);
void OnSubstanceUIDCollision(unsigned kind, unsigned oldUid, unsigned newUid);
// The kit format of an output format code.
unsigned SubstanceKitFormat(int outputFormat);

typedef std::map<int32_t, SubstanceTextureResult> SubstanceResults;
bool StartSubstanceComputation(ProceduralMaterialData& snapshot, SubstanceResults& results);
void ApplySubstanceInputs(ProceduralMaterialData& snapshot, bool& changed, int pass, std::set<uint32_t>& outputs);
void ApplySubstanceOutputs(ProceduralMaterialData& snapshot, bool& changed, int pass, std::set<uint32_t>& outputs,
                           const std::set<uint32_t>& cached);
bool LoadSubstanceOutputsFromCache(ProceduralMaterialData& snapshot, std::set<uint32_t>& loaded);
void SaveSubstanceOutputsToCache(ProceduralMaterialData& snapshot, const SubstanceResults& results,
                                 const std::set<uint32_t>& loaded);
std::string GetSubstanceCacheFolder(const ProceduralMaterialData& snapshot);
// The folder's name alone: each hash byte as a decimal number, no separator.
std::string SubstanceCacheFolderName(const Hash128& hash);
std::string GetSubstanceCacheFileName(const SubstanceOutputDescriptor& output);
bool ReadSubstanceCacheFile(std::string& path, SubstanceResults& results, const std::string& folder,
                            const SubstanceOutputDescriptor& output);
bool WriteSubstanceCacheFile(std::string& path, const std::string& folder, const SubstanceOutputDescriptor& output,
                             const SubstanceTextureResult& result);
