// Writes the seed corpus of the controller blob fuzz target (run by hand with
// --gtest_also_run_disabled_tests when the stored form changes): each sample
// controller per reader, native and swapped, and an empty controller.
#include "tests/animation/kinetra/ControllerBlobSample.h"
#include "tests/animation/kinetra/KinetraTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace kinetra_test;

namespace
{
void Save(const std::string& name, uint8_t kind, const dynamic_array<uint8_t>& data)
{
    std::ofstream out(std::string(VELTO_SOURCE_DIR) + "/fuzz/corpus/kinetra_controller_blob/" + name,
                      std::ios::binary);
    out.put(char(kind));
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}
} // namespace

TEST(KinetraControllerFuzzSeeds, DISABLED_WriteSeeds)
{
    for (int variant : {0, 1})
    {
        ControllerBlobAsset asset;
        asset.root = databuild::BuildController(SampleController(variant), asset.arena);
        asset.size = kinetra::blob::ComputeBlobSize(*asset.root);
        const std::string name = variant == 0 ? "layers" : "selector_cycle";
        Save(name + "_native", 0, Write(asset));
        Save(name + "_swapped", 1, Write(asset, true));
        Save(name + "_checked", 2, Write(asset));
        Save(name + "_checked_swapped", 3, Write(asset, true));
    }
    ControllerBlobAsset empty;
    Save("empty_native", 0, Write(empty));
}
