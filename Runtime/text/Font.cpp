// The font asset's tables, lookups, creation and post-load step. Faces and
// glyph rendering are in FontEngine.cpp, the atlas in DynamicFontAtlas.cpp,
// the stored form in FontTransfer.cpp.
#include "Runtime/text/Font.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "Runtime/objects/GameObjectHelpers.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/Texture.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/textures/Texture2D.h"

#include <algorithm>
#include <cstring>

namespace
{
// Answers glyph and kerning queries from tables built out of the stored records, and creates,
// loads and fills the font object around them. A glyph lookup normalizes size and style, turns the
// character into an index, then searches: indices below 256 at size 0 and style 0 sit in a flat
// array, the rest in a vector sorted by index, size and style. The order defined here serves both
// searching and inserting, so the two must keep sharing it. CacheRects rebuilds both tables and
// has to run after the stored records change.
bool RecordKeyLess(const CharacterInfo& r, unsigned int index, int size, int style)
{
    if (r.index != index)
        return r.index < index;
    if (r.size != size)
        return r.size < size;
    return r.style < style;
}

int CurrentFrame()
{
    return GetGameClock().frameCount;
}
} // namespace

namespace TextRenderingPrivate
{
VELTO_IMPLEMENT_OBJECT_CLASS(Font)

Font::Font(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    // A default-built set iterator belongs to no container, so the cursor is tied to the empty
    // set's end before ResetPacker runs.
    m_CornerCursor = m_BlockCorners.end();
    ResetPacker();
}

Font::~Font()
{
    CloseFaces();
}

void Font::Reset()
{
    Super::Reset();
    m_Kerning = 1.0f;
    m_LineSpacing = 0.1f;
    m_AsciiStartOffset = 0;
    m_ConvertCase = 0;
}

// The conversion rewrites the stored records, so it has to come before CacheRects copies them into
// the lookup tables. On a dynamic font, mode 0 calls the rebuilt callback and refreshes the text
// meshes, mode 1 only calls the callback and mode 2 only refreshes.
void Font::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // A font converted from the old grid format finishes its conversion
    // here, once the texture it measures is known.
    if (m_PixelScale < 0.0f)
    {
        Texture* texture = GetTexture();
        // The negative m_PixelScale holds the dividend: -512 over a texture 256 texels wide gives
        // s = 2, so each quad becomes 0.5 by -0.5 and an advance of 20 becomes 10. Without a
        // texture, or with a width of 0, s is 1.
        const float s =
            texture != nullptr && texture->GetDataWidth() != 0 ? -m_PixelScale / float(texture->GetDataWidth()) : 1.0f;
        // The positive result replaces the negative marker, so a later PostLoad does not convert
        // again.
        m_PixelScale = s;
        for (CharacterInfo& r : m_CharacterRects)
        {
            r.vert = Rectf(0.0f, 0.0f, 1.0f / s, -1.0f / s);
            r.width /= s;
        }
        m_LineSpacing /= s;
    }
    CacheRects();
    if (IsDynamic())
    {
        if (m_FontNames.empty())
        {
            ErrorString("Font does not contain font names!");
            m_FontNames.push_back("Arial");
        }
        LoadDynamicFont();
        ResetCachedTexture();
        if (mode == 0 || (mode & 1) != 0)
            InvokeTextureRebuiltCallback();
    }
    if ((mode & 1) == 0)
        RefreshAllTextMeshes();
}

Font* Font::CreateFont(const char* name)
{
    Font* font = static_cast<Font*>(Object::Produce(kClassFont, 0, kMemFont, kCreateObjectDefault));
    if (font == nullptr)
        return nullptr;
    InitializeNewObject(*font);
    font->SetName(name != nullptr ? name : "");
    return font;
}

Font* Font::CreateDynamicFont(const std::vector<std::string>& names, int size)
{
    Font* font = static_cast<Font*>(Object::Produce(kClassFont, 0, kMemFont, kCreateObjectDefault));
    Texture2D* texture =
        static_cast<Texture2D*>(Object::Produce(kClassTexture2D, 0, kMemTexture, kCreateObjectDefault));
    Material* material =
        static_cast<Material*>(Object::Produce(kClassMaterial, 0, kMemBaseObject, kCreateObjectDefault));
    if (font == nullptr || texture == nullptr || material == nullptr)
        return font;
    InitializeNewObject(*font);
    InitializeNewObject(*texture);
    InitializeNewObject(*material);
    if (!names.empty())
    {
        font->SetName(names[0].c_str());
        texture->SetName(names[0].c_str());
        material->SetName(names[0].c_str());
    }
    // SetFontNames refuses a font that is not dynamic, so the marker goes in first.
    font->m_ConvertCase = kDynamicFontConvertCase;
    font->SetFontNames(names);
    font->m_Texture = PPtr<Texture>(texture);
    font->m_DefaultMaterial = PPtr<Material>(material);
    // LoadDynamicFont derives ascent and line spacing from m_FontSize, so the size is set before
    // it runs.
    font->SetFontSize(size);
    font->LoadDynamicFont();
    font->ResetCachedTexture();
    if (Shader* shader = dynamic_instanceid_cast<Shader>(GetBuiltinResource(kClassShader, "Font.shader")))
        material->SetShader(shader);
    material->SetTexture(FastPropertyName::IndexForName("_MainTex"), texture);
    return font;
}

// With m_ConvertCase 2 and a start offset of 32, 'A' (65) becomes 'a' (97) and then index 65. The
// marker of dynamic fonts, -2, matches neither case, so their characters keep their case. A code
// below the offset gives a negative index, which the callers turn into a large unsigned one that
// misses the flat table.
int Font::ConvertCharToIndex(int character) const
{
    // Case conversion works on the Latin letters only: a code beyond them
    // keeps its full value (only its low byte would alias another letter).
    if (m_ConvertCase == 2 && character >= 'A' && character <= 'Z')
        character += 32;
    else if (m_ConvertCase == 1 && character >= 'a' && character <= 'z')
        character -= 32;
    // A stored offset may be anything: the index wraps rather than overflows.
    return int(unsigned(character) - unsigned(m_AsciiStartOffset));
}

// Brings a request into the form of the table keys: in a font of size 16, asking for 16 or for 0
// finds the same record. A request for 900 looks up 500.
void Font::NormalizeSizeAndStyle(int& size, int& style) const
{
    if (size == m_FontSize)
        size = 0;
    if (size > kMaxFontSize)
        size = kMaxFontSize;
    if (!IsDynamic() && (size != 0 || style != 0))
    {
        ErrorString("Font size and style overrides are only supported for dynamic fonts.");
        size = 0;
        style = 0;
    }
}

// Every index below 256 has a slot in the flat table, so an advance of 0 marks an empty one there.
// In the sorted table a record with advance 0 still counts as found.
const CharacterInfo* Font::Lookup(unsigned int index, int size, int style) const
{
    if (index <= 255 && size == 0 && style == 0)
        return m_AsciiGlyphs[index].width != 0.0f ? &m_AsciiGlyphs[index] : nullptr;
    auto it = std::lower_bound(m_OtherGlyphs.begin(), m_OtherGlyphs.end(), 0,
                               [&](const CharacterInfo& r, int) { return RecordKeyLess(r, index, size, style); });
    // lower_bound gives the first record not less than the key, which may belong to another key,
    // hence the full comparison.
    if (it == m_OtherGlyphs.end() || it->index != index || it->size != size || it->style != style)
        return nullptr;
    return &*it;
}

CharacterInfo* Font::LookupMutable(unsigned int index, int size, int style)
{
    return const_cast<CharacterInfo*>(Lookup(index, size, style));
}

bool Font::HasCharacterInTexture(unsigned int character, int size, int style)
{
    NormalizeSizeAndStyle(size, style);
    const unsigned int index = static_cast<unsigned int>(ConvertCharToIndex(int(character)));
    CharacterInfo* record = LookupMutable(index, size, style);
    if (record == nullptr)
        return false;
    // Unlike the const lookups, a hit here changes the record: it is stamped as used in this
    // frame.
    record->lastUsedFrame = CurrentFrame();
    return true;
}

bool Font::GetCharacterRenderInfo(unsigned int character, int size, int style, Rectf& vert, Rectf& uv,
                                  bool& flipped) const
{
    NormalizeSizeAndStyle(size, style);
    const unsigned int index = static_cast<unsigned int>(ConvertCharToIndex(int(character)));
    const CharacterInfo* record = nullptr;
    // The flat slot is read directly, not through Lookup, so a slot that no record filled yields
    // true with zero rectangles. Only a miss in the sorted table gives false.
    if (index < 256 && size == 0 && style == 0)
        record = &m_AsciiGlyphs[index];
    else
        record = Lookup(index, size, style);
    if (record == nullptr)
    {
        vert = Rectf(0, 0, 0, 0);
        uv = Rectf(0, 0, 0, 0);
        flipped = false;
        return false;
    }
    vert = record->vert;
    uv = record->uv;
    flipped = record->flipped;
    return true;
}

float Font::GetCharacterWidth(unsigned int character, int size, int style) const
{
    NormalizeSizeAndStyle(size, style);
    const unsigned int index = static_cast<unsigned int>(ConvertCharToIndex(int(character)));
    const CharacterInfo* record = Lookup(index, size, style);
    return record != nullptr ? record->width * m_Kerning : 0.0f;
}

const CharacterInfo* Font::FindCharacterInfo(unsigned int character, int size, int style) const
{
    NormalizeSizeAndStyle(size, style);
    return Lookup(static_cast<unsigned int>(ConvertCharToIndex(int(character))), size, style);
}

// For a dynamic font this only rules out the control codes 0 to 31. Whether a face has the glyph
// shows when it is rendered.
bool Font::HasCharacter(unsigned int character, int size, int style)
{
    if (IsDynamic())
        return character > 31;
    return HasCharacterInTexture(character, size, style);
}

// The amount is written on a hit only; a miss leaves the caller's value as it was.
bool Font::GetKerning(uint16_t first, uint16_t second, float& amount) const
{
    const KerningPair pair(first, second);
    auto it =
        std::lower_bound(m_KerningLookup.begin(), m_KerningLookup.end(), pair,
                         [](const std::pair<KerningPair, float>& e, const KerningPair& p) { return e.first < p; });
    if (it == m_KerningLookup.end() || it->first != pair)
        return false;
    amount = it->second;
    return true;
}

void Font::SetKerningValues(const KerningValues& values)
{
    m_KerningValues = values;
    BuildKerningLookup();
}

void Font::BuildKerningLookup()
{
    m_KerningLookup = m_KerningValues;
    // std::unique keeps the first of equal neighbours, and the stable sort keeps them in stored
    // order. A pair stored as -1 and later as -2 therefore kerns by -1; an unstable sort could
    // leave either.
    std::stable_sort(m_KerningLookup.begin(), m_KerningLookup.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    m_KerningLookup.erase(std::unique(m_KerningLookup.begin(), m_KerningLookup.end(),
                                      [](const auto& a, const auto& b) { return a.first == b.first; }),
                          m_KerningLookup.end());
}

// Duplicates end differently in the two tables: the flat one takes the later record, the sorted
// one keeps the earlier. Inserting at the lower_bound position keeps the vector sorted, which the
// binary searches rely on.
void Font::EnterRecord(const CharacterInfo& record)
{
    if (record.index < 256 && record.size == 0 && record.style == 0)
    {
        m_AsciiGlyphs[record.index] = record;
        return;
    }
    auto it = std::lower_bound(m_OtherGlyphs.begin(), m_OtherGlyphs.end(), 0,
                               [&](const CharacterInfo& r, int)
                               { return RecordKeyLess(r, record.index, record.size, record.style); });
    if (it != m_OtherGlyphs.end() && it->index == record.index && it->size == record.size && it->style == record.style)
        return; // the first record of a key stays
    m_OtherGlyphs.insert(it, record);
}

void Font::CacheRects()
{
    for (CharacterInfo& r : m_AsciiGlyphs)
        r = CharacterInfo();
    m_OtherGlyphs.clear();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo& r = m_CharacterRects[i];
        // All bits set means that no index was given, and the record's position stands in: the
        // sixth record gets index 5. The value is written back into m_CharacterRects, so the
        // stored list carries it from then on.
        if (r.index == 0xFFFFFFFFu)
            r.index = static_cast<unsigned int>(i);
        EnterRecord(r);
    }
}

void Font::SetCharacterRects(const std::vector<CharacterInfo>& records)
{
    m_CharacterRects = records;
    CacheRects();
}

void Font::SetFontNames(const std::vector<std::string>& names)
{
    VELTO_FAIL_IF(!IsDynamic(), "Font.names can only be set for dynamic fonts.");
    // An unchanged list returns before the reset, so the glyphs already in the atlas stay.
    if (names == m_FontNames)
        return;
    m_FontNames = names;
    ResetCachedTexture();
}

void Font::SetFontData(const char* data, size_t size)
{
    // Faces opened from the old bytes (or found for the names) give way to
    // the new file's.
    CloseFaces();
    auto bytes = std::make_shared<dynamic_array<char>>();
    bytes->resize_uninitialized(size);
    if (size != 0)
        std::memcpy(bytes->data(), data, size);
    m_FontData = std::move(bytes);
}

Texture* Font::GetTexture() const
{
    if (Texture* texture = m_Texture.Get())
        return texture;
    if (Material* material = m_DefaultMaterial.Get())
        return material->GetTexture(FastPropertyName::IndexForName("_MainTex"));
    return nullptr;
}

// With m_FontSize 20 and m_LineSpacing 25, r = 30 gives 24.
float Font::GetSizeForLineHeight(float r) const
{
    return float(m_FontSize) * r / m_LineSpacing;
}
} // namespace TextRenderingPrivate
