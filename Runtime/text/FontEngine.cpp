// FreeType under the dynamic fonts: the library on the engine allocator, the
// face search (the font's own data, its fallbacks, the installed fonts, the
// fallback families, the built-in font) and glyph rendering. The only
// translation unit that includes FreeType.
#include "Runtime/text/internal/FontEngine.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/memory/MemoryManager.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/SystemFonts.h"

#include <algorithm>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_MODULE_H

#include <cmath>
#include <cstring>
#include <map>
#include <set>

namespace
{
// Finds a FreeType face for a family name and style, renders characters from it and manages the
// library underneath. RenderGlyph asks FindFaceForCharacter, which goes through FindFaceWithGlyph
// and FindFace down to LoadOSFontFace; a face opened there lands in the asking font's cache, which
// owns it. The library, the map of installed fonts and the conversion bitmap are shared by all
// fonts and used without locking, so calls must not overlap. InitializeFreeType has to run before
// a face can open, and CleanupFreeType closes the fonts' faces before it ends the library.
struct OSFontLocation
{
    std::string path;  // empty: looked for and not found
    int faceIndex = 0; // -1: known from the system's list, file not scanned yet
};

typedef std::map<FontKey, OSFontLocation> OSFontMap;

FT_Library gLibrary = nullptr;
FT_Memory gLibraryMemory = nullptr; // the callback record the library uses
bool gLibraryCreated = false;
OSFontMap* gOSFontMap = nullptr;
// Paths that LoadOSFontFace has already scanned, so that it does not scan a file again while the
// map lives.
std::set<std::string>* gScannedFontFiles = nullptr;
std::vector<std::string>* gFallbackFontNames = nullptr;
// Target of RenderGlyph's conversion to 8 bits, reused from glyph to glyph: each conversion
// overwrites the pixels of the one before.
FT_Bitmap gConversionBitmap;
bool gConversionBitmapInitialized = false;

// FreeType's memory goes through the engine allocator under the font label.
void* FreeTypeAlloc(FT_Memory, long size)
{
    return AllocateWithLabel(size_t(size), kMemFont, 0, 16, __FILE__, __LINE__);
}

void FreeTypeFree(FT_Memory, void* block)
{
    FreeWithLabel(block, kMemFont);
}

void* FreeTypeRealloc(FT_Memory, long, long newSize, void* block)
{
    return ReallocateWithLabel(block, size_t(newSize), 16, kMemFont, 0, __FILE__, __LINE__);
}

// Does the work of FT_Init_FreeType with the engine's own memory callbacks. FT_New_Library keeps
// the pointer it is given, so the record lives on the heap and has to last as long as the library;
// it is freed here only when creation fails.
FT_Error InitFreeTypeLibrary(FT_Library* library, const FT_MemoryRec_& callbacks)
{
    FT_Memory memory =
        static_cast<FT_Memory>(AllocateWithLabelOptions(sizeof(FT_MemoryRec_), 16, kMemFont, 1, __FILE__, __LINE__));
    VELTO_FAIL_IF_V(memory == nullptr, "FT_Init_FreeType: cannot allocate memory manager", FT_Err_Out_Of_Memory);
    *memory = callbacks;
    const FT_Error error = FT_New_Library(memory, library);
    if (error != 0)
    {
        FreeWithLabel(memory, kMemFont);
        return error;
    }
    // A library made by FT_New_Library has no font drivers or renderers yet; without this step no
    // face would open.
    FT_Add_Default_Modules(*library);
    gLibraryMemory = memory;
    return 0;
}

void DoneFreeTypeLibrary(FT_Library library)
{
    FT_Done_Library(library);
    // FT_Done_Library still frees its blocks through this record, so the record goes last.
    FreeWithLabel(gLibraryMemory, kMemFont);
    gLibraryMemory = nullptr;
}

int StyleOfFace(FT_Face face)
{
    int style = 0;
    if (face->style_flags & FT_STYLE_FLAG_BOLD)
        style |= kStyleBold;
    if (face->style_flags & FT_STYLE_FLAG_ITALIC)
        style |= kStyleItalic;
    return style;
}

void EnsureOSFontMaps()
{
    if (gOSFontMap == nullptr)
        gOSFontMap = new OSFontMap();
    if (gScannedFontFiles == nullptr)
        gScannedFontFiles = new std::set<std::string>();
}

// A key known already stays, unless it was only listed (index -1) and the
// scan found where it is.
void AddOSFont(const FontKey& key, const OSFontLocation& location)
{
    auto it = gOSFontMap->find(key);
    if (it == gOSFontMap->end())
    {
        gOSFontMap->emplace(key, location);
        return;
    }
    if (it->second.faceIndex == -1 && (it->second.path != location.path || it->second.faceIndex != location.faceIndex))
        it->second = location;
}

// Enters the named, scalable faces of one file into gOSFontMap. The face count is known only once
// a face is open, so it starts at 1: a collection of four raises it to 4 on the first pass. If
// face 0 cannot be opened, the loop ends there.
void ScanFontFile(const std::string& path)
{
    if (gLibrary == nullptr)
        return;
    long faceCount = 1;
    for (long i = 0; i < faceCount; ++i)
    {
        FT_Face face = nullptr;
        if (FT_New_Face(gLibrary, path.c_str(), i, &face) != 0 || face == nullptr)
            continue;
        faceCount = face->num_faces;
        const bool scalable = (face->face_flags & FT_FACE_FLAG_SCALABLE) != 0;
        // The name belongs to the face, so it is copied before FT_Done_Face releases it.
        const std::string family = face->family_name != nullptr ? face->family_name : "";
        const int style = StyleOfFace(face);
        FT_Done_Face(face);
        if (family.empty() || !scalable)
            continue;
        AddOSFont(FontKey{family, style}, OSFontLocation{path, int(i)});
    }
}

// Settles where the key's file is, then opens it. A search without result is stored as an empty
// path with index 0, not -1, so the next request for the key stops at the map and does not ask the
// system again. A file that fails to open is cached as null, which FindFace then returns without
// another attempt.
FontFace LoadOSFontFace(FontFaceCache& cache, const FontKey& key)
{
    EnsureOSFontMaps();
    OSFontLocation location;
    auto known = gOSFontMap->find(key);
    if (known != gOSFontMap->end() && known->second.faceIndex != -1)
        location = known->second;
    else
    {
        const SystemFontInfo info =
            GetSystemFontInfo(key.name.c_str(), (key.style & kStyleBold) != 0, (key.style & kStyleItalic) != 0);
        const OSFontLocation notFound{std::string(), 0};
        if (info.path.empty())
            location = (*gOSFontMap)[key] = notFound;
        else
        {
            const bool fresh = gScannedFontFiles->count(info.path) == 0;
            if (fresh)
            {
                ScanFontFile(info.path);
                gScannedFontFiles->insert(info.path);
            }
            if (info.family != key.name)
            {
                // The system chose another family (its file is scanned by
                // now): the key takes that family's place, or neither has one.
                const FontKey chosen{info.family, (info.bold ? kStyleBold : 0) | (info.italic ? kStyleItalic : 0)};
                // When a request for "Foo" is answered with Arial, Arial's location is stored
                // under "Foo" as well, and the next font asking for "Foo" gets it straight from
                // the map.
                auto other = gOSFontMap->find(chosen);
                if (other != gOSFontMap->end() && other->second.faceIndex != -1)
                    location = (*gOSFontMap)[key] = other->second;
                else
                    location = (*gOSFontMap)[key] = (*gOSFontMap)[chosen] = notFound;
            }
            else
            {
                // A file scanned earlier has entered its faces already, and the key had no usable
                // entry on arrival, so only a fresh scan can have added one.
                auto found = fresh ? gOSFontMap->find(key) : gOSFontMap->end();
                if (found != gOSFontMap->end() && found->second.faceIndex != -1)
                    location = found->second;
                else
                    location = (*gOSFontMap)[key] = notFound;
            }
        }
    }
    if (location.path.empty() || gLibrary == nullptr)
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(gLibrary, location.path.c_str(), location.faceIndex, &face) != 0)
        face = nullptr;
    cache[key] = face;
    return face;
}

// Looks in the font's own cache, then in the caches of its fallbacks, then among the installed
// fonts. Fallbacks are asked only for faces they already hold, not to load one. Their face is
// returned without being entered here: it stays theirs to close, and a second entry would close it
// twice. A null entry counts as found and ends the search.
FontFace FindFace(FontFaceCache& cache, const FontKey& key, const std::vector<PPtr<Font>>& fallbacks)
{
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    for (const PPtr<Font>& fallback : fallbacks)
    {
        Font* font = fallback.Get();
        if (font == nullptr)
            continue;
        auto other = font->GetFaceCache().find(key);
        if (other != font->GetFaceCache().end())
            return other->second;
    }
    return LoadOSFontFace(cache, key);
}

// When the styled face is absent or lacks the glyph, the family's plain face is tried, and
// RenderGlyph then makes the bold or the slant itself. FT_Get_Char_Index gives 0 for a character
// the face does not have.
FontFace FindFaceWithGlyph(FontFaceCache& cache, const FontKey& key, const std::vector<PPtr<Font>>& fallbacks,
                           unsigned int character)
{
    FontFace face = FindFace(cache, key, fallbacks);
    if (face != nullptr && FT_Get_Char_Index(face, character) != 0)
        return face;
    if (key.style != 0)
    {
        face = FindFace(cache, FontKey{key.name, 0}, fallbacks);
        if (face != nullptr && FT_Get_Char_Index(face, character) != 0)
            return face;
    }
    return nullptr;
}

// The mono flags also carry a render mode in bits 16 to 19, which RenderGlyph reads back. The
// other flags leave those bits 0, the normal 8-bit mode.
FT_Int32 LoadFlagsOfMode(int mode)
{
    // The mode comes from the font's data.
    VELTO_FAIL_IF_V(mode < kFontRenderingSmooth || mode > kFontRenderingOSDefault, "Unknown font rendering mode.",
                    FT_LOAD_NO_HINTING);
    switch (mode)
    {
        case kFontRenderingHinted:
            return FT_LOAD_DEFAULT;
        case kFontRenderingHintedMono:
            return FT_LOAD_TARGET_MONO;
        default: // smooth and the OS default: no hinting
            return FT_LOAD_NO_HINTING;
    }
}
} // namespace

void InitializeFreeType()
{
    if (gLibrary != nullptr)
        return;
    if (gFallbackFontNames == nullptr)
        gFallbackFontNames = new std::vector<std::string>();
    // A local is enough here, since InitFreeTypeLibrary copies the callbacks into its own record.
    FT_MemoryRec_ callbacks;
    callbacks.user = nullptr;
    callbacks.alloc = &FreeTypeAlloc;
    callbacks.free = &FreeTypeFree;
    callbacks.realloc = &FreeTypeRealloc;
    if (InitFreeTypeLibrary(&gLibrary, callbacks) != 0)
    {
        gLibrary = nullptr;
        ErrorString("Could not initialize FreeType");
    }
    gLibraryCreated = true;
}

void CleanupFreeType()
{
    // The bitmap's pixels are freed through the library, so this comes before the library ends.
    // Clearing the flag lets RenderGlyph initialize the bitmap anew after a restart.
    if (gConversionBitmapInitialized && gLibrary != nullptr)
        FT_Bitmap_Done(gLibrary, &gConversionBitmap);
    gConversionBitmapInitialized = false;
    // Faces still open belong to fonts that outlive the library: close them
    // first, the library would free them under the fonts.
    std::vector<Object*> fonts;
    FindAllObjectsDerivedFrom(kClassFont, fonts, false);
    for (Object* o : fonts)
        static_cast<Font*>(o)->CloseFacesForShutdown();
    if (gLibraryCreated && gLibrary != nullptr)
        DoneFreeTypeLibrary(gLibrary);
    gLibrary = nullptr;
    gLibraryCreated = false;
    ResetSystemFontState();
    delete gFallbackFontNames;
    gFallbackFontNames = nullptr;
}

bool IsFreeTypeInitialized()
{
    return gLibrary != nullptr;
}

// Forgets found, listed and failed locations alike, so the next lookup asks the system again.
// Faces already open in the fonts' caches are not touched.
void ResetSystemFontState()
{
    delete gOSFontMap;
    gOSFontMap = nullptr;
    delete gScannedFontFiles;
    gScannedFontFiles = nullptr;
}

// Filled on first use; the order is the search order, so the platform's names come after the fixed
// families and "LastResort" is tried last. The reference holds until CleanupFreeType deletes the
// list.
const std::vector<std::string>& GetFallbackFontNames()
{
    if (gFallbackFontNames == nullptr)
        gFallbackFontNames = new std::vector<std::string>();
    if (gFallbackFontNames->empty())
    {
        *gFallbackFontNames = {"Arial", "Arial Unicode MS", "Microsoft Sans Serif", "Microsoft YaHei",
                               "Gulim", "MS Gothic"};
        for (const std::string& name : GetPlatformFallbackFontNames())
            gFallbackFontNames->push_back(name);
        gFallbackFontNames->push_back("LastResort");
    }
    return *gFallbackFontNames;
}

std::vector<std::string> GetOSInstalledFontNames()
{
    if (gOSFontMap == nullptr)
    {
        EnsureOSFontMaps();
        // Listing opens no font file: the entries get index -1, and LoadOSFontFace works out the
        // real face when one is asked for.
        for (const SystemFontInfo& info : EnumerateSystemFonts())
            if (!info.family.empty())
                AddOSFont(FontKey{info.family, (info.bold ? kStyleBold : 0) | (info.italic ? kStyleItalic : 0)},
                          OSFontLocation{info.path, -1});
    }
    // Indexed by the style bits: 1 is bold, 2 italic, 3 both. FindFaceForCharacter takes these
    // suffixes off again, so "Arial Bold" from this list can serve as a font name.
    static const char* const kSuffixes[4] = {"", " Bold", " Italic", " Bold Italic"};
    std::vector<std::string> names;
    for (const auto& entry : *gOSFontMap)
    {
        const int style = entry.first.style;
        names.push_back(entry.first.name + (style >= 0 && style < 4 ? kSuffixes[style] : ""));
    }
    return names;
}

namespace TextRenderingPrivate
{
void Font::CloseFaces()
{
    // Faces shared by key (a bold file also answering the normal style) are
    // distinct FreeType faces; each closes once.
    if (gLibrary != nullptr)
        for (auto& entry : m_FaceCache)
            if (entry.second != nullptr)
                FT_Done_Face(entry.second);
    // The entries go even when the library is gone, so no stale handle stays behind.
    m_FaceCache.clear();
}

void Font::CloseFacesForShutdown()
{
    CloseFaces();
}

// Opens the font's own file, then fills in the metrics. With faces already in the cache the first
// part is skipped, so a repeated call does not open the file again over handles still in use.
void Font::LoadDynamicFont()
{
    if (!m_FontData->empty() && m_FaceCache.empty() && gLibrary != nullptr)
    {
        // The faces read m_FontData for as long as they are open: whatever
        // replaces those bytes closes them first (SetFontData, a read).
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(gLibrary, reinterpret_cast<const FT_Byte*>(m_FontData->data()),
                               FT_Long(m_FontData->size()), 0, &face) != 0)
            ErrorString("Failed to load font from memory");
        else
        {
            const std::string family =
                face->family_name != nullptr ? face->family_name : std::string("Unreadeable font name.");
            if (m_FontNames.empty() || m_FontNames[0] != family)
                m_FontNames.insert(m_FontNames.begin(), family);
            const int style = StyleOfFace(face);
            m_FaceCache[FontKey{family, style}] = face;
            // Searches fall back to style 0, and ComputeFaceMetrics asks for nothing else, so a
            // bold or italic file is also entered under the normal style. It needs a handle of its
            // own: CloseFaces would close a shared one twice.
            if (style != 0)
            {
                FT_Face normal = nullptr;
                if (FT_New_Memory_Face(gLibrary, reinterpret_cast<const FT_Byte*>(m_FontData->data()),
                                       FT_Long(m_FontData->size()), 0, &normal) == 0)
                    m_FaceCache[FontKey{family, 0}] = normal;
            }
        }
    }
    // An ascent of 0 stands for metrics not yet known; any other value keeps both fields. The
    // fallback families are tried only when none of the font's own names has a face, and if they
    // fail too, the old values stay.
    if (m_Ascent == 0.0f)
    {
        float ascent = 0.0f, lineSpacing = 0.0f;
        if (ComputeFaceMetrics(m_FontNames, m_FontSize, ascent, lineSpacing) ||
            ComputeFaceMetrics(GetFallbackFontNames(), m_FontSize, ascent, lineSpacing))
        {
            m_Ascent = ascent;
            m_LineSpacing = lineSpacing;
        }
    }
}

// The first name with a face decides. Face units are scaled to pixels: with 2000 units per EM at
// 20 pixels, an ascender of 1600 gives 16 and a height of 2400 gives a line spacing of 24. The
// outputs are untouched when false is returned.
bool Font::ComputeFaceMetrics(const std::vector<std::string>& names, int size, float& ascent, float& lineSpacing)
{
    for (const std::string& name : names)
    {
        FT_Face face = FindFace(m_FaceCache, FontKey{name, 0}, m_FallbackFonts);
        if (face == nullptr)
            continue;
        // A height of 0 means the same as the width.
        FT_Set_Pixel_Sizes(face, FT_UInt(size), 0);
        const float ppem = face->size != nullptr ? float(face->size->metrics.y_ppem) : 0.0f;
        const float upem = face->units_per_EM != 0 ? float(face->units_per_EM) : 1.0f;
        ascent = float(face->ascender) * ppem / upem;
        lineSpacing = float(face->height) * ppem / upem;
        return true;
    }
    return false;
}

// Each of the font's names is tried as written, then with its trait words read as style bits. The
// fallback families come only after all of the font's names have failed, so a later name of the
// font still beats them.
FontFace Font::FindFaceForCharacter(int style, unsigned int character)
{
    for (const std::string& name : m_FontNames)
    {
        if (FontFace face = FindFaceWithGlyph(m_FaceCache, FontKey{name, style}, m_FallbackFonts, character))
            return face;
        // "Family Bold Italic" names the family with traits.
        std::string stripped = name;
        int strippedStyle = style;
        const size_t bold = stripped.size() >= 5 ? stripped.find(" Bold") : std::string::npos;
        if (bold != std::string::npos)
        {
            // "Arial Bold Italic" first becomes "Arial Italic" and then "Arial", with both style
            // bits added to the requested ones.
            stripped.erase(bold, 5);
            strippedStyle |= kStyleBold;
        }
        const size_t italic = stripped.size() >= 7 ? stripped.find(" Italic") : std::string::npos;
        if (italic != std::string::npos)
        {
            stripped.erase(italic, 7);
            strippedStyle |= kStyleItalic;
        }
        if (FontFace face =
                FindFaceWithGlyph(m_FaceCache, FontKey{stripped, strippedStyle}, m_FallbackFonts, character))
            return face;
    }
    for (const std::string& name : GetFallbackFontNames())
        if (FontFace face = FindFaceWithGlyph(m_FaceCache, FontKey{name, style}, m_FallbackFonts, character))
            return face;
    return nullptr;
}

// True with a null bitmap is a glyph without texels, such as a space, whose advance still counts.
// On false, out is left as it was.
bool Font::RenderGlyph(unsigned int character, int size, int style, RenderedGlyph& out)
{
    if (gLibrary == nullptr)
        return false;
    if (size == 0)
        size = m_FontSize;
    FT_Face face = FindFaceForCharacter(style, character);
    if (face == nullptr)
    {
        // The built-in font searches with its own names and cache, so a face found there stays its
        // own. If this font is the built-in one, that search has just failed and is not repeated.
        Font* builtin = dynamic_instanceid_cast<Font>(GetBuiltinResource(kClassFont, "Arial.ttf"));
        if (builtin == nullptr || builtin == this)
            return false;
        face = builtin->FindFaceForCharacter(style, character);
        if (face == nullptr)
            return false;
    }
    // Synthetic styles: widen for bold, shear for italic, unless the face has them.
    FT_Matrix matrix;
    // The matrix is 16.16 fixed point: 0x14000 widens by 1.25, and 0x4000 shifts x by a quarter of
    // the height.
    matrix.xx = (style & kStyleBold) && !(face->style_flags & FT_STYLE_FLAG_BOLD) ? 0x14000 : 0x10000;
    matrix.xy = (style & kStyleItalic) && !(face->style_flags & FT_STYLE_FLAG_ITALIC) ? 0x4000 : 0;
    matrix.yx = 0;
    matrix.yy = 0x10000;
    // Transform and size stay set on the face, which other styles, sizes and fonts may share, so
    // both are set again for each glyph, even when the matrix changes nothing.
    FT_Set_Transform(face, &matrix, nullptr);
    // The size is in 64ths of a point, and at 72 dpi a point is a pixel: size 16 goes in as 1024.
    // The width of 0 means the same as the height.
    if (FT_Set_Char_Size(face, 0, FT_F26Dot6(size) * 64, 72, 72) != 0)
        return false;
    const FT_UInt glyph = FT_Get_Char_Index(face, character);
    if (glyph == 0)
        return false;
    const FT_Int32 loadFlags = LoadFlagsOfMode(m_FontRenderingMode);
    if (FT_Load_Glyph(face, glyph, loadFlags) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    // A glyph loaded as an embedded bitmap needs no rendering. For an outline the mode comes out
    // of the load flags: the mono target 0x20000 shifts down to 2, FT_RENDER_MODE_MONO.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, static_cast<FT_Render_Mode>((loadFlags >> 16) & 15)) != 0)
        return false;
    const FT_Bitmap* bitmap = &slot->bitmap;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY)
    {
        if (!gConversionBitmapInitialized)
        {
            FT_Bitmap_Init(&gConversionBitmap);
            gConversionBitmapInitialized = true;
        }
        // The levels come from the source's mode: the converted bitmap's
        // grey count can be left over from an earlier conversion (LCD
        // sources come out as full bytes already).
        int levels = 256;
        if (bitmap->pixel_mode == FT_PIXEL_MODE_MONO)
            levels = 2;
        else if (bitmap->pixel_mode == FT_PIXEL_MODE_GRAY2)
            levels = 4;
        else if (bitmap->pixel_mode == FT_PIXEL_MODE_GRAY4)
            levels = 16;
        if (FT_Bitmap_Convert(gLibrary, bitmap, &gConversionBitmap, 4) != 0)
            return false;
        bitmap = &gConversionBitmap;
        if (levels != 256)
        {
            // Converted pixels hold level numbers, not coverage, and would look almost black
            // unscaled. With 2 levels, 1 becomes 255; with 4 levels, 2 becomes 170.
            const float scale = 1.0f / float(levels - 1);
            const size_t bytes = size_t(std::abs(gConversionBitmap.pitch)) * gConversionBitmap.rows;
            for (size_t i = 0; i < bytes; ++i)
            {
                // The cap keeps the product within 255, so it fits the byte.
                const float level = std::min(float(gConversionBitmap.buffer[i]), float(levels - 1));
                gConversionBitmap.buffer[i] = uint8_t(level * scale * 255.0f);
            }
        }
    }
    // Rows that run upwards or are narrower than their width are no 8-bit
    // image the atlas can copy.
    if (bitmap->pitch < 0 || (bitmap->rows != 0 && unsigned(bitmap->pitch) < bitmap->width))
        return false;
    out.width = int(bitmap->width);
    out.rows = int(bitmap->rows);
    out.pitch = bitmap->pitch;
    // The quad starts at the bitmap's top, measured from the font's ascent, and extends downwards:
    // a top of 12 with an ascent of 15 and 10 rows gives y = -3 and height -10. The ascent is this
    // font's, even when the face came from another one.
    out.rect =
        Rectf(float(slot->bitmap_left), float(slot->bitmap_top) - m_Ascent, float(bitmap->width), -float(bitmap->rows));
    // The advance is in 64ths of a pixel and is rounded to whole pixels, halves up: 590 is about
    // 9.2 and gives 9, 608 is 9.5 and gives 10.
    out.advance = std::floor(float(slot->advance.x) / 64.0f + 0.5f);
    // The pointer leads into the face's glyph slot or the shared conversion bitmap, neither owned
    // by the caller. The next glyph rendered may overwrite it, so the texels have to be copied
    // before that.
    out.bitmap = out.width * out.rows != 0 ? bitmap->buffer : nullptr;
    return true;
}
} // namespace TextRenderingPrivate
