// Writes the seed corpus of the Kinetra blob fuzz target (run by hand with
// --gtest_also_run_disabled_tests when the stored forms change): one sample
// blob, one avatar and one clip per reader, native and swapped, a clip whose
// streamed curve count its bytes do not back, an empty blob and a quantised
// rotation curve.
#include "Runtime/animation/kinetra/Avatar.h"
#include "Runtime/animation/kinetra/Clip.h"
#include "Runtime/meshes/CompressedRotationCurve.h"
#include "tests/animation/kinetra/KinetraTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

using namespace kinetra;
using namespace kinetra_test;

namespace
{
// The first byte of a seed is the kind, which selects the reader, and the blob follows unchanged.
// Binary mode matters, since text mode could translate bytes that look like line ends. The stream
// doesn't create directories, so the corpus folder has to exist.
void Save(const std::string& name, uint8_t kind, const dynamic_array<uint8_t>& data)
{
    std::ofstream out(std::string(VELTO_SOURCE_DIR) + "/fuzz/corpus/kinetra_blob_transfer/" + name, std::ios::binary);
    out.put(char(kind));
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

// Fills every part of the sample from the asset's own arena, so the graph lives as long as the
// asset.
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
    // One value of each listed type, so that a single seed reaches the reading of every one of
    // these arrays.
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
    // Measured last, when all parts are attached, because the size is computed from the finished
    // graph.
    asset.size = blob::ComputeBlobSize(*s);
}
} // namespace

TEST(KinetraFuzzSeeds, DISABLED_WriteSeeds)
{
    BlobAsset<BlobSample> sample;
    FillSample(sample);
    // Within each group of four the kind is the group's base, plus 1 for swapped bytes, plus 2 for
    // the checked reader: the checked, swapped clip is 8 + 1 + 2 = 11. Native and checked seeds
    // come from the same Write call and differ in the kind byte.
    Save("sample_native", 0, Write(sample));
    Save("sample_swapped", 1, Write(sample, true));
    Save("sample_checked", 2, Write(sample));
    Save("sample_checked_swapped", 3, Write(sample, true));
    // Neither root nor size is set here, unlike in the other assets.
    BlobAsset<BlobSample> empty;
    Save("empty_native", 0, Write(empty));

    // Kinds 4-7: an avatar, humanoid with hands and colliders.
    BlobAsset<AvatarConstant> avatar;
    {
        memory::Allocator& a = avatar.arena;
        const std::vector<databuild::BoneDescription> bones = {
            {"Root"}, {"Hips", 0, databuild::MakeXform(0, 1, 0)}, {"Spine", 1}, {"LeftHand", 2}, {"Thumb", 3}};
        Skeleton* skeleton = databuild::BuildSkeleton(bones, a);
        SkeletonPose* pose = databuild::BuildLocalPose(bones, *skeleton, a);
        // The human's skeleton leaves out Root, so its indices are one lower than the avatar's:
        // Thumb is node 4 there and node 3 here. It maps to -1 because it is reached through the
        // hand and not as a body bone.
        Human* h = databuild::BuildHuman({{"Hips"}, {"Spine", 0}, {"LeftHand", 1}, {"Thumb", 2}},
                                         {human::kHips, human::kSpine, human::kLeftHand, -1}, a);
        Hand* left = memory::New<Hand>(a);
        left->m_HandBoneIndex[0] = 3;
        h->m_LeftHand.Set(left);
        h->m_HasLeftHand = true;
        memory::AllocateArray(a, h->m_ColliderCount, h->m_ColliderArray, 1);
        // Refers to the single collider allocated above, so 0 is the only index in range.
        h->m_ColliderIndex[human::kSpine] = 0;
        avatar.root = CreateAvatarConstant(skeleton, pose, pose, h, nullptr, -1, xform(), a);
        avatar.size = blob::ComputeBlobSize(*avatar.root);
        // Seeds are meant to get past the validity check and into the deeper reading code. A
        // failed assertion ends the test here, with the sample seeds already written and the
        // avatar and clip seeds not.
        ASSERT_TRUE(CheckConstant(*avatar.root));
        ASSERT_TRUE(IsHumanoid(*avatar.root));
    }
    Save("avatar_native", 4, Write(avatar));
    Save("avatar_swapped", 5, Write(avatar, true));
    Save("avatar_checked", 6, Write(avatar));
    Save("avatar_checked_swapped", 7, Write(avatar, true));

    // Kinds 8-11: a clip of every curve kind with a binding.
    BlobAsset<ClipMuscleConstant> clip;
    {
        std::vector<std::vector<databuild::CurveKey>> curves = {{{0, 1, 0, 0.5f}, {0.5f, 2, 1, 1}, {1, 0, 0, 0}},
                                                                {{0.25f, -1, 2, 2}, {0.75f, 1, 0, 0}}};
        databuild::DenseCurves dense;
        dense.curveCount = 2;
        dense.sampleRate = 4;
        // Eight samples for two curves make four frames.
        dense.samples = {0, 1, 2, 3, 4, 5, 6, 7};
        // One entry per curve: two streamed, two dense and one constant make 5. The indices 0 and
        // 3 set below lie within that range.
        const std::vector<databuild::ValueDescription> binding(5, databuild::ValueDescription("v"));
        Clip* c = databuild::BuildClip(curves, dense, {0.5f}, clip.arena, &binding);
        clip.root = databuild::BuildClipMuscleConstant(c, 0, 1, clip.arena);
        clip.root->m_IndexArray[kMuscleCurveMuscles] = 0;
        clip.root->m_IndexArray[kMuscleCurveRoot] = 3;
        clip.size = blob::ComputeBlobSize(*clip.root);
        ASSERT_TRUE(CheckConstant(*clip.root));
    }
    Save("clip_native", 8, Write(clip));
    Save("clip_swapped", 9, Write(clip, true));
    Save("clip_checked", 10, Write(clip));
    Save("clip_checked_swapped", 11, Write(clip, true));
    // The same clip claiming far more streamed curves than its bytes back.
    clip.root->m_Clip->m_StreamedClip.curveCount = 0x7FFFFF00u;
    // Comes after the other clip seeds because the count is changed in the shared clip itself,
    // past the check and with the size left as computed before.
    Save("clip_unbacked_streamed_count", 8, Write(clip));

    // Kind 12: counts, bit sizes and the three streams of a rotation curve.
    QuaternionCurve rotations;
    for (float t : {0.0f, 0.3f, 0.8f})
        rotations.keys.push_back(QuaternionKey{t, Quaternionf(0.1f, 0.2f, 0.3f, 0.927f), Quaternionf(0.1f, 0, 0, 0),
                                               Quaternionf(0, 0.2f, 0, 0)});
    CompressedAnimationCurve record;
    record.CompressQuaternionCurve(rotations);
    dynamic_array<uint8_t> raw(kMemTempAlloc);
    const uint32_t counts[3] = {record.m_Times.m_NumItems, record.m_Values.m_NumItems, record.m_Slopes.m_NumItems};
    raw.resize_initialized(16, 0);
    // The three counts fill bytes 0 to 11 in the byte order of the machine; the bit sizes take
    // bytes 12 and 13, and 14 and 15 stay 0.
    std::memcpy(raw.data(), counts, sizeof counts);
    raw[12] = record.m_Times.m_BitSize;
    raw[13] = record.m_Slopes.m_BitSize;
    // Every stream is padded with zeros to the longest one, so what follows the 16 byte header
    // splits into three equal parts. Streams of 3, 12 and 5 bytes give 16 + 3 * 12 = 52 bytes.
    const size_t third = std::max({record.m_Times.m_Data.size(), record.m_Values.m_Data.size(),
                                   record.m_Slopes.m_Data.size()});
    for (const dynamic_array<uint8_t>* stream : {&record.m_Times.m_Data, &record.m_Values.m_Data, &record.m_Slopes.m_Data})
        for (size_t i = 0; i < third; ++i)
            raw.push_back(i < stream->size() ? (*stream)[i] : 0);
    Save("rotation_curve", 12, raw);
}
