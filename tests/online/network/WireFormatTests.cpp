#include "Runtime/online/network/BitstreamPacker.h"
#include "Runtime/online/network/NetworkTypes.h"
#include "Runtime/online/network/NetworkView.h"
#include "Runtime/online/network/ViewIDBatchAllocator.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
std::string Bits(const raknet::BitStream& s)
{
    std::string out;
    for (size_t i = 0; i < s.GetNumberOfBitsUsed(); ++i)
        out += (s.GetData()[i / 8] & (0x80u >> (i % 8))) ? '1' : '0';
    return out;
}
} // namespace

// Each field goes out as the transport sends any value: its low byte first
// (most significant bit first), the leftover bits as the low bits of the
// next byte. The bytes are worked out by hand from that rule: the code bits,
// then the prefix's bytes, then the ID's.
TEST(NetworkViewID, EncodesEachFormInItsBitsAndReadsItBack)
{
    struct Case
    {
        NetworkViewID id;
        std::vector<uint8_t> bytes;
    } cases[] = {
        // 00 | prefix 2: 0010 | ID 5: 00000101, 00
        {NetworkViewID::Scene(5, 2), {0x08, 0x14}},
        // 00 | prefix 15: 1111 | ID 1023: 11111111, 11
        {NetworkViewID::Scene(1023, 15), {0x3F, 0xFF}},
        // 100 | prefix 16: 00010000, 0000000 | ID 5: 00000101, 000000
        {NetworkViewID::Scene(5, 16), {0x82, 0x00, 0x01, 0x40}},
        // 100 | prefix 0: 00000000, 0000000 | ID 1024: 00000000, 000100
        {NetworkViewID::Scene(1024, 0), {0x80, 0x00, 0x00, 0x04}},
        // 100 | prefix 0x1357: 01010111, 0010011 | ID 0x2ABC: 10111100, 101010
        {NetworkViewID::Scene(0x2ABC, 0x1357), {0x8A, 0xE4, 0xEF, 0x2A}},
        // 01 | ID 300 (0x12C): 00101100, 000001
        {NetworkViewID::Allocated(300), {0x4B, 0x01}},
        // 01 | ID 16383: 11111111, 111111
        {NetworkViewID::Allocated(16383), {0x7F, 0xFF}},
        // 101 | ID 16384 (0x4000): 00000000, 01000000, 00000000, 00000
        {NetworkViewID::Allocated(16384), {0xA0, 0x08, 0x00, 0x00}},
        // 101 | ID 0x1234567: 01100111, 01000101, 00100011, 00001
        {NetworkViewID::Allocated(0x1234567), {0xAC, 0xE8, 0xA4, 0x61}},
        {NetworkViewID::Allocated(536870912), {}},
        {NetworkViewID::Scene(16384, 0), {}},
    };
    for (const Case& c : cases)
    {
        raknet::BitStream s;
        c.id.Write(s);
        EXPECT_EQ(s.GetNumberOfBitsUsed(), c.bytes.size() * 8) << c.id.ToString();
        EXPECT_EQ(std::vector<uint8_t>(s.GetData(), s.GetData() + s.GetNumberOfBytesUsed()), c.bytes)
            << c.id.ToString();
        if (c.bytes.empty())
            continue;
        // A peer's bytes, read behind a bit that shifts every field off its byte.
        raknet::BitStream peer;
        peer.Write1();
        peer.WriteBits(c.bytes.data(), c.bytes.size() * 8);
        bool lead = false;
        ASSERT_TRUE(peer.ReadBit(lead));
        NetworkViewID back;
        ASSERT_TRUE(back.Read(peer)) << c.id.ToString();
        EXPECT_EQ(back, c.id) << c.id.ToString();
        EXPECT_EQ(peer.GetBitsLeft(), 0u) << c.id.ToString();
    }
    EXPECT_EQ(NetworkViewID::Scene(5, 2).ToString(), "SceneID: 5 Level Prefix: 2");
    EXPECT_EQ(NetworkViewID::Allocated(7).ToString(), "AllocatedID: 7");
}

TEST(NetworkViewID, RefusesShortInput)
{
    struct Case
    {
        const char* bits;
        bool ok;
    } cases[] = {
        {"000000000000000", false},  // 15 bits
        {"1000000000000000", false}, // a 32-bit form with 16 bits
        {"11"
         "0000000000000000000000000000000000000000000000000000000000000",
         false}, // 63 bits
        {"11"
         "00000000000000000000000000000000000000000000000000000000000000",
         true}, // 64: accepted, ID 0
    };
    for (const Case& c : cases)
    {
        raknet::BitStream s;
        for (const char* b = c.bits; *b; ++b)
            s.WriteBit(*b == '1');
        NetworkViewID id = NetworkViewID::Allocated(3);
        EXPECT_EQ(id.Read(s), c.ok) << c.bits;
        EXPECT_TRUE(id.IsZero() || !c.ok) << c.bits;
    }
}

// Delta packing: an unchanged value costs one bit and keeps the old value;
// a float moving less than the tolerance is not re-sent, so the drift adds up
// in the sender's state until it passes the tolerance.
TEST(BitstreamPacker, DeltaSendsChangesOnlyAndAccumulatesDrift)
{
    std::vector<uint8_t> sent, received;
    float value = 1.0f;
    float applied = 0.0f;
    int resends = 0;
    for (int step = 0; step < 4; ++step)
    {
        raknet::BitStream wire;
        std::vector<uint8_t> nextSent;
        BitstreamPacker writer(wire, &nextSent, sent.data(), sent.size(), false);
        float v = value;
        writer.Serialize(v, 0.00001f);
        resends += writer.HasChanged();
        sent.swap(nextSent);
        std::vector<uint8_t> nextReceived;
        BitstreamPacker reader(wire, &nextReceived, received.data(), received.size(), true);
        reader.Serialize(applied, 0.00001f);
        EXPECT_TRUE(reader.IsOk());
        received.swap(nextReceived);
        value += 0.000004f;
    }
    // Step 0 sends 1.0; steps 1 and 2 drift by 4e-6 and 8e-6 (kept back);
    // step 3 is 1.2e-5 away and goes out.
    EXPECT_EQ(resends, 2);
    EXPECT_FLOAT_EQ(applied, 1.0f + 3 * 0.000004f);
}

// A delta-packed vector and rotation on the wire, after any number of bits:
// per value a change bit, then the value's 32 bits when it moved past the
// tolerance; the new state holds what was sent and the old values kept.
TEST(BitstreamPacker, DeltaVectorsAndRotationsKeepTheirBitsAtEveryOffset)
{
    const Vector3f oldPosition(1, 2, 3), newPosition(1, 5, 3.000001f);
    const Quaternionf oldRotation(0, 0, 0, 1), newRotation(0.5f, 0.5f, 0, 0.70710677f);
    std::vector<uint8_t> previous;
    {
        raknet::BitStream wire;
        BitstreamPacker seed(wire, &previous, nullptr, 0, false);
        Vector3f p = oldPosition;
        Quaternionf r = oldRotation;
        seed.Serialize(p);
        seed.Serialize(r);
    }
    for (int lead = 0; lead < 8; ++lead)
    {
        SCOPED_TRACE(lead);
        raknet::BitStream wire, expected;
        for (raknet::BitStream* s : {&wire, &expected})
        {
            for (int i = 0; i < lead; ++i)
                s->WriteBit(i % 3 == 0);
        }
        std::vector<uint8_t> next;
        {
            BitstreamPacker writer(wire, &next, previous.data(), previous.size(), false);
            Vector3f p = newPosition;
            Quaternionf r = newRotation;
            writer.Serialize(p, 0.00001f);
            writer.Serialize(r);
            EXPECT_TRUE(writer.HasChanged());
        }
        expected.Write0();
        expected.Write1();
        expected.WriteFloat(5.0f);
        expected.Write0(); // 3.000001 is within the tolerance
        for (float v : {0.5f, 0.5f})
        {
            expected.Write1();
            expected.WriteFloat(v);
        }
        expected.Write0();
        expected.Write1();
        expected.WriteFloat(0.70710677f);
        EXPECT_EQ(Bits(wire), Bits(expected));
        const float sent[7] = {1, 5, 3, 0.5f, 0.5f, 0, 0.70710677f};
        ASSERT_EQ(next.size(), sizeof(sent));
        EXPECT_EQ(std::memcmp(next.data(), sent, sizeof(sent)), 0);

        wire.SetReadOffset(static_cast<size_t>(lead));
        std::vector<uint8_t> applied;
        BitstreamPacker reader(wire, &applied, previous.data(), previous.size(), true);
        Vector3f p(9, 9, 9);
        Quaternionf r(9, 9, 9, 9);
        reader.Serialize(p);
        reader.Serialize(r);
        EXPECT_TRUE(reader.IsOk());
        EXPECT_EQ(p, Vector3f(1, 5, 3));
        EXPECT_EQ(r.x, 0.5f);
        EXPECT_EQ(r.w, 0.70710677f);
        EXPECT_EQ(wire.GetBitsLeft(), 0u);
    }
}

// A rotation whose four values all moved, cut after any bit: the values
// whose bits all arrived take them, the rest keep the old ones, and ok is
// cleared unless nothing is missing.
TEST(BitstreamPacker, ACutRotationKeepsTheOldValuesFromTheCut)
{
    const float olds[4] = {1, 2, 3, 4};
    const float news[4] = {-1.5f, 2.5f, -3.5f, 4.5f};
    std::vector<uint8_t> previous(sizeof(olds));
    std::memcpy(previous.data(), olds, sizeof(olds));
    raknet::BitStream whole;
    for (float v : news)
    {
        whole.Write1();
        whole.WriteFloat(v);
    }
    for (size_t cut = 0; cut <= whole.GetNumberOfBitsUsed(); ++cut)
    {
        SCOPED_TRACE(cut);
        raknet::BitStream wire;
        wire.WriteStreamBits(whole.GetData(), cut);
        std::vector<uint8_t> applied;
        BitstreamPacker reader(wire, &applied, previous.data(), previous.size(), true);
        Quaternionf r(0, 0, 0, 0);
        reader.Serialize(r);
        const float got[4] = {r.x, r.y, r.z, r.w};
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(got[i], 33 * (i + 1) <= cut ? news[i] : olds[i]) << "value " << i;
        EXPECT_EQ(reader.IsOk(), cut == whole.GetNumberOfBitsUsed());
        EXPECT_LE(wire.GetReadOffset(), cut);
    }
}

TEST(BitstreamPacker, RunningOutOfBitsKeepsTheOldValueAndClearsOk)
{
    std::vector<uint8_t> previous;
    {
        raknet::BitStream wire;
        BitstreamPacker seed(wire, &previous, nullptr, 0, false);
        int32_t a = 11, b = 22;
        seed.Serialize(a);
        seed.Serialize(b);
    }
    raknet::BitStream empty;
    std::vector<uint8_t> next;
    BitstreamPacker reader(empty, &next, previous.data(), previous.size(), true);
    int32_t a = 0, b = 0;
    reader.Serialize(a);
    reader.Serialize(b);
    EXPECT_FALSE(reader.IsOk());
    EXPECT_EQ(a, 11);
    EXPECT_EQ(b, 22);
}

TEST(ViewIDBatchAllocator, FindsTheOwnerOnTheServerAndOnAClient)
{
    ViewIDBatchAllocator server;
    server.Initialise(50, 100, 0, 0);
    server.AllocateBatch(1);
    server.AllocateBatch(1);
    server.AllocateBatch(2);
    EXPECT_EQ(server.FindOwner(NetworkViewID::Allocated(149)), 2) << "batch 2";
    EXPECT_EQ(server.FindOwner(NetworkViewID::Allocated(150)), -1) << "beyond the batches";
    EXPECT_EQ(server.FindOwner(NetworkViewID::Scene(3, 0)), 0) << "scene IDs are the server's";

    ViewIDBatchAllocator client;
    client.Initialise(50, 100, 0, 2);
    client.FeedAvailableBatch(2);
    EXPECT_EQ(client.FindOwner(NetworkViewID::Allocated(120)), 2);
    EXPECT_EQ(client.FindOwner(NetworkViewID::Allocated(10)), 0);
    EXPECT_EQ(client.AllocateViewID(), NetworkViewID::Allocated(100));
    EXPECT_EQ(client.AllocateViewID(), NetworkViewID::Allocated(101));
}

// Each player holds a bounded share of the table, and no batch is given
// whose IDs the view-ID format could not carry.
TEST(ViewIDBatchAllocator, RefusesBatchesBeyondAPlayersShareAndTheIDRange)
{
    ViewIDBatchAllocator server;
    server.Initialise(50, 100, 0, 0);
    for (int32_t i = 0; i < ViewIDBatchAllocator::kMaxBatchesPerPlayer; ++i)
        ASSERT_EQ(server.AllocateBatch(1), i);
    EXPECT_EQ(server.AllocateBatch(1), -1);
    EXPECT_EQ(server.AllocateBatch(2), ViewIDBatchAllocator::kMaxBatchesPerPlayer) << "another player still gets one";
    EXPECT_EQ(server.FindOwner(NetworkViewID::Allocated(50 * ViewIDBatchAllocator::kMaxBatchesPerPlayer)), 2);
    server.Initialise(50, 100, 0, 0);
    EXPECT_EQ(server.AllocateBatch(1), 0) << "initialising empties the shares";

    // Batches of 2^24 IDs: the 29-bit IDs hold 32 of them.
    ViewIDBatchAllocator wide;
    wide.Initialise(1 << 24, 100, 0, 0);
    for (int32_t i = 0; i < 32; ++i)
        ASSERT_EQ(wide.AllocateBatch(i), i);
    EXPECT_EQ(wide.AllocateBatch(99), -1);

    ViewIDBatchAllocator full;
    full.Initialise(1, 100, 0, 0);
    for (int32_t i = 0; i < ViewIDBatchAllocator::kMaxBatches; ++i)
        ASSERT_EQ(full.AllocateBatch(i / ViewIDBatchAllocator::kMaxBatchesPerPlayer), i);
    EXPECT_EQ(full.AllocateBatch(100000), -1) << "the table is full";
}

// A batch number comes from the server's packet: one whose IDs would not fit
// an ID is refused and leaves nothing to hand out.
TEST(ViewIDBatchAllocator, RefusesABatchWhoseIDsWouldNotFit)
{
    const struct
    {
        int32_t batch;
        bool kept;
    } cases[] = {{1, true},
                 {(INT32_MAX - 50) / 50, true},
                 {(INT32_MAX - 50) / 50 + 1, false},
                 {-2130706432, false},
                 {-1, false},
                 {INT32_MAX, false}};
    for (const auto& c : cases)
    {
        ViewIDBatchAllocator client;
        client.Initialise(50, 100, 0, 2);
        EXPECT_EQ(client.FeedAvailableBatch(c.batch), c.kept) << c.batch;
        EXPECT_EQ(client.GetReceivedBatches().size(), c.kept ? 1u : 0u) << c.batch;
        EXPECT_EQ(client.AllocateViewID() == NetworkViewID(), !c.kept) << c.batch;
    }
}

// The server's own IDs come from batches it gives itself; once it may take
// no more, it hands out the zero ID, never one made of the refusal.
TEST(ViewIDBatchAllocator, TheServerGetsTheZeroIDOnceItsBatchesRunOut)
{
    ViewIDBatchAllocator server;
    server.Initialise(2, 100, 0, 0);
    const int32_t ids = 2 * ViewIDBatchAllocator::kMaxBatchesPerPlayer;
    for (int32_t i = 0; i < ids; ++i)
        ASSERT_EQ(server.AllocateServerViewID(), NetworkViewID::Allocated(uint32_t(i)));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(server.AllocateServerViewID().IsZero());
    EXPECT_EQ(server.AllocateBatch(5), ViewIDBatchAllocator::kMaxBatchesPerPlayer) << "other players still get batches";
}

// A view's state and flag bytes across the inline limit: growing keeps the
// bytes and fills the new ones, shrinking keeps the front, either way.
TEST(NetworkInlineBytes, KeepsItsBytesAcrossTheInlineLimit)
{
    const size_t limit = NetworkInlineBytes::kInline;
    const struct
    {
        size_t from, to;
    } cases[] = {{3, 7},
                 {7, 3},
                 {limit, limit + 1},
                 {5, 3 * limit},
                 {3 * limit, 6},
                 {2 * limit, 3 * limit},
                 {2 * limit, limit + 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        std::vector<uint8_t> start(c.from);
        for (size_t i = 0; i < c.from; ++i)
            start[i] = static_cast<uint8_t>(i * 7 + 1);
        NetworkInlineBytes bytes;
        bytes.resize(2, 0xEE);
        bytes.assign(start.data(), start.size());
        ASSERT_EQ(bytes.size(), c.from);
        EXPECT_EQ(std::memcmp(bytes.data(), start.data(), c.from), 0);
        bytes.resize(c.to, 0xAB);
        ASSERT_EQ(bytes.size(), c.to);
        for (size_t i = 0; i < c.to; ++i)
            EXPECT_EQ(bytes[i], i < c.from ? start[i] : 0xAB) << "byte " << i;
        bytes.clear();
        EXPECT_TRUE(bytes.empty());
        bytes.resize(4, 1);
        EXPECT_EQ(bytes[3], 1);
    }
}
