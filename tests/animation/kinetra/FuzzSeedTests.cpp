// Writes the seed corpus of the Kinetra blob fuzz target (run by hand with
// --gtest_also_run_disabled_tests when the stored forms change): one sample
// blob per reader, native and swapped, and an empty one.
#include "tests/animation/kinetra/KinetraTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace kinetra;
using namespace kinetra_test;

namespace
{
void Save(const std::string& name, uint8_t kind, const dynamic_array<uint8_t>& data)
{
    std::ofstream out(std::string(VELTO_SOURCE_DIR) + "/fuzz/corpus/kinetra_blob_transfer/" + name, std::ios::binary);
    out.put(char(kind));
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

void FillSample(BlobAsset<BlobSample>& asset)
{
    memory::Allocator& a = asset.arena;
    BlobSample* s = memory::New<BlobSample>(a, 16);
    const std::vector<databuild::BoneDescription> bones = {
        {"Root"}, {"Spine", 0, databuild::MakeXform(0, 1, 0), 0}, {"Head", 1, databuild::MakeXform(0, 0.5f, 0)},
        {"Arm", 1, databuild::MakeXform(0.3f, 0, 0, 0, 0, 1, 0.4f), 1}};
    Skeleton* skeleton = databuild::BuildSkeleton(bones, a, 2);
    s->m_Skeleton.Set(skeleton);
    s->m_Pose.Set(databuild::BuildLocalPose(bones, *skeleton, a));
    s->m_Binding.Set(databuild::BuildValueArrayConstant({{"Speed", kFloatType},
                                                         {"Jump", kTriggerType},
                                                         {"Grounded", kBoolType},
                                                         {"Mode", kIntType},
                                                         {"Spine/p", kPositionType},
                                                         {"Spine/q", kQuaternionType},
                                                         {"Spine/s", kScaleType}},
                                                        a));
    s->m_Values.Set(CreateValueArray(s->m_Binding.Get(), a));
    s->m_Values->m_BoolValues[1] = true;
    s->m_X = databuild::MakeXform(1, 2, 3, 0, 1, 0, 0.7f, 2);
    asset.root = s;
    asset.size = blob::ComputeBlobSize(*s);
}
} // namespace

TEST(KinetraFuzzSeeds, DISABLED_WriteSeeds)
{
    BlobAsset<BlobSample> sample;
    FillSample(sample);
    Save("sample_native", 0, Write(sample));
    Save("sample_swapped", 1, Write(sample, true));
    Save("sample_checked", 2, Write(sample));
    Save("sample_checked_swapped", 3, Write(sample, true));
    BlobAsset<BlobSample> empty;
    Save("empty_native", 0, Write(empty));
}
