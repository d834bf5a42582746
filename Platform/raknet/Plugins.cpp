/*
 * Turns tables, cells and row requests into bit-stream messages and back, and sends requests to a
 * database or a NAT helper through the attached peer. Each reader takes the fields in exactly the
 * order its writer puts them, so the two must change together. The request readers start behind
 * the message ID, which the caller has to consume first. A reader that returns false may have
 * filled part of its output, so the result counts only on true. The senders return false without a
 * peer, and otherwise what Send returned.
 */
#include "Platform/raknet/Plugins.h"

#include <cstring>

namespace raknet
{
namespace
{
// Without a password only the flag bit is read, and the string keeps whatever it held before.
bool ReadPassword(BitStream& in, bool& has, std::string& password)
{
    return in.ReadBit(has) && (!has || in.ReadText(password, kMaxTablePassword));
}

void WritePassword(BitStream& out, const char* password)
{
    // Null and empty look the same on the wire: a single 0 bit.
    bool has = password != nullptr && *password != 0;
    out.WriteBit(has);
    if (has)
        out.WriteText(password, kMaxTablePassword);
}

// Plugin messages are rare: each leaves at once.
bool SendNow(RakPeerInterface& peer, const BitStream& out, PacketReliability reliability, const SystemAddress& to)
{
    bool sent = peer.Send(out, kHighPriority, reliability, 0, to, false);
    peer.FlushSends();
    return sent;
}

bool ValidType(uint8_t type)
{
    // One upper bound is enough only while kCellBinary is the highest type; a type numbered above
    // it would be refused by the readers.
    return type <= kCellBinary;
}
} // namespace

// Neither the type nor isEmpty is written here. The reader must learn the type from the table's
// column or from a byte sent ahead, and Serialize sends its own presence bit.
void WriteCellValue(BitStream& out, const Cell& cell)
{
    switch (cell.type)
    {
        case kCellNumeric:
            out.WriteDouble(cell.number);
            break;
        case kCellText:
            out.WriteText(cell.bytes, kMaxCellText);
            break;
        case kCellBinary:
        {
            // Longer data is cut to the limit, so that ReadCellValue does not refuse the count.
            size_t n = cell.bytes.size() < kMaxCellBinary ? cell.bytes.size() : kMaxCellBinary;
            out.WriteUInt32(static_cast<uint32_t>(n));
            out.WriteBytes(cell.bytes.data(), n);
            break;
        }
    }
}

bool ReadCellValue(BitStream& in, CellType type, Cell& cell)
{
    // Set before the value is read, so a failed read leaves the cell marked as filled.
    cell.type = type;
    cell.isEmpty = false;
    switch (type)
    {
        case kCellNumeric:
            return in.ReadDouble(cell.number);
        case kCellText:
            return in.ReadText(cell.bytes, kMaxCellText);
        case kCellBinary:
        {
            uint32_t n = 0;
            // The count is checked against the limit and the bits left before the resize, so a
            // false count allocates nothing.
            if (!in.ReadUInt32(n) || n > kMaxCellBinary || static_cast<size_t>(n) * 8 > in.GetBitsLeft())
                return false;
            cell.bytes.resize(n);
            return in.ReadBytes(cell.bytes.data(), n);
        }
    }
    return false;
}

void Table::Serialize(BitStream& out) const
{
    // The count has one byte, and Deserialize accepts at most kMaxColumns.
    out.WriteUInt8(static_cast<uint8_t>(columns.size()));
    for (const Column& c : columns)
    {
        out.WriteText(c.name, kMaxColumnName);
        out.WriteUInt8(c.type);
    }
    out.WriteUInt32(static_cast<uint32_t>(rows.size()));
    for (const Row& r : rows)
    {
        out.WriteUInt32(r.rowId);
        for (size_t i = 0; i < columns.size(); ++i)
        {
            const Cell* cell = i < r.cells.size() ? &r.cells[i] : nullptr;
            // A cell that is missing from a short row, empty, or of another type than its column
            // goes out as a lone 0 bit. Cells beyond the last column are not sent.
            bool present = cell != nullptr && !cell->isEmpty && cell->type == columns[i].type;
            // With three columns and only the second filled, a row is its ID, 0, 1, the value, 0.
            // The values therefore usually sit off a byte boundary.
            out.WriteBit(present);
            if (present)
                WriteCellValue(out, *cell);
        }
    }
}

bool Table::Deserialize(BitStream& in)
{
    // The old contents go first, so a failed read does not bring them back.
    columns.clear();
    rows.clear();
    uint8_t columnCount = 0;
    if (!in.ReadUInt8(columnCount) || columnCount > kMaxColumns)
        return false;
    columns.resize(columnCount);
    for (Column& c : columns)
    {
        uint8_t type = 0;
        if (!in.ReadText(c.name, kMaxColumnName) || !in.ReadUInt8(type) || !ValidType(type))
            return false;
        c.type = static_cast<CellType>(type);
    }
    // With two columns a row takes at least 34 bits, so a count of 1000 needs 34000 bits left.
    uint32_t rowCount = 0;
    // Every row takes at least its 32-bit ID and a bit per column: a count the
    // stream cannot hold is refused before anything is allocated for it.
    if (!in.ReadUInt32(rowCount) || rowCount > kMaxRows ||
        static_cast<size_t>(rowCount) * (32 + columns.size()) > in.GetBitsLeft())
        return false;
    rows.resize(rowCount);
    for (Row& r : rows)
    {
        if (!in.ReadUInt32(r.rowId))
            return false;
        r.cells.resize(columns.size());
        for (size_t i = 0; i < columns.size(); ++i)
        {
            bool present = false;
            if (!in.ReadBit(present))
                return false;
            // Absent cells get the column's type too, so every row has one typed cell per column.
            r.cells[i].type = columns[i].type;
            if (present && !ReadCellValue(in, columns[i].type, r.cells[i]))
                return false;
        }
    }
    return true;
}

bool ReadTableQuery(BitStream& in, TableQuery& out)
{
    uint8_t count = 0;
    if (!in.ReadBytes(out.version, 3) || !in.ReadText(out.table, kMaxTableName) ||
        !ReadPassword(in, out.hasPassword, out.password) || !in.ReadUInt8(count))
        return false;
    // The count comes from a single byte, which bounds this at 255 names; the row IDs below are
    // bounded the same way.
    out.columns.resize(count);
    for (std::string& c : out.columns)
    {
        if (!in.ReadText(c, kMaxQueryColumnName))
            return false;
    }
    uint8_t filters = 0;
    // No filter is decoded here, so a query announcing one is refused instead of having its filter
    // bytes taken for row IDs. QueryTable writes 0 in this place.
    if (!in.ReadUInt8(filters) || filters != 0 || !in.ReadUInt8(count))
        return false;
    out.rowIds.resize(count);
    for (uint32_t& id : out.rowIds)
    {
        if (!in.ReadUInt32(id))
            return false;
    }
    return true;
}

bool ReadRowUpdate(BitStream& in, RowUpdate& out)
{
    uint8_t count = 0;
    // The row ID is on the wire only when its flag bit is set; otherwise out.rowId keeps its
    // earlier value.
    if (!in.ReadBytes(out.version, 3) || !in.ReadText(out.table, kMaxTableName) ||
        !ReadPassword(in, out.hasPassword, out.password) || !in.ReadUInt8(out.mode) || !in.ReadBit(out.hasRowId) ||
        (out.hasRowId && !in.ReadUInt32(out.rowId)) || !in.ReadUInt8(count) || count > kMaxColumns)
        return false;
    out.cells.resize(count);
    for (RowUpdateCell& c : out.cells)
    {
        uint8_t type = 0;
        // Each cell names its own column and type, as no column list precedes it, and there is no
        // presence bit: a value always follows.
        if (!in.ReadText(c.columnName, kMaxColumnName) || !in.ReadUInt8(type) || !ValidType(type) ||
            !ReadCellValue(in, static_cast<CellType>(type), c.value))
            return false;
    }
    return true;
}

bool ReadRowRemoval(BitStream& in, RowRemoval& out)
{
    // A removal carries no version bytes, unlike the query and the update.
    return in.ReadText(out.table, kMaxTableName) && ReadPassword(in, out.hasPassword, out.password) &&
           in.ReadUInt32(out.rowId);
}

bool LightweightDatabaseClient::QueryTable(const uint8_t version[3], const std::string& table, const char* password,
                                           const std::vector<std::string>& columns, const std::vector<uint32_t>& rowIds,
                                           const SystemAddress& address)
{
    // Both counts are sent as one byte, where 256 would turn into 0 and the reader would lose its
    // place.
    if (m_Peer == nullptr || columns.size() > 255 || rowIds.size() > 255)
        return false;
    // The stream is a member reused by each request, so the last message has to be emptied out
    // first.
    m_Out.Reset();
    m_Out.WriteUInt8(kIdDatabaseQuery);
    m_Out.WriteBytes(version, 3);
    m_Out.WriteText(table, kMaxTableName);
    WritePassword(m_Out, password);
    m_Out.WriteUInt8(static_cast<uint8_t>(columns.size()));
    for (const std::string& c : columns)
        m_Out.WriteText(c, kMaxQueryColumnName);
    // The filter count, which ReadTableQuery requires to be zero.
    m_Out.WriteUInt8(0);
    m_Out.WriteUInt8(static_cast<uint8_t>(rowIds.size()));
    for (uint32_t id : rowIds)
        m_Out.WriteUInt32(id);
    return SendNow(*m_Peer, m_Out, kReliableOrdered, address);
}

bool LightweightDatabaseClient::UpdateRow(const uint8_t version[3], const std::string& table, const char* password,
                                          uint8_t mode, bool hasRowId, uint32_t rowId,
                                          const std::vector<RowUpdateCell>& cells, const SystemAddress& address)
{
    // The same limit ReadRowUpdate applies, so a message that passes here is not refused for its
    // cell count.
    if (m_Peer == nullptr || cells.size() > kMaxColumns)
        return false;
    m_Out.Reset();
    m_Out.WriteUInt8(kIdDatabaseUpdateRow);
    m_Out.WriteBytes(version, 3);
    m_Out.WriteText(table, kMaxTableName);
    WritePassword(m_Out, password);
    m_Out.WriteUInt8(mode);
    m_Out.WriteBit(hasRowId);
    if (hasRowId)
        m_Out.WriteUInt32(rowId);
    m_Out.WriteUInt8(static_cast<uint8_t>(cells.size()));
    for (const RowUpdateCell& c : cells)
    {
        m_Out.WriteText(c.columnName, kMaxColumnName);
        m_Out.WriteUInt8(c.value.type);
        // Written whatever isEmpty says, because the format has no way to mark a cell as absent.
        WriteCellValue(m_Out, c.value);
    }
    return SendNow(*m_Peer, m_Out, kReliableOrdered, address);
}

bool LightweightDatabaseClient::RemoveRow(const std::string& table, const char* password, uint32_t rowId,
                                          const SystemAddress& address)
{
    if (m_Peer == nullptr)
        return false;
    m_Out.Reset();
    m_Out.WriteUInt8(kIdDatabaseRemoveRow);
    m_Out.WriteText(table, kMaxTableName);
    WritePassword(m_Out, password);
    m_Out.WriteUInt32(rowId);
    // The result tells whether the request was sent, not whether the row was removed.
    return SendNow(*m_Peer, m_Out, kReliableOrdered, address);
}

bool NatPunchthroughClient::OpenNAT(const PeerGuid& target, const SystemAddress& facilitator)
{
    if (m_Peer == nullptr)
        return false;
    BitStream out;
    out.WriteUInt8(kIdNatRequest);
    // Names the wanted peer by its identifier, since its address is not known here. The address
    // arrives later in the introduction that OnReceive handles.
    out.WriteUInt64(target.g);
    return SendNow(*m_Peer, out, kReliableOrdered, facilitator);
}

// Returns true when the packet is used up and false when it should go on to the caller, either
// untouched or rewritten as a success message.
bool NatPunchthroughClient::OnReceive(Packet* packet)
{
    if (m_Peer == nullptr || packet->length == 0 || packet->data[0] != kIdNatIntroduction)
        return false;
    // 70: byte initiator, the other end's address, its identifier.
    BitStream in(packet->data + 1, packet->length - 1);
    uint8_t initiator = 0;
    uint32_t ip = 0;
    uint16_t port = 0;
    uint64_t guid = 0;
    // A full introduction has 16 bytes with its ID (1 + 1 + 4 + 2 + 8), so past this point data[1]
    // exists for the rewrite below.
    if (!in.ReadUInt8(initiator) || !in.ReadAddress(ip, port) || !in.ReadUInt64(guid))
        return true; // malformed: dropped
    SystemAddress other;
    other.binaryAddress = ip;
    other.port = port;
    m_Peer->Ping(other.ToString(false).c_str(), port);
    // The packet is rewritten in place. That cannot disturb the values read above, as the stream
    // worked on its own copy.
    packet->data[0] = kIdNatPunchthroughSucceeded;
    packet->data[1] = initiator != 0 ? 1 : 0;
    // length and bitSize describe the same two bytes and must change together.
    packet->length = 2;
    packet->bitSize = 16;
    // From here on the packet appears to come from the other end instead of the sender of the
    // introduction.
    packet->systemAddress = other;
    packet->guid.g = guid;
    return false;
}

bool NatTypeDetectionClient::DetectNATType(const SystemAddress& tester)
{
    if (m_Peer == nullptr)
        return false;
    BitStream out;
    out.WriteUInt8(kIdNatTypeRequest);
    // The message is three bytes: the ID and the port of the peer's internal address. A true
    // result only says that it was sent; the NAT type is not known yet.
    out.WriteUInt16(m_Peer->GetInternalID().port);
    return SendNow(*m_Peer, out, kReliable, tester);
}
} // namespace raknet
