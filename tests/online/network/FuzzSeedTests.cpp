// Writes the seed corpus of the packet-reader fuzz target
// (fuzz/corpus/network_packet_read) from the engine's own writers; run by
// hand:
//   test_online_network --gtest_also_run_disabled_tests --gtest_filter=NetworkFuzzSeeds.*
#include "Platform/raknet/Plugins.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/BinaryWriteTransfer.h"
#include "Runtime/objects/serialize/CacheReader.h"
#include "Runtime/online/cloud/VeltoAnalyticsManager.h"
#include "Runtime/online/network/BitstreamPacker.h"
#include "Runtime/online/network/NetworkManager.h"
#include "Runtime/online/network/NetworkTypes.h"
#include "Runtime/online/network/NetworkView.h"
#include "tests/online/network/NetworkTestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>

namespace
{
using Bytes = std::vector<uint8_t>;

// Copies the written bytes out, so a caller can Reset the stream and write the next packet into it
// while this one stays as it was.
Bytes Of(const raknet::BitStream& s)
{
    return Bytes(s.GetData(), s.GetData() + s.GetNumberOfBytesUsed());
}

// Byte 0 the receiver, then each packet behind its length byte.
void Seed(const std::string& name, uint8_t role, const std::vector<Bytes>& packets)
{
    // The file is one flat run of bytes: role 0 with the single packet {200, 0, 0, 0, 9} becomes
    // 0, 5, 200, 0, 0, 0, 9.
    Bytes out = {role};
    for (const Bytes& p : packets)
    {
        // One byte states the size, so a packet has to be at most 255 bytes long for the reader to
        // find where the next one begins. Whoever adds a longer packet has to shorten it first, as
        // the host lists below do with their column names.
        out.push_back(static_cast<uint8_t>(p.size()));
        out.insert(out.end(), p.begin(), p.begin() + std::min<size_t>(p.size(), 255));
    }
    auto folder = std::filesystem::path(VELTO_SOURCE_DIR) / "fuzz" / "corpus" / "network_packet_read";
    std::filesystem::create_directories(folder);
    // The temporary stream is flushed and closed at the end of this statement. Opening it
    // truncates an existing file, so a second run replaces the seed instead of appending to it.
    // Binary mode keeps a byte of value 10 from being translated on Windows.
    std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), out.size());
}
// A state message for the fuzz target's scene view of the ID: a
// transform's (ID 1) or a body's (ID 2) values, delta compressed or not.
Bytes StateOf(uint8_t messageID, uint32_t sceneID, bool delta, std::vector<float> values)
{
    raknet::BitStream s;
    // The time goes in front of the message proper: one ID byte, eight bytes of time, and only
    // then the ID that says which kind of state follows.
    s.WriteUInt8(raknet::kIdTimestamp);
    s.WriteUInt64(1000);
    s.WriteUInt8(messageID);
    NetworkViewID{0, sceneID, 1}.Write(s);
    std::vector<uint8_t> state;
    // Passing a state buffer selects delta compression, a null one plain values. The buffer is
    // local and starts empty, so each message is packed on its own and not against the message
    // built before it.
    BitstreamPacker packer(s, delta ? &state : nullptr, nullptr, 0, false);
    // The values are taken by value, so the packer gets references to this function's copies and
    // the caller's lists stay usable for the next message.
    for (float& v : values)
        packer.Serialize(v);
    return Of(s);
}
} // namespace

TEST(NetworkFuzzSeeds, DISABLED_WriteSeeds)
{
    // One stream serves all packets below. Each block has to Reset it before writing, or its
    // packet would begin with the previous one.
    raknet::BitStream s;
    s.WriteUInt8(kNetRequestClientInit);
    s.WriteInt32(1);
    Bytes request = Of(s);

    s.Reset();
    s.WriteUInt8(kNetClientInit);
    for (int32_t v : {1, 0, 1, 50, 2, 0, 1})
        s.WriteInt32(v);
    Bytes init = Of(s);

    s.Reset();
    s.WriteUInt8(raknet::kIdTimestamp);
    s.WriteUInt64(1000);
    s.WriteUInt8(kNetStateUpdate);
    NetworkViewID::Allocated(3).Write(s);
    s.WriteFloat(1.0f);
    Bytes state = Of(s);

    raknet::BitStream params;
    // The call is a buffered one because a seed below lets a remove command follow it.
    params.WriteUInt8(kRPCAllBuffered);
    params.WriteInt32(0);
    NetworkViewID().Write(params);
    params.WriteInt32(5);
    s.Reset();
    raknet::WriteCallPacket(s, "Score", &params, nullptr);
    Bytes call = Of(s);

    s.Reset();
    // The parameters need their own Reset, or this call would carry those of "Score" in front of
    // its integer. It stops after that one integer, while the full form in the manager tests goes
    // on with the prefab's GUID, seven floats and the view IDs.
    params.Reset();
    params.WriteInt32(0);
    raknet::WriteCallPacket(s, "__RPCNetworkInstantiate", &params, nullptr);
    Bytes instantiate = Of(s);

    s.Reset();
    s.WriteUInt8(kNetRemoveBufferedCalls);
    s.WriteInt32(-1);
    NetworkViewID().Write(s);
    s.WriteUInt32(~0u);
    Bytes remove = Of(s);

    raknet::Table table;
    table.columns = {{"Row ID", raknet::kCellNumeric}, {"Game name", raknet::kCellText}};
    raknet::Table::Row row;
    row.rowId = 1;
    // Only the name cell gets a value. Cell 0 keeps the state that resize gave it, so the row
    // mixes an untouched cell with a filled one.
    row.cells.resize(2);
    row.cells[1].isEmpty = false;
    row.cells[1].type = raknet::kCellText;
    row.cells[1].bytes = "Arena";
    table.rows.push_back(row);
    s.Reset();
    s.WriteUInt8(raknet::kIdDatabaseQueryReply);
    table.Serialize(s);
    Bytes reply = Of(s);

    // Host lists as a master server answers them: its own four cells, the
    // eight registration columns and the host's identifier; one host each
    // (short column names, which the reader does not look at, keep each
    // within a seed packet's length byte).
    raknet::Table hosts;
    // Names and types are parallel arrays: entry i of both describes column i, and the rows take
    // their cell types from the same list. A new column needs an entry in both and a change to
    // each 13 below.
    const char* names[] = {"a", "b", "c", "d", "N", "G", "C", "L", "P", "I", "p", "c", "g"};
    const raknet::CellType types[] = {
        raknet::kCellNumeric, raknet::kCellNumeric, raknet::kCellNumeric, raknet::kCellNumeric, raknet::kCellNumeric,
        raknet::kCellText,    raknet::kCellNumeric, raknet::kCellNumeric, raknet::kCellNumeric, raknet::kCellBinary,
        raknet::kCellNumeric, raknet::kCellText,    raknet::kCellText};
    for (size_t i = 0; i < 13; ++i)
        hosts.columns.push_back({names[i], types[i]});
    auto host = [&](uint32_t id, const std::string& ip, double port, const std::string& comment)
    {
        raknet::Table::Row r;
        r.rowId = id;
        r.cells.resize(13);
        for (size_t i = 0; i < 13; ++i)
        {
            r.cells[i].isEmpty = false;
            r.cells[i].type = types[i];
        }
        // Cells 0 to 3 and 8 get a type but keep their default value. The lowest bit of the ID
        // sets cell 4, so host 1 writes 1 there and host 2 writes 0, and the two lists cover both
        // values.
        r.cells[4].number = id & 1;
        r.cells[5].bytes = "Arena";
        r.cells[6].number = 2;
        r.cells[7].number = 8;
        r.cells[9].bytes = ip;
        r.cells[10].number = port;
        r.cells[11].bytes = comment;
        r.cells[12].bytes = std::to_string(id);
        return r;
    };
    auto hostList = [&](const raknet::Table::Row& row)
    {
        // Assigning the rows, not appending, keeps each packet at one host, while the columns are
        // shared by both lists.
        hosts.rows = {row};
        s.Reset();
        s.WriteUInt8(raknet::kIdDatabaseQueryReply);
        hosts.Serialize(s);
        EXPECT_LE(s.GetNumberOfBytesUsed(), 255u) << "a seed's packet has a length byte";
        return Of(s);
    };
    Bytes twoAddresses =
        hostList(host(1, std::string("10.0.0.1\0\0\0\0\0\0\0\0127.0.0.1\0\0\0\0\0\0\0", 32), 25000, "hi"));
    // The length is passed because a plain C string would end at the first zero byte: 8 characters
    // and 8 zeros fill one 16-byte address slot. The empty comment makes this host differ from the
    // first in its text as well.
    Bytes oneAddress = hostList(host(2, std::string("10.0.0.2\0\0\0\0\0\0\0\0", 16), 25001, ""));

    s.Reset();
    s.WriteUInt8(201);
    s.WriteAddress(0x0100007F, 23466);
    s.WriteAddress(0x0100007F, 50005);
    Bytes redirect = Of(s);

    const std::vector<float> moved = {1, 2, 3, 0, 0, 0, 1, 2, 2, 2};
    const std::vector<float> body = {1, 2, 3, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1};
    // Only the body's update carries the NaN. The initial state before it in the same seed is
    // finite, so the bad number comes as a change to an ordinary state.
    std::vector<float> nan = body;
    nan[8] = std::numeric_limits<float>::quiet_NaN();
    // Byte 0 of 1: the transform's view delta compressed, the body's not;
    // of 3 the other way round.
    for (int swapped = 0; swapped < 2; ++swapped)
    {
        // Order matters in this list: the client's initialisation comes first, and each view's
        // initial state precedes its update, since a client ignores a delta update for a view that
        // never had an initial state.
        Seed(swapped ? "client-view-states-swapped" : "client-view-states", swapped ? 3 : 1,
             {init, StateOf(kNetInitialState, 1, !swapped, moved), StateOf(kNetStateUpdate, 1, !swapped, moved),
              StateOf(kNetInitialState, 2, swapped, body), StateOf(kNetStateUpdate, 2, swapped, nan)});
    }
    Seed("server-join-call-remove", 0, {request, call, instantiate, remove, state});
    Seed("client-init-state", 1, {init, state, call});
    // The hand-written packets have a 32-bit number after their ID, highest byte first: 0, 0, 0, 9
    // is 9, and 0, 0, 0, 2 is the length of the text "hi" behind it.
    Seed("master-replies", 1, {reply, redirect, Bytes{200, 0, 0, 0, 9}, Bytes{202, 0, 0, 0, 2, 'h', 'i'}});
    Seed("master-host-list", 1, {twoAddresses, Bytes{200, 0, 0, 0, 9}, oneAddress});
    // The join request comes first, so both endings follow a client's attempt to join.
    Seed("disconnects", 0, {request, Bytes{raknet::kIdDisconnected}, Bytes{raknet::kIdConnectionLost}});
}

// Writes the seeds of the stored-form target (fuzz/corpus/network_stored_forms):
// each object's native stored form behind its byte 0; run by hand as above.
TEST(NetworkFuzzSeeds, DISABLED_WriteStoredFormSeeds)
{
    objects_test::EnsureObjectModel();
    auto save = [](const char* name, uint8_t pick, Object& object)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        {
            // The inner scope completes the transfer and destroys it and its sink before the bytes
            // are read for the file.
            MemoryCacheWriter sink(bytes);
            BinaryWriteTransfer transfer(0, &sink);
            object.TransferBinaryWrite(transfer);
            transfer.CompleteWriting();
        }
        auto folder = std::filesystem::path(VELTO_SOURCE_DIR) / "fuzz" / "corpus" / "network_stored_forms";
        std::filesystem::create_directories(folder);
        std::ofstream out(folder / name, std::ios::binary);
        out.put(static_cast<char>(pick));
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    NetworkManager* manager = NewObject<NetworkManager>();
    manager->Reset();
    manager->SetSendRate(30);
    Velto::GameObject& prefab = objects_test::NewGameObject("prefab", false);
    // The two GUIDs differ in words 0 and 3 but name the same prefab, so the stored form holds two
    // entries that refer to one object.
    NetworkGUID a, b;
    a.data[0] = 1;
    b.data[3] = 7;
    manager->AddNetworkPrefab(a, &prefab);
    manager->AddNetworkPrefab(b, &prefab);
    save("manager-two-prefabs", 0, *manager);
    Velto::GameObject& go = objects_test::NewGameObject("view", true);
    NetworkView& view = network_test::AddView(go, *manager);
    view.SetStateSynchronization(1);
    // The view observes the transform of its own object, so its stored form has a set reference
    // and not an empty one.
    view.SetObserved(&go.GetTransform());
    view.SetViewID(NetworkViewID::Scene(12, 3));
    save("view-observing-its-transform", 3, view);
    VeltoAnalyticsManager* settings = NewObject<VeltoAnalyticsManager>();
    settings->m_Enabled = true;
    settings->m_TestMode = true;
    settings->m_TestEventUrl = "http://127.0.0.1:1/collect";
    settings->m_TestConfigUrl = "http://127.0.0.1:1/config";
    save("analytics-settings-test-mode", 6, *settings);
    // The view has no destroy call of its own, as it goes with the object it was added to. That
    // object and the prefab go before the manager that was told of them.
    objects_test::DestroyNow(&go);
    objects_test::DestroyNow(&prefab);
    DestroySingleObject(settings);
    DestroySingleObject(manager);
}
