// The stored form of AssetBundle from any serialized file (seeded with both
// byte orders, with and without type trees, and a run that leaves the
// preload table): reading fails cleanly or gives a bundle whose lookups and
// preload runs stay inside its tables, whatever runs the data names.
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/serialize/SerializedFile.h"
#include "Runtime/online/AssetBundle.h"
#include "Runtime/player/RegistrationLists.h"
#include "fuzz/driver/OwnedReader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = (StartObjectModelClasses(), true);
    (void)started;
    SerializedFile* file = new SerializedFile();
    if (file->OpenFromReader(new OwnedReader(data, size), ResourceImageGroup(), 0, 0, -1) == 0)
    {
        int budget = 8;
        for (const SerializedObjectInfo& info : file->GetObjects())
        {
            if (budget-- == 0)
                break;
            if (info.classID != kClassAssetBundle)
                continue;
            AssetBundle* bundle = NewObject<AssetBundle>();
            if (file->ReadObject(info.pathID, 0, false, nullptr, nullptr, *bundle))
            {
                int lookups = 4;
                for (const AssetBundleEntry& entry : bundle->m_Container)
                {
                    if (lookups-- == 0)
                        break;
                    bundle->GetPathRange(entry.first.c_str());
                    std::vector<InstanceID> run;
                    bundle->CollectPreloadForAsset(entry.second.asset.GetInstanceID(), run);
                    if (run.size() > bundle->m_PreloadTable.size() * bundle->m_Container.size())
                        std::abort();
                }
            }
            DestroySingleObject(bundle);
        }
    }
    file->Release();
    return 0;
}
