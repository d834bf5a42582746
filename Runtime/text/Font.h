#pragma once
// The font asset: a table of glyph records (CharacterInfo) that text layout
// asks by character, size and style, and the texture they address. A static
// font carries a fixed table and texture; a dynamic font carries a font file
// (or only family names), renders glyphs on request through FreeType and
// packs them into an 8-bit alpha atlas that grows as needed. FreeType itself
// stays inside FontEngine.cpp; this header only names its face handle.
#include "core/base/Service.h"
#include "core/math/Rect.h"
#include "core/memory/dynamic_array.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/PPtr.h"
#include "Runtime/text/FormatChange.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class Material;
class Texture;
class Texture2D;
struct FT_FaceRec_;

enum FontStyle : int
{
    kStyleNormal = 0,
    kStyleBold = 1,
    kStyleItalic = 2,
    kStyleBoldAndItalic = 3,
};

enum FontRenderingMode : int
{
    kFontRenderingSmooth = 0, // no hinting
    kFontRenderingHinted = 1, // the face's own hinting
    kFontRenderingHintedMono = 2,
    kFontRenderingOSDefault = 3, // no hinting
};

enum : int
{
    kDynamicFontConvertCase = -2, // m_ConvertCase of a dynamic font
    kMaxFontSize = 500,
    kMaxFontAtlasSize = 4096,
    kInitialFontAtlasSize = 256,
};

// One glyph: where its texels are and how its quad sits on the pen. 56 bytes.
struct CharacterInfo
{
    unsigned int index = 0xFFFFFFFFu; // character minus the start offset
    Rectf uv = Rectf(0, 0, 0, 0);     // normalized; negative height for atlas glyphs
    Rectf vert = Rectf(0, 0, 0, 0);   // pixels from the pen; negative height (y up)
    float width = 0.0f;               // advance before m_Kerning; 0 = absent in the ascii table
    int size = 0;                     // 0 = the font's own size
    int style = 0;                    // FontStyle
    int lastUsedFrame = 0;
    bool flipped = false; // texels stored transposed

    static const char* GetTypeString() { return "CharacterInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};
static_assert(sizeof(CharacterInfo) == 56, "glyph records are 56 bytes");

// A face cache key: the family name (bytes compared unsigned) and the style.
struct FontKey
{
    std::string name;
    int style = 0;

    bool operator<(const FontKey& other) const
    {
        const int c = name.compare(other.name);
        return c != 0 ? c < 0 : style < other.style;
    }
    bool operator==(const FontKey& other) const { return style == other.style && name == other.name; }
};

typedef FT_FaceRec_* FontFace; // FreeType's face handle; null: a face that failed to open
typedef std::map<FontKey, FontFace> FontFaceCache;

// The character pair kerning table as stored: (first, second) -> amount.
typedef std::pair<uint16_t, uint16_t> KerningPair;
typedef std::vector<std::pair<KerningPair, float>> KerningValues;

// What RenderGlyph gives: an 8-bit bitmap (null when the glyph has no
// texels), its size and pitch, the glyph rectangle and the advance.
struct RenderedGlyph
{
    const uint8_t* bitmap = nullptr;
    int width = 0;
    int rows = 0;
    int pitch = 0;
    Rectf rect = Rectf(0, 0, 0, 0);
    float advance = 0.0f;
};

namespace TextRenderingPrivate
{
class Font : public NamedObject
{
    VELTO_OBJECT_CLASS(Font, NamedObject, kClassFont, "Font", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    Font(MemoryLabel label, ObjectCreationMode mode);
    ~Font() override;

    // Object.
    void PostLoad(int mode) override;
    void Reset() override;
    size_t GetMemoryUsage() const override { return sizeof(*this); }

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Creation (main thread). CreateDynamicFont makes the font, its atlas
    // texture and its material and loads the faces of the names.
    static Font* CreateFont(const char* name);
    static Font* CreateDynamicFont(const std::vector<std::string>& names, int size);

    // Glyph lookups by character code, requested size and FontStyle.
    int ConvertCharToIndex(int character) const;
    bool HasCharacterInTexture(unsigned int character, int size, int style);
    bool GetCharacterRenderInfo(unsigned int character, int size, int style, Rectf& vert, Rectf& uv,
                                bool& flipped) const;
    float GetCharacterWidth(unsigned int character, int size = 0, int style = 0) const;
    bool HasCharacter(unsigned int character, int size = 0, int style = 0);
    // The record found for (character, size, style), or null.
    const CharacterInfo* FindCharacterInfo(unsigned int character, int size, int style) const;

    // Makes the glyphs of a run available in a dynamic font's atlas (a no-op
    // giving true on a static font). size and style start the format stack;
    // the records (may be null) change it along the run. A rebuild of the
    // atlas flushes every laid-out text and calls the rebuilt callbacks.
    bool RequestCharactersInTexture(const uint16_t* characters, int count, int size = 0, int style = 0,
                                    const FormatChange* changes = nullptr, size_t changeCount = 0);
    unsigned int FindCharacterIndexAtOffset(const uint16_t* characters, int count, int size, int style, float offset);

    // Kerning of a character pair by the full 16-bit codes; false when absent.
    bool GetKerning(uint16_t first, uint16_t second, float& amount) const;
    bool HasKerningValues() const { return !m_KerningValues.empty(); }
    const KerningValues& GetKerningValues() const { return m_KerningValues; }
    void SetKerningValues(const KerningValues& values);

    // Metrics and settings.
    bool IsDynamic() const { return m_ConvertCase == kDynamicFontConvertCase; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size > kMaxFontSize ? kMaxFontSize : size; }
    float GetAscent() const { return m_Ascent; }
    void SetAscent(float ascent) { m_Ascent = ascent; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    float GetKerning() const { return m_Kerning; }
    void SetKerning(float kerning) { m_Kerning = kerning; }
    float GetPixelScale() const { return m_PixelScale; }
    void SetPixelScale(float scale) { m_PixelScale = scale; }
    int GetAsciiStartOffset() const { return m_AsciiStartOffset; }
    void SetAsciiStartOffset(int offset) { m_AsciiStartOffset = offset; }
    int GetConvertCase() const { return m_ConvertCase; }
    void SetConvertCase(int convertCase) { m_ConvertCase = convertCase; }
    int GetCharacterSpacing() const { return m_CharacterSpacing; }
    void SetCharacterSpacing(int spacing) { m_CharacterSpacing = spacing; }
    int GetCharacterPadding() const { return m_CharacterPadding; }
    void SetCharacterPadding(int padding) { m_CharacterPadding = padding; }
    unsigned int GetDefaultStyle() const { return m_DefaultStyle; }
    void SetDefaultStyle(unsigned int style) { m_DefaultStyle = style; }
    int GetFontRenderingMode() const { return m_FontRenderingMode; }
    void SetFontRenderingMode(int mode) { m_FontRenderingMode = mode; }
    // m_FontSize × r / m_LineSpacing: the size whose line height is r times the font's.
    float GetSizeForLineHeight(float r) const;

    // The glyph texture: m_Texture, else the default material's "_MainTex".
    Texture* GetTexture() const;
    PPtr<Texture> GetTexturePPtr() const { return m_Texture; }
    void SetTexture(PPtr<Texture> texture) { m_Texture = texture; }
    PPtr<Material> GetMaterial() const { return m_DefaultMaterial; }
    void SetMaterial(PPtr<Material> material) { m_DefaultMaterial = material; }

    // Names, fallbacks and the font file of a dynamic font.
    const std::vector<std::string>& GetFontNames() const { return m_FontNames; }
    void SetFontNames(const std::vector<std::string>& names);
    const std::vector<PPtr<Font>>& GetFallbackFonts() const { return m_FallbackFonts; }
    void SetFallbackFonts(const std::vector<PPtr<Font>>& fonts) { m_FallbackFonts = fonts; }
    const dynamic_array<char>& GetFontData() const { return *m_FontData; }
    void SetFontData(const char* data, size_t size);

    // The stored glyph records and the lookup tables built from them.
    const std::vector<CharacterInfo>& GetCharacterRects() const { return m_CharacterRects; }
    void SetCharacterRects(const std::vector<CharacterInfo>& records);
    void CacheRects();

    // Faces (FontEngine.cpp).
    void LoadDynamicFont();
    bool ComputeFaceMetrics(const std::vector<std::string>& names, int size, float& ascent, float& lineSpacing);
    bool RenderGlyph(unsigned int character, int size, int style, RenderedGlyph& out);
    FontFace FindFaceForCharacter(int style, unsigned int character);
    FontFaceCache& GetFaceCache() { return m_FaceCache; }
    // Closes every face (FreeType is going away before the font).
    void CloseFacesForShutdown();

    // The atlas (DynamicFontAtlas.cpp).
    bool ResetCachedTexture();
    bool AddCharacterToTexture(unsigned int character, int size, int style);
    void GrowTexture(int largestSize);
    void ResetPacker();
    bool IsRectFree(int x, int y, int w, int h) const;
    void AddCharacterInfoEntry(unsigned int character, const Rectf& uv, const Rectf& vert, bool flipped, int size,
                               int style, float advance);
    unsigned int GetAtlasWidth() const { return m_AtlasWidth; }
    unsigned int GetAtlasHeight() const { return m_AtlasHeight; }
    unsigned int GetBlockSize() const { return m_BlockSize; }
    unsigned int GetBlockIndex() const { return m_BlockIndex; }
    // Tells the managed font object and the native listeners that the atlas
    // was rebuilt (the texture's texels moved).
    void InvokeTextureRebuiltCallback();

private:
    // The grid format's fields of stored versions 3 and older.
    template <class TransferFunction> void TransferGridFont(TransferFunction& transfer);
    // Size and style as the tables hold them; false when a static font was
    // asked for an override (logged, both then 0).
    void NormalizeSizeAndStyle(int& size, int& style) const;
    const CharacterInfo* Lookup(unsigned int index, int size, int style) const;
    CharacterInfo* LookupMutable(unsigned int index, int size, int style);
    void EnterRecord(const CharacterInfo& record);
    // The pairs sorted for lookup; the first stored amount of a pair wins.
    void BuildKerningLookup();
    void CloseFaces();

public:
    // Packer state (DynamicFontAtlas.cpp).
    struct BlockCorner
    {
        int x, y;
        bool operator<(const BlockCorner& o) const { return x + y != o.x + o.y ? x + y < o.x + o.y : x < o.x; }
    };
    struct BlockRect
    {
        int x, y, width, height;
    };

private:
    float m_LineSpacing = 0.1f;
    int m_FontSize = 0;
    PPtr<Material> m_DefaultMaterial;
    PPtr<Texture> m_Texture;
    KerningValues m_KerningValues;
    KerningValues m_KerningLookup; // m_KerningValues sorted by pair, one per pair
    float m_Kerning = 1.0f;
    int m_CharacterSpacing = 1;
    int m_CharacterPadding = 0;
    int m_AsciiStartOffset = 0;
    int m_ConvertCase = 0;
    float m_PixelScale = 0.1f;
    std::vector<CharacterInfo> m_CharacterRects;
    std::vector<CharacterInfo> m_OtherGlyphs; // sorted by (index, size, style)
    CharacterInfo m_AsciiGlyphs[256];
    // Fonts read from the same bytes share them, so they are never written
    // in place: a new file replaces the array.
    std::shared_ptr<dynamic_array<char>> m_FontData = std::make_shared<dynamic_array<char>>();
    std::vector<std::string> m_FontNames;
    std::vector<PPtr<Font>> m_FallbackFonts;
    std::vector<BlockRect> m_BlockRects;
    std::set<BlockCorner> m_BlockCorners;
    std::set<BlockCorner>::iterator m_CornerCursor;
    unsigned int m_AtlasWidth = kInitialFontAtlasSize;
    unsigned int m_AtlasHeight = kInitialFontAtlasSize;
    unsigned int m_BlockSize = 1;
    unsigned int m_BlockIndex = 0;
    unsigned int m_DefaultStyle = 0;
    float m_Ascent = 0.0f;
    int m_FontRenderingMode = 0;
    FontFaceCache m_FaceCache;
};
} // namespace TextRenderingPrivate

using TextRenderingPrivate::Font;

// Every dynamic font's atlas emptied, then every laid-out text flushed (the
// device's textures went away).
void ResetAllDynamicFontTextures();
// Flushes every laid-out text, so that it is laid out again with the new atlas.
void RefreshAllTextMeshes();

// Native listeners of atlas rebuilds (the text-mesh cache, the UI): called
// with the font after its atlas was rebuilt, outermost rebuild only.
typedef void (*FontTextureRebuiltCallback)(Font& font);
void RegisterFontTextureRebuiltCallback(FontTextureRebuiltCallback callback);
void UnregisterFontTextureRebuiltCallback(FontTextureRebuiltCallback callback);
// The managed side's notification ("InvokeTextureRebuilt_Internal" of the
// managed Font class), Service<const ManagedFontTextureRebuilt>: the bindings
// fill it, null skips it.
struct ManagedFontTextureRebuilt
{
    void (*notify)(Font& font);
};

// The installed font names as the managed API lists them.
std::vector<std::string> GetOSInstalledFontNames();
