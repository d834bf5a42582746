// The quantised rotation record bit for bit, and its stored form through
// every read kind.
#include "Runtime/animation/ClipCurves.h"
#include "Runtime/objects/serialize/CacheReader.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "tests/animation/AnimationTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A record holding quantised curves, as the clip stores them.
struct QuantisedCurves
{
    std::vector<CompressedAnimationCurve> curves;
    static const char* GetTypeString() { return "QuantisedCurves"; }
    // The field name given here becomes the name of the type tree node, and the lookup at the end
    // of the stored form test finds the array by it.
    template <class TF> void Transfer(TF& t) { t.Transfer(curves, "m_CompressedRotationCurves", 1); }
};

// Gives each key the same rotation and equal in and out slopes, so a record made from it keeps one
// set of slopes. The two infinity values differ, so a mix-up of them would show.
QuaternionCurve Identity(std::vector<float> times)
{
    QuaternionCurve q;
    q.path = "Root/Arm";
    q.preInfinity = 0;
    q.postInfinity = 1;
    for (float t : times)
        q.keys.push_back(QuaternionKey{t, Quaternionf(0, 0, 0, 1), Quaternionf(0.25f, 0, 0, 0),
                                       Quaternionf(0.25f, 0, 0, 0)});
    return q;
}

std::vector<uint8_t> Bytes(const dynamic_array<uint8_t>& data)
{
    return std::vector<uint8_t>(data.begin(), data.end());
}

TEST(QuantisedRotationRecord, TimesAndRotationsHaveTheirBitLayout)
{
    CompressedAnimationCurve record;
    record.CompressQuaternionCurve(Identity({0.0f, 0.5f, 1.25f}));
    // Hundredths as differences 0, 50, 75: 7 bits each, least significant first.
    EXPECT_EQ(record.m_Times.m_NumItems, 3u);
    // The largest difference is 75, which needs 7 bits, since 6 bits end at 63.
    EXPECT_EQ(record.m_Times.m_BitSize, 7u);
    // 50 << 7 is 6400 and 75 << 14 is 1228800. Their sum is 0x12D900, whose bytes from the lowest
    // up are 00 D9 12. The 21 bits fill three bytes.
    EXPECT_EQ(Bytes(record.m_Times.m_Data), (std::vector<uint8_t>{0x00, 0xD9, 0x12}));
    // The identity: index 3 with the sign clear, then x in 9 bits and y and z
    // in 10, each at its middle code.
    EXPECT_EQ(record.m_Values.m_NumItems, 3u);
    // Four bytes for each of the three keys. This is an ASSERT because the next check reads the
    // first four bytes through iterators.
    ASSERT_EQ(record.m_Values.m_Data.size(), 12u);
    // Read as a little-endian word this is 0x7FDFF7FB: bits 0 and 1 hold 3, bit 2 is clear, the
    // next 9 bits hold 255 and the two 10-bit fields hold 511 each, 32 bits in total.
    EXPECT_EQ(std::vector<uint8_t>(record.m_Values.m_Data.begin(), record.m_Values.m_Data.begin() + 4),
              (std::vector<uint8_t>{0xFB, 0xF7, 0xDF, 0x7F}));
    // Out-slopes equal to the in-slopes: the in-slopes only, at 6 bits.
    EXPECT_EQ(record.m_Slopes.m_NumItems, 12u);
    // The 12 items are four components for three keys; storing the out-slopes too would make 24.
    EXPECT_EQ(record.m_Slopes.m_BitSize, 6u);
    EXPECT_EQ(record.m_PreInfinity, 0);
    EXPECT_EQ(record.m_PostInfinity, 1);
}

TEST(QuantisedRotationRecord, TheStoredFormTravelsThroughEveryReadKind)
{
    QuantisedCurves in;
    in.curves.resize(2);
    in.curves[0].CompressQuaternionCurve(Identity({0.0f, 0.5f, 1.25f}));
    QuaternionCurve turning = Identity({0.1f, 0.9f});
    // A unit quaternion, as 0.36 + 0.64 = 1, so a decoded value can be compared with it directly.
    turning.keys[1].value = Quaternionf(0, 0.6f, 0, 0.8f);
    // One out-slope that differs from its in-slope is enough to make the record hold both sets, a
    // case the first curve doesn't reach.
    turning.keys[1].outSlope = Quaternionf(0, -1, 0, 0);
    in.curves[1].CompressQuaternionCurve(turning);

    // The tree is built once, from the type rather than from written bytes, and serves the
    // type-checked reads in both byte orders.
    TypeTree tree;
    {
        TypeTreeBuildTransfer t(tree, 0);
        t.Transfer(in, "Base");
    }
    for (const bool swap : {false, true})
        for (const bool checked : {false, true})
        {
            SCOPED_TRACE(testing::Message()
                         << (swap ? "swapped " : "native ") << (checked ? "type-checked" : "binary"));
            dynamic_array<uint8_t> data(kMemTempAlloc);
            MemoryCacheWriter sink(data);
            BinaryWriteTransfer w(0, &sink);
            w.SetSwapOutput(swap);
            in.Transfer(w);
            // The readers take data.size() as the end of the record, so writing has to be complete
            // before they are set up.
            w.CompleteWriting();
            QuantisedCurves out;
            MemoryCacheReader source(data);
            if (checked)
            {
                // The type-checked reader learns the byte order from a flag, while the binary
                // reads below use a separate reader type for swapped data.
                TypeCheckedReadTransfer r(swap ? TransferFlags(kSwapEndianess) : TransferFlags(0), kMemTempAlloc);
                r.SetupRead(&source, 0, data.size(), tree);
                r.Transfer(out, "Base");
                r.End();
            }
            else if (swap)
            {
                SwappedReadTransfer r(kSwapEndianess, kMemTempAlloc);
                r.GetReader().Init(&source, 0, data.size());
                out.Transfer(r);
                // The reader must stop exactly at the end of the data: a field skipped or read at
                // the wrong width would leave it elsewhere.
                EXPECT_EQ(r.GetReader().End(), data.size());
            }
            else
            {
                BinaryReadTransfer r(0, kMemTempAlloc);
                r.GetReader().Init(&source, 0, data.size());
                out.Transfer(r);
                EXPECT_EQ(r.GetReader().End(), data.size());
            }
            ASSERT_EQ(out.curves.size(), 2u);
            for (size_t i = 0; i < 2; ++i)
            {
                // The packed forms are compared, so the match is exact and no rounding from
                // decoding can hide a difference.
                const CompressedAnimationCurve &a = in.curves[i], &b = out.curves[i];
                EXPECT_EQ(b.m_Path, a.m_Path);
                EXPECT_EQ(Bytes(b.m_Times.m_Data), Bytes(a.m_Times.m_Data));
                EXPECT_EQ(b.m_Times.m_BitSize, a.m_Times.m_BitSize);
                EXPECT_EQ(Bytes(b.m_Values.m_Data), Bytes(a.m_Values.m_Data));
                EXPECT_EQ(b.m_Slopes.m_NumItems, a.m_Slopes.m_NumItems);
                EXPECT_EQ(b.m_Slopes.m_Range, a.m_Slopes.m_Range);
                EXPECT_EQ(b.m_Slopes.m_Start, a.m_Slopes.m_Start);
                EXPECT_EQ(Bytes(b.m_Slopes.m_Data), Bytes(a.m_Slopes.m_Data));
                EXPECT_EQ(b.m_PostInfinity, a.m_PostInfinity);
            }
            QuaternionCurve back;
            ASSERT_TRUE(out.curves[1].DecompressQuaternionCurve(back));
            ASSERT_EQ(back.keys.size(), 2u);
            EXPECT_FLOAT_EQ(back.keys[1].time, 0.9f);
            EXPECT_NEAR(back.keys[1].value.y, 0.6f, 4e-3f);
            // Slopes run from -1 to 0.25. At 6 bits the steps are about 0.02 wide, so 0.05 leaves
            // room for rounding and still tells -1 from 0.
            EXPECT_NEAR(back.keys[1].outSlope.y, -1.0f, 0.05f) << "distinct out-slopes come back";
            EXPECT_NEAR(back.keys[1].inSlope.y, 0.0f, 0.05f);
        }
    // The quaternion form has no bit size of its own.
    std::vector<std::string> values;
    for (TypeTreeIterator v =
             animation_test::FindNode(tree, "m_CompressedRotationCurves.Array.data.m_Values").Children();
         v; v = v.Next())
        values.push_back(v.Name());
    EXPECT_EQ(values, (std::vector<std::string>{"m_NumItems", "m_Data"}));
}
} // namespace
