// The clip's stored form: every field through every read kind, its layout,
// the quantised rotations that replace the plain ones, the conversions of
// older layouts, the references it reports, and damaged data.
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/kinetra/Clip.h"
#include "Runtime/animation/kinetra/ValueArrayOps.h"
#include "core/utility/CRC32.h"
#include "Runtime/objects/serialize/PPtrVisitTransfer.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "tests/animation/AnimationTestSupport.h"
#include "tests/support/ScopedLogCapture.h"
#include "tools/databuild/ClipAssetBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace animation_test;
using databuild::ClipChannel;

namespace
{
// Takes over the clip it is given, or makes an empty one when called without arguments, and
// destroys it at the end of the scope. The default argument is evaluated at every call, so no two
// holders share a clip through it.
struct ClipHolder
{
    explicit ClipHolder(AnimationClip* c = NewObject<AnimationClip>()) : clip(c) {}
    ~ClipHolder() { DestroySingleObject(clip); }
    AnimationClip* operator->() { return clip; }
    AnimationClip& operator*() { return *clip; }
    AnimationClip* clip;
};

// All keys have the same value and slopes and differ only in time. The value is a unit quaternion,
// 0.6 squared plus 0.8 squared being 1, so packing it should give back the same numbers within the
// packing's error.
QuaternionCurve Rotation(const char* path, std::vector<float> times)
{
    QuaternionCurve q;
    q.path = path;
    for (float t : times)
        q.keys.push_back(QuaternionKey{t, Quaternionf(0, 0.6f, 0, 0.8f), Quaternionf(0.1f, 0, 0, 0),
                                       Quaternionf(0.1f, 0, 0, 0)});
    return q;
}

// A clip with something in every field: a blob of a position and a float
// channel with its bindings, and authored curves of each kind.
AnimationClip* FullClip()
{
    ClipChannel position;
    position.kind = ClipChannel::kPosition;
    position.path = "Arm";
    position.components = {{{0, 0, 1, 1}, {1, 1, 1, 1}}, {{0, 2, 0, 0}}, {{0, 3, 0, 0}}};
    ClipChannel alpha;
    alpha.path = "Arm";
    alpha.attribute = "m_Alpha";
    alpha.classID = kClassSpriteRenderer;
    alpha.components = {{{0, 1, -1, -1}, {1, 0, -1, -1}}};
    // The builder makes the blob and one binding per channel, in the order of the channels: index
    // 0 belongs to the position and index 1 to the float channel.
    AnimationClip* clip = databuild::BuildAnimationClip({position, alpha}, 0, 1);
    clip->SetName("Wave");
    // The references in this clip use different ids, from 40 to 54, so the reference visit test
    // can tell from an id which field it came from. Binding 0 keeps script 0, which that test
    // expects to see as well.
    clip->GetBindingConstant().genericBindings[1].script = 44;
    clip->GetBindingConstant().pptrCurveMapping = {PPtr<Object>::FromInstanceID(52)};
    // The compressed tests rely on this curve being first, with three keys and the last at 1.25.
    clip->GetRotationCurves().push_back(Rotation("Arm/Hand", {0.0f, 0.5f, 1.25f}));
    Vector3Curve scale;
    scale.path = "Arm";
    scale.keys = {KeyframeVec3{0.0f, Vector3f(1, 1, 1), Vector3f(0, 0, 0), Vector3f(0, 0, 0)},
                  KeyframeVec3{2.0f, Vector3f(2, 3, 4), Vector3f(0.5f, 0, 0), Vector3f(0, 0, 0)}};
    scale.preInfinity = 1;
    clip->GetScaleCurves().push_back(scale);
    // The same curve serves as position curve too; ExpectSameClip compares its contents in the
    // scale list and only the count here.
    clip->GetPositionCurves().push_back(scale);
    FloatCurve f;
    // The second key has different in and out slopes, so a transfer that swapped them would show:
    // the out slope must come back as 0.25.
    const Keyframe keys[] = {Keyframe(0, 1), Keyframe(0.75f, 2, 0.5f, 0.25f)};
    f.curve.Assign(keys, keys + 2);
    f.attribute = "speed";
    f.path = "Arm";
    f.classID = kClassMonoBehaviour;
    f.script = PPtr<MonoScript>::FromInstanceID(40);
    clip->GetFloatCurves().push_back(f);
    PPtrCurve p;
    p.curve = {PPtrKeyframe{0.0f, PPtr<Object>::FromInstanceID(46)},
               PPtrKeyframe{0.5f, PPtr<Object>::FromInstanceID(48)}};
    p.attribute = "m_Sprite";
    p.path = "Arm";
    p.classID = kClassSpriteRenderer;
    p.script = PPtr<MonoScript>::FromInstanceID(50);
    clip->GetPPtrCurves().push_back(p);
    AnimationEvent e;
    e.time = 0.4f;
    e.functionName = "OnStep";
    e.data = "left";
    e.objectReferenceParameter = PPtr<Object>::FromInstanceID(54);
    e.floatParameter = 1.5f;
    e.intParameter = -3;
    e.messageOptions = 1;
    clip->GetEvents().push_back(e);
    clip->SetSampleRate(24);
    clip->SetWrapMode(2);
    clip->SetBounds(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
    return clip;
}

// Takes the source as a and the clip that was read as b. Several checks compare b with the literal
// values FullClip sets, so this works only for clips made by FullClip. A failed assertion leaves
// this function but not the test that called it.
void ExpectSameClip(AnimationClip& a, AnimationClip& b)
{
    EXPECT_STREQ(a.GetName(), b.GetName());
    EXPECT_EQ(a.GetSampleRate(), b.GetSampleRate());
    EXPECT_EQ(a.GetWrapMode(), b.GetWrapMode());
    EXPECT_EQ(a.IsLegacy(), b.IsLegacy());
    EXPECT_TRUE(a.GetBounds() == b.GetBounds());
    ASSERT_EQ(a.GetRotationCurves().size(), b.GetRotationCurves().size());
    for (size_t i = 0; i < a.GetRotationCurves().size(); ++i)
    {
        const QuaternionCurve &x = a.GetRotationCurves()[i], &y = b.GetRotationCurves()[i];
        EXPECT_EQ(x.path, y.path);
        ASSERT_EQ(x.keys.size(), y.keys.size());
        // Plain keys are stored as they are, so every float must come back bit for bit and no
        // tolerance is needed.
        for (size_t k = 0; k < x.keys.size(); ++k)
            EXPECT_EQ(std::memcmp(&x.keys[k], &y.keys[k], sizeof(QuaternionKey)), 0) << k;
    }
    ASSERT_EQ(a.GetScaleCurves().size(), b.GetScaleCurves().size());
    EXPECT_EQ(a.GetScaleCurves()[0].path, b.GetScaleCurves()[0].path);
    EXPECT_EQ(a.GetScaleCurves()[0].preInfinity, b.GetScaleCurves()[0].preInfinity);
    // Checked before the second key is read below; a count other than 2 would index past the end.
    ASSERT_EQ(b.GetScaleCurves()[0].keys.size(), 2u);
    EXPECT_EQ(b.GetScaleCurves()[0].keys[1].value, Vector3f(2, 3, 4));
    EXPECT_EQ(b.GetScaleCurves()[0].keys[1].inSlope, Vector3f(0.5f, 0, 0));
    EXPECT_EQ(a.GetPositionCurves().size(), b.GetPositionCurves().size());
    ASSERT_EQ(b.GetFloatCurves().size(), 1u);
    const FloatCurve& f = b.GetFloatCurves()[0];
    EXPECT_EQ(f.attribute, "speed");
    EXPECT_EQ(f.classID, kClassMonoBehaviour);
    EXPECT_EQ(f.script.GetInstanceID(), 40);
    ASSERT_EQ(f.curve.GetKeyCount(), 2);
    EXPECT_EQ(f.curve.GetKey(1).outSlope, 0.25f);
    ASSERT_EQ(b.GetPPtrCurves().size(), 1u);
    const PPtrCurve& p = b.GetPPtrCurves()[0];
    ASSERT_EQ(p.curve.size(), 2u);
    EXPECT_EQ(p.curve[1].time, 0.5f);
    EXPECT_EQ(p.curve[1].value.GetInstanceID(), 48);
    EXPECT_EQ(p.script.GetInstanceID(), 50);
    ASSERT_EQ(b.GetEvents().size(), 1u);
    const AnimationEvent &e = a.GetEvents()[0], &g = b.GetEvents()[0];
    EXPECT_EQ(g.time, e.time);
    EXPECT_EQ(g.functionName, e.functionName);
    EXPECT_EQ(g.data, e.data);
    EXPECT_EQ(g.objectReferenceParameter, e.objectReferenceParameter);
    EXPECT_EQ(g.floatParameter, e.floatParameter);
    EXPECT_EQ(g.intParameter, e.intParameter);
    EXPECT_EQ(g.messageOptions, e.messageOptions);
    const std::vector<GenericBinding>&x = a.GetBindingConstant().genericBindings,
                                     &y = b.GetBindingConstant().genericBindings;
    ASSERT_EQ(x.size(), y.size());
    for (size_t i = 0; i < x.size(); ++i)
    {
        EXPECT_EQ(x[i].path, y[i].path);
        EXPECT_EQ(x[i].attribute, y[i].attribute);
        EXPECT_EQ(x[i].script, y[i].script);
        EXPECT_EQ(x[i].classID, y[i].classID);
        EXPECT_EQ(x[i].bindingKind, y[i].bindingKind);
        EXPECT_EQ(x[i].isPPtrCurve, y[i].isPPtrCurve);
    }
    EXPECT_EQ(b.GetBindingConstant().pptrCurveMapping, a.GetBindingConstant().pptrCurveMapping);
    // The blob is compared by size, curve count and stop time and not byte by byte.
    ASSERT_NE(b.GetRuntimeAsset(), nullptr);
    EXPECT_EQ(b.GetRuntimeAssetSize(), a.GetRuntimeAssetSize());
    EXPECT_EQ(kinetra::ClipCurveCount(*b.GetRuntimeAsset()), kinetra::ClipCurveCount(*a.GetRuntimeAsset()));
    EXPECT_EQ(b.GetRuntimeAsset()->m_StopTime, a.GetRuntimeAsset()->m_StopTime);
}

// A field that one read kind skips or reads out of step shows up as a difference in that kind's
// round, and the trace names the kind.
TEST(AnimationClipTransfer, EveryFieldTravelsThroughEveryReadKind)
{
    ClipHolder source(FullClip());
    for (ReadKind kind : kAllReadKinds)
    {
        SCOPED_TRACE(ReadKindName(kind));
        ClipHolder read;
        RoundTrip(*source, *read, kind);
        ExpectSameClip(*source, *read);
        // Reading again replaces what the first read gave.
        RoundTrip(*source, *read, kind);
        // A read that appended to the lists would give 2 curves and 4 bindings after the second
        // pass.
        EXPECT_EQ(read->GetFloatCurves().size(), 1u);
        EXPECT_EQ(read->GetBindingConstant().genericBindings.size(), 2u);
    }
}

// The order, the types and the versions are part of the stored format. A change here means that
// data written earlier has another layout than the one the class describes, which is what a
// version number is there to tell.
TEST(AnimationClipTransfer, TheLayoutListsTheFieldsInStoredOrder)
{
    ClipHolder clip(FullClip());
    const TypeTree tree = ObjectTree(*clip);
    EXPECT_STREQ(tree.Root().Type(), "AnimationClip");
    EXPECT_EQ(tree.Root()->m_Version, 6);
    std::vector<std::string> names;
    // Walks only the direct children of the root; the nested nodes are looked up by path below.
    for (TypeTreeIterator c = tree.Root().Children(); c; c = c.Next())
        names.push_back(c.Name());
    EXPECT_EQ(names, (std::vector<std::string>{"m_Name", "m_Legacy", "m_Compressed", "m_UseHighQualityCurve",
                                                "m_RotationCurves", "m_CompressedRotationCurves",
                                                "m_PositionCurves", "m_ScaleCurves", "m_FloatCurves", "m_PPtrCurves",
                                                "m_SampleRate", "m_WrapMode", "m_Bounds", "m_MuscleClipSize",
                                                "m_MuscleClip", "m_ClipBindingConstant", "m_Events"}));
    // A path names the nodes from the root down, joined by dots. Array.data steps from a list into
    // its element.
    const struct
    {
        const char* path;
        const char* type;
        uint32_t flags; // that the node must carry
    } nodes[] = {
        {"m_Compressed", "bool", 0x10},
        {"m_RotationCurves", "vector", 1},
        {"m_RotationCurves.Array.data", "QuaternionCurve", 0},
        {"m_RotationCurves.Array.data.curve", "AnimationCurve", 0},
        {"m_RotationCurves.Array.data.curve.m_Curve.Array.data", "Keyframe", 0},
        {"m_RotationCurves.Array.data.curve.m_Curve.Array.data.value", "Quaternionf", 0x200000},
        {"m_RotationCurves.Array.data.curve.m_PreInfinity", "int", 1},
        {"m_CompressedRotationCurves.Array.data.m_Times", "PackedBitVector", 0},
        {"m_CompressedRotationCurves.Array.data.m_Values.m_Data", "vector", 0},
        {"m_PositionCurves.Array.data.curve.m_Curve.Array.data.inSlope", "Vector3f", 0x200000},
        {"m_FloatCurves.Array.data.curve", "AnimationCurve", 0},
        {"m_FloatCurves.Array.data.script", "PPtr<MonoScript>", 0},
        {"m_PPtrCurves.Array.data.curve.Array.data.value", "PPtr<Object>", 0},
        {"m_Bounds", "AABB", 0},
        {"m_MuscleClipSize", "unsigned int", 0},
        {"m_MuscleClip", "ClipMuscleConstant", 0},
        {"m_ClipBindingConstant.genericBindings.Array.data.classID", "UInt16", 0},
        {"m_ClipBindingConstant.genericBindings.Array.data.customType", "UInt8", 0},
        {"m_ClipBindingConstant.pptrCurveMapping.Array.data", "PPtr<Object>", 0},
        {"m_Events.Array.data.functionName", "string", 0},
        {"m_Events.Array.data.objectReferenceParameter", "PPtr<Object>", 0},
        {"m_Events.Array.data.messageOptions", "int", 0},
    };
    for (const auto& n : nodes)
    {
        TypeTreeIterator node = FindNode(tree, n.path);
        ASSERT_TRUE(node) << n.path;
        EXPECT_STREQ(node.Type(), n.type) << n.path;
        // Only the flags listed must be set; others on the node are ignored, and a 0 in the table
        // checks none.
        EXPECT_EQ(node->m_MetaFlag & n.flags, n.flags) << n.path;
    }
    EXPECT_EQ(FindNode(tree, "m_FloatCurves.Array.data.curve")->m_Version, 2);
    EXPECT_EQ(FindNode(tree, "m_RotationCurves.Array.data.curve")->m_Version, 2);

    // A stored binding takes 24 bytes.
    const size_t before = WriteObject(*clip).size();
    clip->GetBindingConstant().genericBindings.push_back(GenericBinding());
    EXPECT_EQ(WriteObject(*clip).size() - before, 24u);
}

TEST(AnimationClipTransfer, ACompressedClipStoresItsRotationsQuantised)
{
    ClipHolder clip(FullClip());
    // A second curve with its own path and times shows that the curves are packed and read back
    // one by one and in order.
    clip->GetRotationCurves().push_back(Rotation("Arm", {0.25f, 2.0f}));
    clip->SetCompressed(true);
    for (ReadKind kind : kAllReadKinds)
    {
        SCOPED_TRACE(ReadKindName(kind));
        ClipHolder read;
        RoundTrip(*clip, *read, kind);
        ASSERT_TRUE(read->IsCompressed());
        // The read clip has its rotations in the plain list again, unpacked, though the data held
        // only the quantised ones.
        ASSERT_EQ(read->GetRotationCurves().size(), 2u);
        const QuaternionCurve& q = read->GetRotationCurves()[0];
        EXPECT_EQ(q.path, "Arm/Hand");
        ASSERT_EQ(q.keys.size(), 3u);
        EXPECT_FLOAT_EQ(q.keys[2].time, 1.25f);
        // Quantised values come back close but not equal, hence the tolerance of 0.004. The times
        // are expected to agree to within float rounding.
        EXPECT_NEAR(q.keys[1].value.y, 0.6f, 4e-3f);
        EXPECT_NEAR(q.keys[1].value.w, 0.8f, 4e-3f);
        EXPECT_FLOAT_EQ(read->GetRotationCurves()[1].keys[0].time, 0.25f);
    }
    // The plain list goes out empty: the rotations take less room than
    // their plain keys would.
    ClipHolder none(FullClip());
    // A clip with no rotations gives the size of everything else. Taking it off both other sizes
    // leaves what the rotations alone cost in each form.
    none->GetRotationCurves().clear();
    const size_t withoutRotations = WriteObject(*none).size();
    const size_t quantised = WriteObject(*clip).size();
    clip->SetCompressed(false);
    const size_t plain = WriteObject(*clip).size();
    EXPECT_LT(quantised - withoutRotations, plain - withoutRotations);
}

// The quantised list drops out of the layout only when the clip is compressed and the flag is
// given. Either one alone leaves the node in place, since a plain clip has nothing that the flag
// could omit.
TEST(AnimationClipTransfer, TheOmitFlagLeavesACompressedClipsRotationsOut)
{
    const struct
    {
        bool compressed;
        TransferFlags flags;
        bool quantisedNode;
    } cases[] = {{false, 0, true},
                 {false, kTransferOmitCompressedRotations, true},
                 {true, 0, true},
                 {true, kTransferOmitCompressedRotations, false}};
    for (const auto& c : cases)
    {
        ClipHolder clip(FullClip());
        clip->SetCompressed(c.compressed);
        const TypeTree tree = ObjectTree(*clip, c.flags);
        EXPECT_EQ(bool(FindNode(tree, "m_CompressedRotationCurves")), c.quantisedNode)
            << c.compressed << " " << c.flags;
    }
    // Stored with the flag, a compressed clip's rotations are not in the data:
    // a read keeps the ones the clip had.
    ClipHolder clip(FullClip());
    // The rest of the test follows the stored bytes themselves, not only the layout.
    clip->SetCompressed(true);
    const dynamic_array<uint8_t> data = WriteObject(*clip, kTransferOmitCompressedRotations);
    ClipHolder read(FullClip());
    // A path that the stored clip does not use, so that what is found after the read can only be
    // the curve put here.
    read->GetRotationCurves() = {Rotation("Kept", {0.0f})};
    MemoryCacheReader source(data);
    // The reader needs the flag the data was written with. Without it, the read would expect a
    // rotation list that the bytes do not hold and take the fields behind it for that list.
    BinaryReadTransfer r(kTransferOmitCompressedRotations, kMemTempAlloc);
    r.GetReader().Init(&source, 0, data.size());
    read->TransferBinaryRead(r);
    // All bytes were used up and none read twice, which shows that both sides agree on what was
    // left out.
    EXPECT_EQ(r.GetReader().End(), data.size());
    ASSERT_EQ(read->GetRotationCurves().size(), 1u);
    EXPECT_EQ(read->GetRotationCurves()[0].path, "Kept");
    EXPECT_EQ(read->GetEvents().size(), 1u) << "the fields after them are in step";
}

TEST(AnimationClipTransfer, CompressingNegativeTimesWarnsOncePerWriteAndShiftsThem)
{
    ClipHolder clip(FullClip());
    // Both curves start below zero, at -0.1 and -0.3, yet one write is expected to log one warning
    // and not one per curve.
    clip->GetRotationCurves() = {Rotation("A", {-0.1f, 0.4f}), Rotation("B", {-0.3f, 1.0f})};
    clip->SetCompressed(true);
    velto::test::ScopedLogCapture log;
    ClipHolder read;
    // One read kind is enough, because the warning comes from packing the curves for the write.
    RoundTrip(*clip, *read, ReadKind::kBinary);
    // The text is matched in full, including Wave, the name FullClip gives the clip.
    EXPECT_EQ(log.CountExact("Animation Clip Wave contains negative time keys. This may cause your animation to look "
                             "wrong, as negative time keys are not supported in compressed animation clips!"),
              1u);
    ASSERT_EQ(read->GetRotationCurves()[0].keys.size(), 2u);
    // The curve is moved by its own first time: -0.1 and 0.4 become 0.0 and 0.5, so the distance
    // between the keys is kept.
    EXPECT_FLOAT_EQ(read->GetRotationCurves()[0].keys[0].time, 0.0f);
    EXPECT_FLOAT_EQ(read->GetRotationCurves()[0].keys[1].time, 0.5f);
}

// The version-4 layout: curves without the later fields.
struct ClipVersion4
{
    // The only content a test sets; the name is fixed and the other fields of today's layout are
    // not written, so the read has to do without them.
    std::vector<FloatCurve> floats;
    // The type name of the real clip, so that the stored layout is taken for one.
    static const char* GetTypeString() { return "AnimationClip"; }
    template <class TF> void Transfer(TF& t)
    {
        std::string name = "Old";
        t.Transfer(name, "m_Name", 1);
        // Marks the stored layout as version 4, by which the clip's read knows to convert the
        // curve names.
        t.SetVersion(4);
        t.Transfer(floats, "m_FloatCurves", 1);
    }
};

// The conversion goes by attribute and class, so one key is enough to make the curve a valid one.
FloatCurve AnimatorCurve(const char* attribute)
{
    FloatCurve f;
    f.attribute = attribute;
    f.classID = kClassAnimator;
    f.curve.AddKey(Keyframe(0, 1));
    return f;
}

TEST(AnimationClipTransfer, VersionFourRootCurvesWereMotionCurves)
{
    // One curve of this name makes a clip human, and its motion curves then keep their names.
    const std::string muscle = kinetra::MuscleClipCurveName(kinetra::kMuscleCurveMuscles);
    const struct
    {
        // The stored attribute names and what they must be after the read. In the first case
        // MotionT.y becomes RootT.y and MotionQ.w becomes RootQ.w, while Other, which is neither,
        // stays as it is.
        std::vector<std::string> stored;
        std::vector<std::string> loaded;
    } cases[] = {
        {{"MotionT.y", "MotionQ.w", "Other"}, {"RootT.y", "RootQ.w", "Other"}},
        {{"MotionT.y", muscle}, {"MotionT.y", muscle}}, // a human clip keeps them
    };
    for (const auto& c : cases)
    {
        ClipVersion4 layout;
        for (const std::string& a : c.stored)
            layout.floats.push_back(AnimatorCurve(a.c_str()));
        ClipHolder clip;
        // Writes the old layout and reads it into the clip, which is how data stored by that
        // version reaches the class.
        ReadLayout(*clip, layout);
        std::vector<std::string> loaded;
        for (const FloatCurve& f : clip->GetFloatCurves())
            loaded.push_back(f.attribute);
        EXPECT_EQ(loaded, c.loaded);
    }
}

// With storeType false the field is left out of the layout altogether, which is not the same as
// storing 0: the read finds no such field.
struct ClipVersion5
{
    bool storeType;
    int32_t animationType;
    static const char* GetTypeString() { return "AnimationClip"; }
    template <class TF> void Transfer(TF& t)
    {
        std::string name = "Old";
        t.Transfer(name, "m_Name", 1);
        t.SetVersion(5);
        if (storeType)
            t.Transfer(animationType, "m_AnimationType");
    }
};

TEST(AnimationClipTransfer, VersionFiveTellsLegacyByTheAnimationType)
{
    const struct
    {
        bool stored;
        int32_t type;
        // Data without the field counts as legacy, and so does type 1; types 2 and 3 do not.
        bool legacy;
    } cases[] = {{false, 0, true}, {true, 1, true}, {true, 2, false}, {true, 3, false}};
    for (const auto& c : cases)
    {
        ClipVersion5 layout{c.stored, c.type};
        ClipHolder clip;
        // The clip starts with the opposite answer, so a read that leaves the flag alone fails in
        // every case.
        clip->SetLegacy(!c.legacy);
        ReadLayout(*clip, layout);
        EXPECT_EQ(clip->IsLegacy(), c.legacy) << c.stored << " " << c.type;
    }
}

TEST(AnimationClipTransfer, ALayoutWithoutBindingsTakesThemFromTheBlob)
{
    // Four channels of different kinds, with the float channel between the transform ones, to show
    // that the bindings follow the order of the channels and are not grouped by kind on the way.
    std::vector<ClipChannel> channels(4);
    channels[0].kind = ClipChannel::kPosition;
    channels[0].path = "Hips";
    channels[1].kind = ClipChannel::kRotation;
    channels[1].path = "Hips/Spine";
    channels[2].attribute = "Speed";
    channels[2].classID = kClassAnimator;
    channels[3].kind = ClipChannel::kScale;
    channels[3].path = "Hips";
    ClipHolder built(databuild::BuildAnimationClip(channels, 0, 1));
    // The blob stays and the list goes out empty, as in data from before the bindings were stored.
    built->GetBindingConstant().genericBindings.clear();
    ClipHolder read;
    RoundTrip(*built, *read, ReadKind::kTypeChecked);
    const std::vector<GenericBinding>& b = read->GetBindingConstant().genericBindings;
    ASSERT_EQ(b.size(), 4u);
    // Paths and property names are kept as the CRC-32 of their characters, without the terminating
    // zero.
    const auto hash = [](const char* s) { return CRC32Finalize(CRC32Update(CRC32Begin(), s, std::strlen(s))); };
    EXPECT_EQ(b[0].classID, kClassTransform);
    // Transform bindings name their property by a small number: 1 for the position, 2 for the
    // rotation and 3 for the scale, as the checks on the channels of those kinds show. The float
    // channel's binding has the hash of its name instead.
    EXPECT_EQ(b[0].attribute, 1u);
    EXPECT_EQ(b[0].path, hash("Hips"));
    EXPECT_EQ(b[1].attribute, 2u);
    EXPECT_EQ(b[1].path, hash("Hips/Spine"));
    EXPECT_EQ(b[2].classID, kClassAnimator);
    EXPECT_EQ(b[2].path, 0u);
    EXPECT_EQ(b[2].attribute, hash("Speed"));
    EXPECT_EQ(b[3].attribute, 3u);

    // Stored bindings are what the clip has: never doubled.
    ClipHolder full(databuild::BuildAnimationClip(channels, 0, 1));
    // If the bindings found in the blob were added to the stored ones, this clip would come back
    // with 8.
    for (ReadKind kind : kAllReadKinds)
    {
        ClipHolder again;
        RoundTrip(*full, *again, kind);
        EXPECT_EQ(again->GetBindingConstant().genericBindings.size(), 4u) << ReadKindName(kind);
    }
}

TEST(AnimationClipTransfer, AClipWithoutABlobStaysWithoutOne)
{
    ClipHolder clip;
    EXPECT_EQ(clip->GetRuntimeAsset(), nullptr);
    // The write puts out a default blob to fill the field. It is called here for its effect on the
    // clip: size and pointer must still say that there is none.
    const dynamic_array<uint8_t> data = WriteObject(*clip);
    EXPECT_EQ(clip->GetRuntimeAssetSize(), 0u);
    EXPECT_EQ(clip->GetRuntimeAsset(), nullptr) << "the default blob written stays unreported";
    for (ReadKind kind : kAllReadKinds)
    {
        ClipHolder read;
        RoundTrip(*clip, *read, kind);
        // The default blob in the data must be recognised as no blob, or every clip without one
        // would gain an empty one by being stored and loaded.
        EXPECT_EQ(read->GetRuntimeAsset(), nullptr) << ReadKindName(kind);
        EXPECT_EQ(read->GetAverageDuration(), 0.0f);
    }
}

// The blob lives in the clip's own allocator. Unless a read gives back the memory of the blob it
// replaces, the capacity grows with every reload.
TEST(AnimationClipTransfer, ReadingAClipAgainKeepsItsMemory)
{
    ClipHolder source(FullClip());
    const dynamic_array<uint8_t> data = WriteObject(*source);
    ClipHolder read;
    uint64_t capacity = 0;
    for (int i = 0; i < 8; ++i)
    {
        // Every pass starts a new reader at offset 0 of the same bytes, so the eight reads are
        // identical.
        MemoryCacheReader reader(data);
        BinaryReadTransfer r(0, kMemTempAlloc);
        r.GetReader().Init(&reader, 0, data.size());
        read->TransferBinaryRead(r);
        // The first read may allocate; its capacity is the mark that the seven after it must not
        // pass.
        if (i == 0)
            capacity = read->GetBlobAllocator().GetCapacity();
    }
    EXPECT_EQ(read->GetBlobAllocator().GetCapacity(), capacity);
    ASSERT_NE(read->GetRuntimeAsset(), nullptr);
    // Reusing the memory must not leave a broken blob behind, so the last one is checked as well.
    EXPECT_TRUE(kinetra::CheckConstant(*read->GetRuntimeAsset()));
}

// The damage is done to the blob in memory and goes out with an ordinary write. The data is
// therefore well formed around the blob, and only the check of its contents can find the fault.
TEST(AnimationClipTransfer, DamagedDataNeverReachesOutsideTheClip)
{
    const struct
    {
        const char* what;
        void (*damage)(kinetra::ClipMuscleConstant&);
    } cases[] = {
        {"a stream key naming a curve the clip lacks",
         [](kinetra::ClipMuscleConstant& c) { c.m_Clip->m_StreamedClip.data[2] = 999; }},
        // Players size their rows by the count: a few bytes must not ask for
        // gigabytes.
        {"a billion streamed curves that no stored value backs",
         [](kinetra::ClipMuscleConstant& c) { c.m_Clip->m_StreamedClip.curveCount = 1u << 30; }},
    };
    for (const auto& c : cases)
    {
        ClipHolder clip(FullClip());
        // The first case overwrites element 2 of the stream, so the stream has to be longer than
        // that.
        ASSERT_GT(clip->GetRuntimeAsset()->m_Clip->m_StreamedClip.dataSize, 3u);
        c.damage(*clip->GetRuntimeAsset());
        for (ReadKind kind : kAllReadKinds)
        {
            SCOPED_TRACE(testing::Message() << c.what << ", " << ReadKindName(kind));
            velto::test::ScopedLogCapture log;
            ClipHolder read;
            RoundTrip(*clip, *read, kind);
            // A damaged blob is replaced and not dropped: the pointer stays valid, and players
            // find a blob with no curves in it.
            ASSERT_NE(read->GetRuntimeAsset(), nullptr);
            EXPECT_TRUE(kinetra::CheckConstant(*read->GetRuntimeAsset()));
            EXPECT_EQ(kinetra::ClipCurveCount(*read->GetRuntimeAsset()), 0u) << "replaced by an empty blob";
            // One message for each read, counted by a log capture that starts new in every round.
            EXPECT_EQ(log.Count("is damaged"), 1u);
            EXPECT_EQ(read->GetEvents().size(), 1u) << "the fields after the blob are read in step";
        }
    }
}

TEST(AnimationClipTransfer, QuantisedCurvesWhoseCountsDisagreeComeBackWithoutKeys)
{
    CompressedAnimationCurve sound;
    // Three keys, the number that every count in the cases below disagrees with or outgrows.
    sound.CompressQuaternionCurve(Rotation("Arm", {0.0f, 0.5f, 1.0f}));
    const struct
    {
        const char* what;
        void (*damage)(CompressedAnimationCurve&);
    } cases[] = {
        {"one time too many",
         [](CompressedAnimationCurve& c) { c.m_Times.PackInts(std::vector<uint32_t>(4, 1).data(), 4); }},
        {"slopes of neither one nor two per key", [](CompressedAnimationCurve& c) { c.m_Slopes.m_NumItems = 20; }},
        {"rotations short of their bytes",
         [](CompressedAnimationCurve& c) { c.m_Values.m_Data.resize_uninitialized(8); }},
        // Counts that no byte backs: nothing may be sized by them.
        {"a billion keys of no bits",
         [](CompressedAnimationCurve& c)
         {
             // The counts agree with one another: 2^30 times, as many values and 2^31 slopes, two
             // per key. Items of no bits also need no bytes, so comparing counts with each other
             // or with the bytes finds nothing wrong, and the keys must be refused before memory
             // is sized by them.
             c.m_Times = PackedIntVector();
             c.m_Times.m_NumItems = 1u << 30;
             c.m_Values.m_NumItems = 1u << 30;
             c.m_Slopes = PackedFloatVector();
             c.m_Slopes.m_NumItems = 1u << 31;
         }},
    };
    for (const auto& c : cases)
    {
        // Each case damages its own copy, so the faults do not add up.
        CompressedAnimationCurve damaged = sound;
        c.damage(damaged);
        // The target starts with a key and a path of its own, to show that a refused curve leaves
        // no old keys behind while the path is still taken over.
        QuaternionCurve out = Rotation("Stale", {0.0f});
        EXPECT_FALSE(damaged.DecompressQuaternionCurve(out)) << c.what;
        EXPECT_TRUE(out.keys.empty()) << c.what;
        EXPECT_EQ(out.path, "Arm") << c.what;
    }
}

// Notes every id the visit reports and answers with that id plus 1000, so a field that took the
// answer can be told from one that did not: 40 becomes 1040.
class RecordingVisitor : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID id, TransferMetaFlags flags) override
    {
        // Keeps only the lowest bit of the flags, the one the expected list spells out.
        visited.emplace_back(id, flags & 1);
        return id + 1000;
    }
    std::vector<std::pair<InstanceID, TransferMetaFlags>> visited;
};

TEST(AnimationClipTransfer, TheReferenceVisitReportsEveryReferenceInOrder)
{
    ClipHolder clip(FullClip());
    RecordingVisitor visitor;
    // The last argument asks the visit to write the visitor's answers back into the clip.
    PPtrVisitTransfer visit(visitor, 0, true);
    clip->TransferPPtrVisit(visit);
    // The order is that of the stored fields: float curves, reference curves, bindings, events. A
    // null reference is reported too, as the 0 of the first binding's script shows.
    const std::vector<std::pair<InstanceID, TransferMetaFlags>> expected = {
        {40, 1}, // the float curve's script
        {46, 1}, {48, 1}, {50, 1}, // the reference curve's keys, then its script
        {0, 0},  {44, 0},          // the generic bindings' scripts
        {52, 0},                   // the objects the reference values index
        {54, 1},                   // the event's object
    };
    EXPECT_EQ(visitor.visited, expected);
    EXPECT_EQ(clip->GetFloatCurves()[0].script.GetInstanceID(), 1040) << "replaced where the visit asks";
    EXPECT_EQ(clip->GetPPtrCurves()[0].curve[1].value.GetInstanceID(), 1048);
    // The script of a binding is a plain id and not a PPtr, yet it must be visited and replaced
    // like the others.
    EXPECT_EQ(clip->GetBindingConstant().genericBindings[1].script, 1044);
    EXPECT_EQ(clip->GetBindingConstant().pptrCurveMapping[0].GetInstanceID(), 1052);
    EXPECT_EQ(clip->GetEvents()[0].objectReferenceParameter.GetInstanceID(), 1054);
}

// Writes the seeds of the clip fuzz target (run by hand after a layout change).
TEST(AnimationClipTransfer, DISABLED_WriteFuzzSeeds)
{
    // Returns nothing, because a fatal assertion is only allowed in a function without a result.
    // It writes into the source tree, so the seed directory has to exist already.
    auto save = [](const std::string& name, const dynamic_array<uint8_t>& bytes) {
        const std::string path = std::string(VELTO_SOURCE_DIR) + "/fuzz/corpus/animation_clip_transfer/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    // Stores one object as a complete serialized file. It has a result, so the check on the write
    // is a non-fatal one.
    auto file = [](Object& object, bool big, bool trees) {
        SerializedFileWriterOptions options;
        options.bigEndian = big;
        options.typeTrees = trees;
        SerializedFileWriter writer(options);
        writer.AddObject(&object, 1);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        EXPECT_TRUE(writer.Write(bytes));
        return bytes;
    };
    ClipHolder plain(FullClip());
    ClipHolder compressed(FullClip());
    // Gives this clip a second curve with unevenly spaced times, so the packed seeds hold more
    // than the plain ones' single rotation curve.
    compressed->GetRotationCurves().push_back(Rotation("Arm", {0.0f, 0.3f, 0.9f, 1.7f}));
    compressed->SetCompressed(true);
    // Two byte orders, with and without type trees, for two clips: eight files, named for example
    // clip_big_trees and compressed_little_plain.
    for (const bool big : {false, true})
        for (const bool trees : {false, true})
        {
            const std::string suffix = std::string(big ? "_big" : "_little") + (trees ? "_trees" : "_plain");
            save("clip" + suffix, file(*plain, big, trees));
            save("compressed" + suffix, file(*compressed, big, trees));
        }
    // Takes either of the old layouts. The class itself can only write today's form, so the old
    // bytes are made from the layout struct and added to the file as raw data.
    auto layoutFile = [](auto& layout) {
        LayoutRoot<std::remove_reference_t<decltype(layout)>> root{layout, kClassAnimationClip};
        TypeTree tree;
        // The tree is built by the same Transfer function and with the same flags as the bytes
        // below, so it describes exactly what they hold.
        TypeTreeBuildTransfer build(tree, kReadWriteFromSerializedFile);
        build.TransferRoot(root);
        dynamic_array<uint8_t> data(kMemTempAlloc);
        MemoryCacheWriter sink(data);
        BinaryWriteTransfer write(kReadWriteFromSerializedFile, &sink);
        write.TransferRoot(root);
        // Finishes the write before the bytes are handed to the file writer, which would otherwise
        // get an incomplete buffer.
        write.CompleteWriting();
        SerializedFileWriter writer;
        // The tree goes along with the raw bytes, because a reader can tell an old layout from
        // today's only by its description.
        writer.AddRawObject(1, kClassAnimationClip, data, &tree);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        writer.Write(bytes);
        return bytes;
    };
    ClipVersion4 v4;
    // One attribute that the conversion of version 4 renames and one that already has the later
    // name.
    v4.floats = {AnimatorCurve("MotionT.x"), AnimatorCurve("RootQ.w")};
    save("clip_v4", layoutFile(v4));
    // Stores the animation type with value 2, which the version 5 test expects to load as not
    // legacy.
    ClipVersion5 v5{true, 2};
    save("clip_v5", layoutFile(v5));
}
} // namespace
