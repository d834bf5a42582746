/*
 * Checks the database plugin's tables and messages from both ends. A Table is written to a
 * BitStream and read back, whole and cut short; hand-written streams with impossible counts, types
 * or lengths must be refused; and requests sent by a real client plugin over loopback are decoded
 * with the service's reader functions. Text, Number and SampleTable build the cells and rows these
 * checks share.
 */
#include "Platform/raknet/Plugins.h"
#include "tests/Platform/raknet/RakNetTestSupport.h"

#include <gtest/gtest.h>

using namespace raknet;
using namespace raknet_test;

namespace
{
// A new Cell starts out empty, so isEmpty must be cleared along with setting the type; otherwise
// the bytes would not count as a value.
Cell Text(const char* s)
{
    Cell c;
    c.isEmpty = false;
    c.type = kCellText;
    c.bytes = s;
    return c;
}

Cell Number(double v)
{
    Cell c;
    c.isEmpty = false;
    c.type = kCellNumeric;
    c.number = v;
    return c;
}

// Covers the three cell types and an empty cell. A row's cells stand in the order of the columns.
Table SampleTable()
{
    Table t;
    t.columns = {{"Game name", kCellText}, {"Port", kCellNumeric}, {"IP address", kCellBinary}};
    Table::Row row;
    row.rowId = 9;
    Cell ip;
    ip.isEmpty = false;
    ip.type = kCellBinary;
    // The length is given because the value contains zeros: nine characters and seven zero bytes
    // make 16, while a string built from the literal alone would stop after nine.
    ip.bytes = std::string("127.0.0.1\0\0\0\0\0\0\0", 16);
    row.cells = {Text("Arena"), Number(7777), ip};
    t.rows.push_back(row);
    // push_back stored a copy, so the same row object can be changed and added again.
    row.rowId = 10;
    row.cells = {Text("Other"), Cell(), ip}; // an empty cell
    t.rows.push_back(row);
    return t;
}
} // namespace

TEST(LightweightDatabase, TableRoundTripsAndEveryCutIsRefused)
{
    BitStream out;
    SampleTable().Serialize(out);
    BitStream in(out.GetData(), out.GetNumberOfBytesUsed());
    Table back;
    ASSERT_TRUE(back.Deserialize(in));
    ASSERT_EQ(back.rows.size(), 2u);
    EXPECT_EQ(back.rows[0].cells[0].bytes, "Arena");
    EXPECT_EQ(back.rows[0].cells[1].number, 7777);
    EXPECT_EQ(back.rows[0].cells[2].bytes.size(), 16u);
    EXPECT_TRUE(back.rows[1].cells[1].isEmpty);
    // The last byte holds padding bits only when the bit count is not whole.
    size_t whole = out.GetNumberOfBitsUsed() / 8;
    // Each cut drops at least one whole byte of data. With 83 bits, for example, whole is 10 and
    // the cuts are 0 to 9 bytes long; a cut of 10 would lose just the last 3 bits.
    for (size_t n = 0; n < whole; ++n)
    {
        BitStream cut(out.GetData(), n);
        EXPECT_FALSE(back.Deserialize(cut)) << n;
    }
}

// Counts that the stream cannot hold are refused before anything is
// allocated for them.
TEST(LightweightDatabase, RefusesCountsAndLengthsBeyondTheLimits)
{
    // Each function writes a stream by hand up to the value that must be refused. None captures
    // anything, so they convert to plain function pointers.
    struct Case
    {
        const char* what;
        void (*write)(BitStream&);
    } cases[] = {
        {"too many columns", [](BitStream& s) { s.WriteUInt8(kMaxColumns + 1); }},
        {"unknown column type", [](BitStream& s) { s.WriteUInt8(1), s.WriteText("c", 64), s.WriteUInt8(9); }},
        {"row count beyond the data", [](BitStream& s) { s.WriteUInt8(0), s.WriteUInt32(1000); }},
        {"row count beyond the limit", [](BitStream& s) { s.WriteUInt8(0), s.WriteUInt32(0xFFFFFFFF); }},
        {"binary cell longer than the limit",
         [](BitStream& s)
         {
             s.WriteUInt8(1), s.WriteText("c", 64), s.WriteUInt8(kCellBinary), s.WriteUInt32(1), s.WriteUInt32(0);
             s.Write1(), s.WriteUInt32(kMaxCellBinary + 1);
         }},
    };
    for (const Case& c : cases)
    {
        BitStream s;
        c.write(s);
        Table t;
        EXPECT_FALSE(t.Deserialize(s)) << c.what;
    }
}

// What the client writes, the service's readers read back.
TEST(LightweightDatabase, ClientMessagesReadBackOnTheServiceSide)
{
    // The service peer has no plugin attached, so database requests reach the test as ordinary
    // packets.
    PeerPtr service = StartPeer(2), client = StartPeer(1);
    LightweightDatabaseClient db;
    client->AttachPlugin(&db);
    ASSERT_TRUE(client->Connect("127.0.0.1", PortOf(*service), "", 0));
    SystemAddress serviceAddress;
    ASSERT_TRUE(WaitForPacket(*client, kIdConnectionAccepted, &serviceAddress));
    const uint8_t version[3] = {2, 0, 0};
    std::vector<RowUpdateCell> cells = {{"Game name", Text("Arena")}, {"Port", Number(25000)}};
    ASSERT_TRUE(db.UpdateRow(version, "MyGame", nullptr, 1, false, 0, cells, serviceAddress));
    ASSERT_TRUE(db.QueryTable(version, "MyGame", nullptr, {}, {}, serviceAddress));
    ASSERT_TRUE(db.RemoveRow("MyGame", "pw", 4, serviceAddress));

    std::vector<uint8_t> data;
    // The waits follow the order of the sends. WaitForPacket gives back packets with other IDs, so
    // waiting for the query first would throw the row update away.
    ASSERT_TRUE(WaitForPacket(*service, kIdDatabaseUpdateRow, nullptr, &data));
    // The readers expect the stream to begin behind the message ID, hence the skipped byte.
    BitStream u(data.data() + 1, data.size() - 1);
    RowUpdate update;
    ASSERT_TRUE(ReadRowUpdate(u, update));
    EXPECT_EQ(update.version[0], 2);
    EXPECT_EQ(update.table, "MyGame");
    EXPECT_EQ(update.mode, 1);
    EXPECT_FALSE(update.hasRowId);
    ASSERT_EQ(update.cells.size(), 2u);
    EXPECT_EQ(update.cells[1].value.number, 25000);

    ASSERT_TRUE(WaitForPacket(*service, kIdDatabaseQuery, nullptr, &data));
    BitStream q(data.data() + 1, data.size() - 1);
    TableQuery query;
    ASSERT_TRUE(ReadTableQuery(q, query));
    EXPECT_EQ(query.table, "MyGame");

    ASSERT_TRUE(WaitForPacket(*service, kIdDatabaseRemoveRow, nullptr, &data));
    BitStream r(data.data() + 1, data.size() - 1);
    RowRemoval removal;
    ASSERT_TRUE(ReadRowRemoval(r, removal));
    EXPECT_TRUE(removal.hasPassword);
    EXPECT_EQ(removal.password, "pw");
    EXPECT_EQ(removal.rowId, 4u);
    // db is declared after client and so destroyed before it; detaching first keeps the client
    // from holding a pointer to a dead plugin.
    client->DetachPlugin(&db);
}
