// The decoder of the command stream: every length it reads is checked
// against the bytes that are there.
#include "tests/camera/commandbuffer/CommandStreamWriter.h"

#include <gtest/gtest.h>

using namespace commandbuffer_test;

namespace
{
// Decodes until the first status other than kDecodeOK and returns every status, the last one
// included. The result is therefore never empty, and its back() tells why decoding stopped. The
// optional codes list receives only commands that decoded.
std::vector<CommandDecodeStatus> DecodeAll(const std::vector<uint8_t>& s, std::vector<int>* codes = nullptr)
{
    CommandStreamReader reader(s.data(), s.size());
    std::vector<CommandDecodeStatus> out;
    DecodedCommand c;
    for (;;)
    {
        const CommandDecodeStatus status = reader.Next(c);
        out.push_back(status);
        if (status != kDecodeOK)
            return out;
        if (codes != nullptr)
            codes->push_back(c.code);
    }
}
} // namespace

TEST(CommandStream, EveryCommandDecodesToItsRecordAndTheNextFollows)
{
    std::vector<uint8_t> s;
    StreamWriter w(s);
    w.Put(CmdDrawRenderer{kCmdDrawRenderer, 5, 6, 1, -1});
    w.Put(SetFloat(3, 2.5f));
    w.PluginEvent(7, 42); // code at 28, payload aligned to 32
    w.Put(ReleaseTemporary(9));
    // The terms are the renderer draw, the float, the plug-in code, its payload and the release,
    // 56 bytes in all. No padding shows up, because the plug-in code ends at 28 + 4 = 32, already
    // a multiple of 8.
    ASSERT_EQ(s.size(), 16u + 12u + 4u + 16u + 8u);

    CommandStreamReader reader(s.data(), s.size());
    DecodedCommand c;
    ASSERT_EQ(reader.Next(c), kDecodeOK);
    EXPECT_EQ(c.drawRenderer.material, 6);
    EXPECT_EQ(c.drawRenderer.pass, -1);
    EXPECT_EQ(c.size, 16u);
    // After a successful Next the previous code is that of the command just returned, not of the
    // one before it.
    EXPECT_EQ(reader.GetPreviousCode(), kCmdDrawRenderer);
    ASSERT_EQ(reader.Next(c), kDecodeOK);
    EXPECT_FLOAT_EQ(c.setFloat.value, 2.5f);
    ASSERT_EQ(reader.Next(c), kDecodeOK);
    EXPECT_EQ(c.code, kCmdIssuePluginEvent);
    EXPECT_EQ(c.pluginEvent.callbackIndex, 7u);
    EXPECT_EQ(c.pluginEvent.eventID, 42);
    ASSERT_EQ(reader.Next(c), kDecodeOK);
    EXPECT_EQ(c.releaseTemporary.name, 9);
    EXPECT_EQ(reader.Next(c), kDecodeEnd);
}

TEST(CommandStream, RecordSizesAreTheStreamLayout)
{
    // Indexed by command code, so reordering the codes breaks this table as surely as resizing a
    // record. For example, code 10 sets a global float and takes 12 bytes: code, name and value.
    // Codes just outside the table, -1 and 15, have size 0.
    const size_t expected[kCmdCount] = {16, 88, 96, 96, 24, 124, 36, 32, 36, 8, 12, 24, 72, 20, 4};
    for (int code = 0; code < kCmdCount; ++code)
        EXPECT_EQ(GetCommandRecordSize(code), expected[code]) << code;
    EXPECT_EQ(GetCommandRecordSize(-1), 0u);
    EXPECT_EQ(GetCommandRecordSize(15), 0u);
}

TEST(CommandStream, PropertyDataIsCheckedBeforeItIsRead)
{
    using D = ShaderPropertyBlock::Descriptor;
    // One row of four columns, a single element, starting at value word 0: it needs exactly the
    // four words that the first case supplies.
    const D vector4{11, 1, 4, 0, 1, 0};
    struct Case
    {
        const char* what;
        uint32_t properties, values;
        std::vector<D> descriptors;
        // Kept apart from values so that a record can announce more than the stream holds, as in
        // the case with 4 announced and 3 written.
        size_t valueWords; // actually written
        CommandDecodeStatus expected;
    };
    // Two kinds of failure are kept apart. Counts that need more bytes than remain are truncation;
    // descriptors that point outside the values are bad properties. Offset 1 with four words would
    // need words 1 to 4 where only 0 to 3 exist. The huge array asks for 4 * 4 * 0x7fffffff words,
    // which wraps to -16 in signed 32-bit arithmetic and would then pass a plain upper limit.
    const Case cases[] = {
        {"one vector", 1, 4, {vector4}, 4, kDecodeOK},
        {"a zero count means no data", 0, 4, {}, 0, kDecodeOK},
        {"values missing", 1, 4, {vector4}, 3, kDecodeTruncated},
        {"huge property count", 0x7fffffffu, 4, {vector4}, 4, kDecodeTruncated},
        {"huge counts together", 0xffffffffu, 0xffffffffu, {vector4}, 4, kDecodeTruncated},
        {"descriptor reads past the values", 1, 4, {D{11, 1, 4, 0, 1, 1}}, 4, kDecodeBadProperties},
        {"descriptor with a huge array", 1, 4, {D{11, 4, 4, 0, 0x7fffffff, 0}}, 4, kDecodeBadProperties},
        {"negative offset", 1, 4, {D{11, 1, 1, 0, 1, -1}}, 4, kDecodeBadProperties},
        {"no rows", 1, 4, {D{11, 0, 4, 0, 1, 0}}, 4, kDecodeBadProperties},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> s;
        StreamWriter w(s);
        w.Put(DrawProcedural(1, -1, c.properties, c.values));
        w.Properties(c.descriptors, std::vector<uint32_t>(c.valueWords, 0x3f800000u));
        CommandStreamReader reader(s.data(), s.size());
        DecodedCommand d;
        EXPECT_EQ(reader.Next(d), c.expected) << c.what;
        if (c.expected == kDecodeOK)
        {
            // The decoded size takes in the property data as well as the record, otherwise the
            // next read would start among the descriptors.
            EXPECT_EQ(d.size, s.size()) << c.what;
            EXPECT_EQ(reader.Next(d), kDecodeEnd) << c.what;
        }
        else
            EXPECT_EQ(reader.GetOffset(), 0u) << c.what << ": the reader stays put";
    }
}

TEST(CommandStream, UnknownAndTruncatedCommandsStopWithTheirCode)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> stream;
        CommandDecodeStatus last;
    };
    std::vector<uint8_t> full;
    StreamWriter(full).Put(SetFloat(1, 1.0f)).Put(GetTemporary(2));
    // The whole stream is 12 + 36 = 48 bytes, so this leaves the second command 35 of its 36.
    std::vector<uint8_t> truncated(full.begin(), full.end() - 1);
    std::vector<uint8_t> unknown;
    // A valid command follows the unknown code, so a reader that skipped ahead would end with a
    // different status.
    StreamWriter(unknown).Put(SetFloat(1, 1.0f)).Code(99).Put(SetFloat(1, 2.0f));
    std::vector<uint8_t> negative;
    StreamWriter(negative).Code(-3);
    // A 49th byte is too short even for a four-byte code, and must not pass for a normal end.
    std::vector<uint8_t> stray = full;
    stray.push_back(0);
    std::vector<uint8_t> plugin;
    StreamWriter(plugin).PluginEvent(1, 2);
    // Code, padding and payload take 4 + 4 + 16 = 24 bytes. Cutting to 20 keeps the code readable
    // and leaves 12 bytes of the payload.
    plugin.resize(plugin.size() - 4);

    const Case cases[] = {
        {"truncated last command", truncated, kDecodeTruncated},
        {"unknown code", unknown, kDecodeUnknownCode},
        {"negative code", negative, kDecodeUnknownCode},
        {"a stray byte after the last command", stray, kDecodeTruncated},
        {"plug-in payload cut short", plugin, kDecodeTruncated},
    };
    for (const Case& c : cases)
    {
        std::vector<int> codes;
        EXPECT_EQ(DecodeAll(c.stream, &codes).back(), c.last) << c.what;
    }
    // Decodes the same stream again by hand, because DecodeAll does not hand out its reader and
    // the failed and previous codes are read from there.
    CommandStreamReader reader(unknown.data(), unknown.size());
    DecodedCommand d;
    ASSERT_EQ(reader.Next(d), kDecodeOK);
    EXPECT_EQ(reader.Next(d), kDecodeUnknownCode);
    EXPECT_EQ(reader.GetFailedCode(), 99);
    EXPECT_EQ(reader.GetPreviousCode(), kCmdSetGlobalFloat);
    CommandStreamReader first(negative.data(), negative.size());
    EXPECT_EQ(first.Next(d), kDecodeUnknownCode);
    // 15 is one past the last command code, so it cannot be mistaken for a real previous command.
    EXPECT_EQ(first.GetPreviousCode(), 15) << "before the first command";
}
