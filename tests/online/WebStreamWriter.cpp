#include "tests/online/WebStreamWriter.h"

#include "core/utility/CRC32.h"

#include <cstdlib>
#include <random>
#include <stdexcept>

extern "C"
{
#include "LzmaEnc.h"
}

namespace webtest
{
namespace
{
void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void PutText(std::vector<uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

void* Alloc(void*, size_t size)
{
    return std::malloc(size);
}
void Free(void*, void* address)
{
    std::free(address);
}
ISzAlloc gAlloc = {&Alloc, &Free};
} // namespace

std::vector<uint8_t> BuildPayload(const std::vector<StreamFile>& files)
{
    uint32_t directorySize = 4;
    for (const StreamFile& f : files)
        directorySize += static_cast<uint32_t>(f.name.size() + 1 + 8);
    std::vector<uint8_t> out;
    PutU32(out, static_cast<uint32_t>(files.size()));
    uint32_t offset = directorySize;
    for (const StreamFile& f : files)
    {
        PutText(out, f.name);
        PutU32(out, offset);
        PutU32(out, static_cast<uint32_t>(f.bytes.size()));
        offset += static_cast<uint32_t>(f.bytes.size());
    }
    for (const StreamFile& f : files)
        out.insert(out.end(), f.bytes.begin(), f.bytes.end());
    return out;
}

std::vector<uint8_t> CompressLzma(const std::vector<uint8_t>& bytes, uint32_t sizeHigh, int level,
                                  uint32_t dictionarySize)
{
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = level;
    props.dictSize = dictionarySize;
    std::vector<uint8_t> out(13 + bytes.size() + bytes.size() / 3 + 1024);
    SizeT destLen = out.size() - 13;
    SizeT propsSize = 5;
    const SRes result = LzmaEncode(out.data() + 13, &destLen, bytes.data(), bytes.size(), &props, out.data(),
                                   &propsSize, 0, nullptr, &gAlloc, &gAlloc);
    if (result != SZ_OK)
        throw std::runtime_error("LZMA encoding failed");
    const uint64_t size = bytes.size() | (uint64_t(sizeHigh) << 32);
    for (int i = 0; i < 8; ++i)
        out[5 + i] = uint8_t(size >> (8 * i));
    out.resize(13 + destLen);
    return out;
}

std::vector<uint8_t> BuildWebStream(const std::vector<StreamFile>& files, const StreamOptions& options)
{
    const std::vector<uint8_t> payload = BuildPayload(files);
    const std::vector<uint8_t> body =
        options.compressed ? CompressLzma(payload, options.lzmaSizeHigh, 5, options.dictionarySize) : payload;
    std::vector<uint32_t> levels = options.levelEnds;
    if (levels.empty() && !options.noLevels)
        levels.push_back(static_cast<uint32_t>(payload.size()));
    std::vector<uint8_t> header;
    PutText(header, options.compressed ? "VeltoWeb" : "VeltoRaw");
    PutU32(header, options.version);
    PutText(header, "5.x.x");
    PutText(header, "5.2.3p1");
    PutU32(header, 0x1234);
    const size_t headerSizeAt = header.size();
    PutU32(header, 0);
    PutU32(header, static_cast<uint32_t>(options.levelsNeeded));
    PutU32(header, static_cast<uint32_t>(levels.size()));
    for (size_t i = 0; i < levels.size(); ++i)
    {
        PutU32(header, static_cast<uint32_t>(i));
        PutU32(header, levels[i]);
    }
    const size_t fileSizeAt = header.size();
    if (options.version >= 2)
        PutU32(header, 0);
    if (options.version >= 3)
        PutU32(header, 0xFEEDu);
    header.insert(header.end(), options.headerPadding, 0xAB);
    const uint32_t headerSize = static_cast<uint32_t>(header.size());
    for (int i = 0; i < 4; ++i)
        header[headerSizeAt + i] = uint8_t(headerSize >> (24 - 8 * i));
    if (options.version >= 2)
    {
        const uint32_t complete = static_cast<uint32_t>(header.size() + body.size());
        for (int i = 0; i < 4; ++i)
            header[fileSizeAt + i] = uint8_t(complete >> (24 - 8 * i));
    }
    header.insert(header.end(), body.begin(), body.end());
    return header;
}

uint32_t CrcOfFiles(const std::vector<StreamFile>& files)
{
    uint32_t crc = CRC32Begin();
    for (const StreamFile& f : files)
        crc = CRC32Update(crc, f.bytes.data(), f.bytes.size());
    return CRC32Finalize(crc);
}

std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> out(size);
    for (uint8_t& b : out)
        b = static_cast<uint8_t>(random());
    return out;
}

std::vector<uint8_t> PatternBytes(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    static const char* const kWords[] = {"velto ", "asset ", "bundle ", "stream ", "mesh ", "texture ", "\n", "0123 "};
    std::vector<uint8_t> out;
    out.reserve(size);
    while (out.size() < size)
    {
        const char* word = kWords[random() % 8];
        while (*word && out.size() < size)
            out.push_back(static_cast<uint8_t>(*word++));
    }
    return out;
}
} // namespace webtest
