/*
 * Decodes a byte stream of rendering commands, one record per call, without trusting the lengths
 * it carries. Next aligns the read position, looks up the record size by code, copies the record
 * out and, for draws with inline properties, checks the descriptors and values behind it. The
 * position moves only when all of that succeeds. ReadPropertyBlockData then copies the checked
 * data into the caller's arrays.
 */
#include "Runtime/camera/commandbuffer/CommandStream.h"

#include "core/log/Assert.h"

#include <cstring>

namespace
{
// Indexed by command code, so the order must follow CommandBufferCommand. The plug-in event lists
// only its code, because the gap before its payload depends on where the record starts.
const size_t kRecordSizes[kCmdCount] = {
    sizeof(CmdDrawRenderer),        sizeof(CmdDrawMesh),        sizeof(CmdDrawProcedural),
    sizeof(CmdDrawProceduralIndirect), sizeof(CmdSetRenderTarget), sizeof(CmdSetRenderTargets),
    sizeof(CmdBlit),                sizeof(CmdClear),           sizeof(CmdGetTemporaryRT),
    sizeof(CmdReleaseTemporaryRT),  sizeof(CmdSetGlobalFloat),  sizeof(CmdSetGlobalVector),
    sizeof(CmdSetGlobalMatrix),     sizeof(CmdSetGlobalTexture), sizeof(int32_t),
};

// Works for powers of two only: AlignUp(13, 4) is 16 & ~3 = 16, and 16 stays 16.
size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

// Every descriptor's values lie inside the value array.
bool DescriptorsFit(const uint8_t* descriptors, uint32_t count, uint32_t valueCount)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        ShaderPropertyBlock::Descriptor d;
        std::memcpy(&d, descriptors + size_t(i) * sizeof(d), sizeof(d));
        if (d.rows < 1 || d.rows > 4 || d.columns < 1 || d.columns > 4 || d.arraySize < 1 || d.offset < 0)
            return false;
        // Offsets and sizes count 32-bit words. A 1x4 value at offset 4 ends at word 8, so it
        // needs a valueCount of at least 8. The 64-bit product keeps a huge arraySize from
        // wrapping round to a small number.
        const uint64_t words = uint64_t(d.rows) * d.columns * uint64_t(d.arraySize);
        if (uint64_t(d.offset) + words > valueCount)
            return false;
    }
    return true;
}
} // namespace

size_t GetCommandRecordSize(int32_t code)
{
    return code >= 0 && code < kCmdCount ? kRecordSizes[code] : 0;
}

CommandDecodeStatus CommandStreamReader::Next(DecodedCommand& out)
{
    VELTO_ASSERT(m_Data != nullptr || m_Size == 0);
    const size_t offset = AlignUp(m_Offset, 4);
    m_FailedCode = kCmdCount;
    if (offset >= m_Size)
        return kDecodeEnd;
    // One to three bytes left over cannot hold a code, so they count as truncation and not as the
    // end.
    if (m_Size - offset < sizeof(int32_t))
        return kDecodeTruncated;
    int32_t code;
    std::memcpy(&code, m_Data + offset, sizeof(code));
    m_FailedCode = code;
    const size_t recordSize = GetCommandRecordSize(code);
    if (recordSize == 0)
        return kDecodeUnknownCode;
    const size_t remaining = m_Size - offset;

    // From here on a failing call may leave out partly filled; use it only after kDecodeOK.
    out = DecodedCommand();
    out.code = code;
    out.offset = offset;
    size_t end;
    if (code == kCmdIssuePluginEvent)
    {
        // The alignment counts from the start of the stream: a code at offset 4 has its payload at
        // 8, one at offset 8 has it at 16 after a gap of four bytes.
        const size_t payload = AlignUp(offset + sizeof(int32_t), 8);
        if (payload > m_Size || m_Size - payload < sizeof(CmdPluginEventPayload))
            return kDecodeTruncated;
        out.codeOnly = code;
        std::memcpy(&out.pluginEvent, m_Data + payload, sizeof(CmdPluginEventPayload));
        end = payload + sizeof(CmdPluginEventPayload);
    }
    else
    {
        if (remaining < recordSize)
            return kDecodeTruncated;
        // Every record begins with its code and all union members share one address, so a single
        // copy fills the member that belongs to the code.
        std::memcpy(&out.codeOnly, m_Data + offset, recordSize);
        end = offset + recordSize;
        uint32_t properties = 0, values = 0;
        if (code == kCmdDrawMesh)
        {
            properties = out.drawMesh.propertyCount;
            values = out.drawMesh.valueCount;
        }
        else if (code == kCmdDrawProcedural)
        {
            properties = out.drawProcedural.propertyCount;
            values = out.drawProcedural.valueCount;
        }
        else if (code == kCmdDrawProceduralIndirect)
        {
            properties = out.drawProceduralIndirect.propertyCount;
            values = out.drawProceduralIndirect.valueCount;
        }
        // If either count is zero, no data is taken to follow and the next command comes right
        // after the record.
        if (properties != 0 && values != 0)
        {
            const size_t dataStart = AlignUp(end, 4);
            // 64-bit sums of 32-bit counts cannot overflow.
            const uint64_t dataBytes = uint64_t(properties) * sizeof(ShaderPropertyBlock::Descriptor) +
                                       uint64_t(values) * sizeof(uint32_t);
            // One 4x4 matrix needs 16 descriptor bytes and 64 value bytes, so 80 must remain after
            // dataStart.
            if (dataStart > m_Size || dataBytes > uint64_t(m_Size - dataStart))
                return kDecodeTruncated;
            if (!DescriptorsFit(m_Data + dataStart, properties, values))
                return kDecodeBadProperties;
            out.propertyData = m_Data + dataStart;
            out.propertyCount = properties;
            out.valueCount = values;
            end = dataStart + size_t(dataBytes);
        }
    }
    // Every length above was checked against the bytes that are there.
    VELTO_ASSERT(end > offset && end <= m_Size);
    out.size = end - offset;
    m_Offset = end;
    m_Previous = code;
    return kDecodeOK;
}

void ReadPropertyBlockData(const DecodedCommand& command, ShaderPropertyBlock::Descriptor* descriptors,
                           uint32_t* values)
{
    // Without property data the arrays are left untouched and may be null.
    if (command.propertyData == nullptr)
        return;
    VELTO_ASSERT(descriptors != nullptr && values != nullptr);
    const size_t descriptorBytes = size_t(command.propertyCount) * sizeof(ShaderPropertyBlock::Descriptor);
    std::memcpy(descriptors, command.propertyData, descriptorBytes);
    std::memcpy(values, command.propertyData + descriptorBytes, size_t(command.valueCount) * sizeof(uint32_t));
}
