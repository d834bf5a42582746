// The stored form of Font read from arbitrary bytes (seeded by the writer
// with the current form, a dynamic font, and the old grid and glyph
// versions): reading must fail cleanly or give a font whose records stay
// within what a grid can address and whose lookups and post-load step run.
// Inputs whose first byte is odd are instead one font's stream read with a
// resource image pending, so that the data count and offset are the fuzzer's.
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/serialize/CacheReader.h"
#include "Runtime/objects/serialize/SerializedFile.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/player/RegistrationLists.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/SystemFonts.h"
#include "fuzz/driver/OwnedReader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
constexpr size_t kImageSize = 4096;
// A grid converted from the old format has at most one cell per 16-bit code.
constexpr size_t kMaxGridCells = 65536;
std::string gImagePath;

void Setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    StartObjectModelClasses();
    // No installed fonts: the face search stays inside the input.
    Service<const SystemFontSource>::Set(nullptr);
    char path[] = "/tmp/velto-fuzz-font-image-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        std::abort();
    uint8_t bytes[kImageSize];
    for (size_t i = 0; i < kImageSize; ++i)
        bytes[i] = uint8_t(i * 7);
    if (write(fd, bytes, kImageSize) != ssize_t(kImageSize))
        std::abort();
    close(fd);
    gImagePath = path;
    std::atexit([] { std::remove(gImagePath.c_str()); });
}

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void Check(Font& font, size_t inputSize)
{
    // A grid adds at most its cap; stored glyphs take at least a byte each.
    Require(font.GetCharacterRects().size() <= kMaxGridCells + inputSize);
    font.CacheRects();
    for (unsigned int c : {0u, 32u, 65u, 255u, 256u, 0x141u, 0xFFFFu})
    {
        Rectf vert, uv;
        bool flipped;
        font.GetCharacterRenderInfo(c, 0, 0, vert, uv, flipped);
        font.GetCharacterWidth(c);
        font.HasCharacter(c);
    }
    float amount;
    font.GetKerning('A', 'V', amount);
    font.PostLoad(kPostLoadFromFile);
    const uint16_t text[] = {'A', 'g', 0x141};
    font.RequestCharactersInTexture(text, 3, 12, 0);
}

void ReadFile(const uint8_t* data, size_t size)
{
    SerializedFile* file = new SerializedFile();
    if (file->OpenFromReader(new OwnedReader(data, size), ResourceImageGroup(), 0, 0, -1) == 0)
    {
        int budget = 4;
        for (const SerializedObjectInfo& info : file->GetObjects())
        {
            if (info.classID != kClassFont || budget-- == 0)
                continue;
            Object* object = Object::Produce(kClassFont, 0, kMemFont, kCreateObjectDefault);
            if (file->ReadObject(info.pathID, 0, false, nullptr, nullptr, *object))
                Check(*static_cast<Font*>(object), size);
            DestroySingleObject(object);
        }
    }
    file->Release();
}

void ReadStreamWithImage(const uint8_t* data, size_t size)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data, data + size);
    ResourceImage image(gImagePath, false);
    Require(image.GetSize() == kImageSize);
    Font* font = static_cast<Font*>(Object::Produce(kClassFont, 0, kMemFont, kCreateObjectDefault));
    {
        MemoryCacheReader reader(bytes);
        BinaryReadTransfer read(0, kMemFont);
        read.GetReader().m_ResourceImages[0] = &image;
        read.GetReader().Init(&reader, 0, bytes.size());
        read.GetReader().SetActiveResourceImage(0);
        font->TransferBinaryRead(read);
        read.GetReader().End();
    }
    Require(font->GetFontData().size() <= kImageSize);
    DestroySingleObject(font);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup();
    if (size == 0)
        return 0;
    if (data[0] & 1)
        ReadStreamWithImage(data + 1, size - 1);
    else
        ReadFile(data + 1, size - 1);
    return 0;
}
