// The stored form of a font (class "Font", version 4) for the six transfer
// kinds, with the conversions of older versions.
#include "Runtime/text/internal/FontTransfer.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "Runtime/objects/Texture.h"
#include "Runtime/objects/serialize/StoredMap.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/text/Font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

namespace
{
// The two character codes of a kerning pair.
struct StoredCharacterPair
{
    uint16_t first = 0;
    uint16_t second = 0;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

struct StoredKerning
{
    StoredCharacterPair first;
    float second = 0.0f;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// The grid format's advances: (character code, advance).
struct StoredCharacterAdvance
{
    int32_t first = 0;
    float second = 0.0f;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

template <class TransferFunction> constexpr bool IsTypeChecked()
{
    return std::is_same_v<TransferFunction, TypeCheckedReadTransfer>;
}

// A stored float held as an int: truncated toward zero; values no int (or no
// font size) can be are clamped, NaN reads 0.
int FontSizeFromStored(float stored)
{
    if (!(stored > 0.0f))
        return 0;
    if (stored >= float(kMaxFontSize))
        return kMaxFontSize;
    return int(stored);
}

// Scenes that each hold the same font file (a menu's and a level's) share
// its bytes: a later read compares the stored bytes with those a live font
// holds instead of copying them into fresh memory, which costs a page fault
// a page. Only files this large are looked up.
constexpr size_t kSharedFontDataMin = 64 * 1024;

std::mutex gSharedFontDataMutex;
std::vector<std::weak_ptr<dynamic_array<char>>> gSharedFontData;

void ShareFontData(const std::shared_ptr<dynamic_array<char>>& bytes)
{
    if (bytes->size() < kSharedFontDataMin)
        return;
    std::lock_guard<std::mutex> lock(gSharedFontDataMutex);
    std::erase_if(gSharedFontData, [](const auto& entry) { return entry.expired(); });
    gSharedFontData.push_back(bytes);
}

// The stored array of the font's bytes (count, bytes), as the array's own
// read would take it, into `out`: a live font's bytes when they are the same.
template <class TransferFunction>
void ReadSharedFontData(TransferFunction& transfer, std::shared_ptr<dynamic_array<char>>& out)
{
    BlockStreamReader& reader = transfer.GetReader();
    const uint64_t start = reader.GetPosition();
    const int32_t count = transfer.template ReadBasic<int32_t>();
    if (count > 0 && size_t(count) >= kSharedFontDataMin && uint64_t(count) <= reader.BytesLeft())
    {
        std::vector<std::shared_ptr<dynamic_array<char>>> candidates;
        {
            std::lock_guard<std::mutex> lock(gSharedFontDataMutex);
            for (const auto& entry : gSharedFontData)
                if (auto bytes = entry.lock(); bytes != nullptr && bytes->size() == size_t(count))
                    candidates.push_back(std::move(bytes));
        }
        for (auto& bytes : candidates)
            if (reader.SkipIfNextBytesAre(bytes->data(), bytes->size()))
            {
                reader.Align();
                out = std::move(bytes);
                return;
            }
    }
    reader.SetPosition(start);
    out = std::make_shared<dynamic_array<char>>();
    transfer.Transfer(*out, "m_FontData", 1);
    ShareFontData(out);
}

// m_FontData from the resource image: (count, offset) in the stream, the
// bytes copied out of the image so that the font owns them. A range outside
// the image (or a negative count) gives no data.
void ReadFontDataFromImage(BlockStreamReader& reader, int32_t count, int32_t offset, dynamic_array<char>& out)
{
    out.clear();
    if (count < 0 || offset < 0)
        reader.ClearActiveResourceImage();
    VELTO_FAIL_IF(count < 0 || offset < 0, "Font data range in the resource image is invalid.");
    const uint8_t* data = reader.GetResourceImageData(uint64_t(uint32_t(offset)), uint64_t(uint32_t(count)));
    if (data == nullptr)
        return;
    out.resize_uninitialized(size_t(count));
    if (count != 0)
        std::memcpy(out.data(), data, size_t(count));
}
} // namespace

void AppendGridFontRecords(std::vector<CharacterInfo>& records, int countX, int countY, int asciiStartOffset,
                           const std::vector<std::pair<int, float>>& advances)
{
    if (countX < 1 || countY < 1)
        return;
    // The cells are indexed by character code, which text holds in 16 bits:
    // a grid claiming more cells than that describes no font.
    const int64_t cells = std::min<int64_t>(int64_t(countX) * int64_t(countY), kMaxGridFontCells);
    records.reserve(records.size() + size_t(cells));
    const float fx = float(countX), fy = float(countY);
    for (int64_t i = 0; i < cells; ++i)
    {
        const int16_t col = int16_t(i % countX);
        const int16_t row = int16_t(i / countX);
        CharacterInfo r;
        r.index = unsigned(i);
        const float x = float(col) / fx;
        const float top = 1.0f - float(row) / fy;
        const float y = top - 1.0f / fy;
        r.uv = Rectf(x, y, (1.0f / fx + x) - x, top - y);
        r.vert = Rectf(0.0f, 0.0f, 1.0f, -1.0f);
        r.width = 1.0f;
        records.push_back(r);
    }
    // Each advance names its cell by character code; the last one wins.
    const size_t first = records.size() - size_t(cells);
    for (const auto& a : advances)
    {
        const int64_t cell = int64_t(a.first) - asciiStartOffset;
        if (cell >= 0 && cell < cells)
            records[first + size_t(cell)].width = a.second;
    }
}

template <class TransferFunction> void CharacterInfo::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(index, "index");
    transfer.Transfer(uv, "uv");
    transfer.Transfer(vert, "vert");
    transfer.Transfer(width, "width");
    transfer.Transfer(flipped, "flipped");
    transfer.Align();
    if constexpr (IsTypeChecked<TransferFunction>())
        if (!transfer.IsCurrentVersion())
            width = vert.width;
}

// The records are transferred on their own too (tests, tools): every kind is
// instantiated here rather than left to whatever an optimiser keeps.
template void CharacterInfo::Transfer(BinaryWriteTransfer&);
template void CharacterInfo::Transfer(BinaryReadTransfer&);
template void CharacterInfo::Transfer(SwappedReadTransfer&);
template void CharacterInfo::Transfer(PPtrVisitTransfer&);
template void CharacterInfo::Transfer(TypeTreeBuildTransfer&);
template void CharacterInfo::Transfer(TypeCheckedReadTransfer&);

namespace TextRenderingPrivate
{
template <class TransferFunction> void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(m_Kerning, "m_Kerning");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_CharacterSpacing, "m_CharacterSpacing");
    transfer.Transfer(m_CharacterPadding, "m_CharacterPadding");
    transfer.Transfer(m_ConvertCase, "m_ConvertCase");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    // Rendered glyphs of a dynamic font are never stored.
    if (IsDynamic() && (TransferFunction::IsReading() || TransferFunction::IsWriting()))
    {
        std::vector<CharacterInfo> discarded;
        transfer.Transfer(discarded, "m_CharacterRects");
    }
    else
        transfer.Transfer(m_CharacterRects, "m_CharacterRects");
    transfer.Transfer(m_Texture, "m_Texture", 1);

    serialize_detail::StoredMap<StoredKerning> kerning;
    if constexpr (!TransferFunction::IsReading())
        for (const auto& e : m_KerningValues)
            kerning.push_back(StoredKerning{StoredCharacterPair{e.first.first, e.first.second}, e.second});
    if (transfer.Transfer(kerning, "m_KerningValues", 1) && TransferFunction::IsReading())
    {
        m_KerningValues.clear();
        m_KerningValues.reserve(kerning.size());
        for (const StoredKerning& k : kerning)
            m_KerningValues.push_back({KerningPair(k.first.first, k.first.second), k.second});
        BuildKerningLookup();
    }
    if constexpr (IsTypeChecked<TransferFunction>())
        if (transfer.IsStoredVersion(1))
            m_LineSpacing += 1.0f;

    transfer.Transfer(m_PixelScale, "m_PixelScale", 1);
    transfer.Align();
    if constexpr (IsTypeChecked<TransferFunction>())
        if (transfer.IsStoredVersionAtMost(3))
            TransferGridFont(transfer);

    if constexpr (TransferFunction::IsReading())
    {
        // Open faces read the bytes about to be replaced.
        CloseFaces();
        // Shared bytes are not written in place.
        m_FontData = std::make_shared<dynamic_array<char>>();
        BlockStreamReader& reader = transfer.GetReader();
        if (reader.HasActiveResourceImage())
        {
            // (count, offset) into the resource image instead of the bytes.
            if constexpr (IsTypeChecked<TransferFunction>())
            {
                if (transfer.BeginField("m_FontData", "vector", nullptr, true) != 0)
                {
                    const uint64_t at = transfer.CurrentField().bytePosition;
                    int32_t count = reader.template ReadAt<int32_t>(at);
                    int32_t offset = reader.template ReadAt<int32_t>(at + 4);
                    transfer.EndField();
                    if (transfer.IsSwapped())
                    {
                        SwapEndianBytes(count);
                        SwapEndianBytes(offset);
                    }
                    ReadFontDataFromImage(reader, count, offset, *m_FontData);
                }
            }
            else
            {
                const int32_t count = transfer.template ReadBasic<int32_t>();
                const int32_t offset = transfer.template ReadBasic<int32_t>();
                ReadFontDataFromImage(reader, count, offset, *m_FontData);
            }
        }
        else if constexpr (IsTypeChecked<TransferFunction>())
            transfer.Transfer(*m_FontData, "m_FontData", 1);
        else
            ReadSharedFontData(transfer, m_FontData);
    }
    else
        transfer.Transfer(*m_FontData, "m_FontData", 1);
    transfer.Align();

    float fontSize = float(m_FontSize);
    if (transfer.Transfer(fontSize, "m_FontSize", 1) && TransferFunction::IsReading())
        m_FontSize = FontSizeFromStored(fontSize);
    transfer.Transfer(m_Ascent, "m_Ascent", 1);
    transfer.Transfer(m_DefaultStyle, "m_DefaultStyle", 1);
    transfer.Transfer(m_FontNames, "m_FontNames", 1);
    transfer.Transfer(m_FallbackFonts, "m_FallbackFonts", 1);
    transfer.Align();
    transfer.Transfer(m_FontRenderingMode, "m_FontRenderingMode");
}

template <class TransferFunction> void Font::TransferGridFont(TransferFunction& transfer)
{
    bool grid = false;
    transfer.Transfer(grid, "m_GridFont");
    if (!grid)
        return;
    int countX = 0, countY = 0;
    transfer.Transfer(countX, "m_FontCountX");
    transfer.Transfer(countY, "m_FontCountY");
    m_PixelScale = -float(countX);
    std::vector<StoredCharacterAdvance> stored;
    transfer.Transfer(stored, "m_PerCharacterKerning");
    std::vector<std::pair<int, float>> advances;
    advances.reserve(stored.size());
    for (const StoredCharacterAdvance& a : stored)
        advances.emplace_back(a.first, a.second);
    AppendGridFontRecords(m_CharacterRects, countX, countY, m_AsciiStartOffset, advances);
}

VELTO_IMPLEMENT_OBJECT_TRANSFERS(Font)
} // namespace TextRenderingPrivate
