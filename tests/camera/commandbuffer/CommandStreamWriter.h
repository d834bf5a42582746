/*
 * Builds the byte streams that the command buffer tests decode or execute. StreamWriter appends to
 * a vector the caller owns, padding before each record so that it starts where the decoder looks
 * for it. The free functions return targets and records with their codes and unused fields filled
 * in, ready to pass to Put. Nothing is validated on the way, which lets tests write unknown codes,
 * false counts and missing data on purpose.
 */
#pragma once
// Appends commands to a buffer's stream in the layout the decoder reads.
#include "Runtime/camera/commandbuffer/CommandStream.h"

#include <cstring>
#include <vector>

namespace commandbuffer_test
{
// Holds only a reference, so the vector must outlive the writer, and several writers on one vector
// simply continue it. Each call returns the writer, which allows chains even on a temporary.
class StreamWriter
{
public:
    explicit StreamWriter(std::vector<uint8_t>& stream) : m_Stream(stream) {}

    // Copies the object's bytes as they lie in memory, so T has to be a plain struct that begins
    // with its command code, or a bare code.
    template <class T> StreamWriter& Put(const T& record)
    {
        Align(4);
        Bytes(&record, sizeof(record));
        return *this;
    }
    // The code and the payload align separately. At the start of a stream the code fills bytes 0
    // to 3, bytes 4 to 7 are zero padding and the payload starts at 8.
    StreamWriter& PluginEvent(uint64_t callbackIndex, int32_t eventID)
    {
        Align(4);
        const int32_t code = kCmdIssuePluginEvent;
        Bytes(&code, 4);
        Align(8);
        const CmdPluginEventPayload payload{callbackIndex, eventID, 0};
        Bytes(&payload, sizeof(payload));
        return *this;
    }
    // Goes straight after the record whose property and value counts describe it; the two are not
    // compared here.
    StreamWriter& Properties(const std::vector<ShaderPropertyBlock::Descriptor>& descriptors,
                             const std::vector<uint32_t>& values)
    {
        Align(4);
        // sizeof does not evaluate its operand, so descriptors[0] is fine for an empty list, which
        // then adds no bytes.
        Bytes(descriptors.data(), descriptors.size() * sizeof(descriptors[0]));
        Bytes(values.data(), values.size() * 4);
        return *this;
    }
    StreamWriter& Code(int32_t code) { return Put(code); }
    StreamWriter& Bytes(const void* data, size_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        m_Stream.insert(m_Stream.end(), p, p + size);
        return *this;
    }

private:
    // Aligns the offset within the stream, not a memory address: 28 becomes 32 for a = 8. Padding
    // comes before a record, so a finished stream has no tail of zeros.
    void Align(size_t a)
    {
        while (m_Stream.size() % a != 0)
            m_Stream.push_back(0);
    }
    std::vector<uint8_t>& m_Stream;
};

inline CmdTarget TextureRef(int32_t id)
{
    return CmdTarget{id, 0, kCmdNoTemporary};
}
inline CmdTarget Temporary(int32_t name)
{
    return CmdTarget{0, 0, name};
}
inline CmdTarget Builtin(int32_t type)
{
    return CmdTarget{0, type, kCmdNoTemporary};
}
inline CmdSetGlobalFloat SetFloat(int32_t name, float value)
{
    return CmdSetGlobalFloat{kCmdSetGlobalFloat, name, value};
}
inline CmdGetTemporaryRT GetTemporary(int32_t name, int width = 16, int height = 16)
{
    return CmdGetTemporaryRT{kCmdGetTemporaryRT, name, width, height, 0, 0, 1, 1, 1};
}
inline CmdReleaseTemporaryRT ReleaseTemporary(int32_t name)
{
    return CmdReleaseTemporaryRT{kCmdReleaseTemporaryRT, name};
}
inline CmdBlit BlitCommand(CmdTarget source, CmdTarget destination, int32_t material = 0, int16_t pass = -1)
{
    return CmdBlit{kCmdBlit, source, destination, material, pass, 0};
}
// The matrix is the identity: indices 0, 5, 10 and 15 are the diagonal. With non-zero counts the
// caller must append the data through Properties.
inline CmdDrawProcedural DrawProcedural(int32_t material, int32_t pass, uint32_t properties = 0, uint32_t values = 0)
{
    CmdDrawProcedural c{};
    c.code = kCmdDrawProcedural;
    for (int i = 0; i < 16; ++i)
        c.matrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    c.material = material;
    c.pass = pass;
    c.topology = 0;
    c.vertexCount = 3;
    c.instanceCount = 1;
    c.propertyCount = properties;
    c.valueCount = values;
    return c;
}
} // namespace commandbuffer_test
