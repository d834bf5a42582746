// The lighting settings' stored form read from arbitrary bytes: the first
// byte picks the reader (native, swapped or type-checked against the
// current layout), the rest is the object data. The scene mapping read must
// hold together or be empty, and merging it as another scene, querying it
// and removing the scenes again must stay inside its arrays.
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/objects/serialize/SerializedFile.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/objects/serialize/TypeTree.h"
#include "Runtime/player/RegistrationLists.h"
#include "fuzz/driver/TransferRead.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
using transfer_read::Require;

void Query(const EnlightenSceneMapping& mapping)
{
    Require(mapping.IsConsistent());
    const int systems = int(mapping.GetSystems().size());
    for (int s = -1; s <= systems; ++s)
    {
        const EnlightenRendererInformation* first = mapping.GetFirstRendererOfSystem(s);
        if (s < 0 || s == systems)
            Require(first == nullptr && mapping.GetSystemRendererCount(s) == 0);
        if (s >= 0 && s < systems)
        {
            const Hash128& hash = mapping.GetSystems()[size_t(s)].inputSystemHash;
            Require(mapping.FindSystemIndex(hash) >= 0);
            Require(mapping.FindSystemAtlas(hash) != nullptr);
            int columns = 0, rows = 0, firstSystem = 0;
            Vector4f st;
            mapping.FindTerrainChunksBySystemHash(hash, columns, rows);
            if (first != nullptr)
            {
                mapping.FindTerrainChunks(first->renderer, firstSystem, columns, rows);
                mapping.GetTerrainChunkST(first->renderer, hash, st);
            }
        }
    }
    for (const EnlightenRendererInformation& r : mapping.GetRenderers())
    {
        const EnlightenRendererInformation* found = mapping.FindRenderer(r.renderer);
        Require(found != nullptr && found->renderer == r.renderer);
        mapping.GetInputSystemHashOfRenderer(r.renderer);
    }
    std::vector<Hash128> hashes;
    mapping.GetRadiositySystemHashes(hashes);
    Require(hashes.size() == size_t(systems));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = [] {
        StartObjectModelClasses();
        return true;
    }();
    (void)started;
    if (size < 1)
        return 0;
    const int kind = data[0] % 3;
    LightmapSettings* settings = NewObject<LightmapSettings>();
    settings->Reset();
    transfer_read::ReadStoredForm(*settings, kind, data + 1, size - 1);
    const EnlightenSceneMapping read = settings->GetEnlightenSceneMapping();
    Query(read);

    // The read scene twice over, then each removed again.
    EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMappingForWrite();
    mapping.SetSingleScene(1);
    mapping.AppendScene(2, read);
    Query(mapping);
    Require(mapping.GetSystems().size() == 2 * read.GetSystems().size());
    const LightmapIndexShift shift = mapping.RemoveScene(mapping.FindSceneRange(1));
    Require(shift.shift <= 0 && shift.threshold >= 0);
    Query(mapping);
    Require(mapping.GetSystems().size() == read.GetSystems().size());
    mapping.RemoveScene(mapping.FindSceneRange(2));
    Query(mapping);

    // Lightmaps of the read settings joined as a second scene and removed.
    const std::vector<LightmapData> lightmaps = settings->GetLightmaps();
    settings->AppendLightmaps(3, lightmaps);
    settings->RemoveSceneLightmaps(3);
    Require(settings->GetLightmaps().size() == lightmaps.size());
    DestroySingleObject(settings);
    return 0;
}
