#pragma once
// The transport's plugins and the formats they share with the outside
// services: the lightweight database client (table query 75, row update 76,
// row removal 77, table reply 78), the NAT punchthrough client and the NAT
// type detection client. The readers check every count and length against
// the limits below and the bits left; a refused read leaves the output in an
// unspecified but valid state.
#include "Platform/raknet/RakPeerInterface.h"

#include <cstdint>
#include <string>
#include <vector>

namespace raknet
{
enum CellType : uint8_t
{
    kCellNumeric = 0,
    kCellText = 1,
    kCellBinary = 2,
};

constexpr size_t kMaxTableName = 32;
constexpr size_t kMaxTablePassword = 32;
constexpr size_t kMaxColumnName = 64;
constexpr size_t kMaxQueryColumnName = 256;
constexpr size_t kMaxCellText = 4096;
constexpr size_t kMaxCellBinary = 4096;
constexpr size_t kMaxColumns = 64;
constexpr size_t kMaxRows = 4096;

struct Cell
{
    bool isEmpty = true;
    CellType type = kCellNumeric;
    double number = 0;
    std::string bytes; // text or binary data
};

// A named cell of a row update.
struct RowUpdateCell
{
    std::string columnName;
    Cell value;
};

struct Table
{
    struct Column
    {
        std::string name;
        CellType type = kCellNumeric;
    };
    struct Row
    {
        uint32_t rowId = 0;
        std::vector<Cell> cells; // one per column
    };
    std::vector<Column> columns;
    std::vector<Row> rows;

    void Serialize(BitStream& out) const;
    // Reads what Serialize wrote; false on anything out of bounds.
    bool Deserialize(BitStream& in);
};

struct TableQuery
{
    uint8_t version[3] = {0, 0, 0};
    std::string table;
    bool hasPassword = false;
    std::string password;
    std::vector<std::string> columns;
    std::vector<uint32_t> rowIds;
};

struct RowUpdate
{
    uint8_t version[3] = {0, 0, 0};
    std::string table;
    bool hasPassword = false;
    std::string password;
    uint8_t mode = 0;
    bool hasRowId = false;
    uint32_t rowId = 0;
    std::vector<RowUpdateCell> cells;
};

struct RowRemoval
{
    std::string table;
    bool hasPassword = false;
    std::string password;
    uint32_t rowId = 0;
};

// The readers start after the message's ID byte. Query filters are not
// supported: a query that carries any is refused.
bool ReadTableQuery(BitStream& in, TableQuery& out);
bool ReadRowUpdate(BitStream& in, RowUpdate& out);
bool ReadRowRemoval(BitStream& in, RowRemoval& out);
void WriteCellValue(BitStream& out, const Cell& cell);
bool ReadCellValue(BitStream& in, CellType type, Cell& cell);

class LightweightDatabaseClient : public PluginInterface
{
public:
    bool OnReceive(Packet*) override { return false; }
    // Each sends its message (high priority, reliable ordered, channel 0).
    bool QueryTable(const uint8_t version[3], const std::string& table, const char* password,
                    const std::vector<std::string>& columns, const std::vector<uint32_t>& rowIds,
                    const SystemAddress& address);
    bool UpdateRow(const uint8_t version[3], const std::string& table, const char* password, uint8_t mode,
                   bool hasRowId, uint32_t rowId, const std::vector<RowUpdateCell>& cells,
                   const SystemAddress& address);
    bool RemoveRow(const std::string& table, const char* password, uint32_t rowId, const SystemAddress& address);

private:
    BitStream m_Out;
};

// Asks a facilitator to introduce this peer to a target peer by its
// identifier. The facilitator's introduction (70) becomes a punchthrough
// success (74, byte 1 on the initiator, 0 on the target) whose sender is the
// other end's address, after an unconnected ping towards it that opens a NAT
// mapping where there is one.
class NatPunchthroughClient : public PluginInterface
{
public:
    bool OnReceive(Packet* packet) override;
    bool OpenNAT(const PeerGuid& target, const SystemAddress& facilitator);
};

// Asks a connection tester which kind of NAT is in the way; the answer
// arrives as 108 with a code 0-4.
class NatTypeDetectionClient : public PluginInterface
{
public:
    bool OnReceive(Packet*) override { return false; }
    bool DetectNATType(const SystemAddress& tester);
};
} // namespace raknet
