// VeltoEngine.Font, GUIText and TextGenerator: the native side of their
// internal calls. A managed TextGenerator owns one native TextGenerator
// record (created by Init, freed by Dispose_cpp) in its pointer field.
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "core/math/Color.h"
#include "core/utility/UTF16Buffer.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/GUIText.h"
#include "Runtime/text/TextGenerator.h"
#include "Runtime/text/TextMeshGeneratorFont.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
using TextRenderingPrivate::TextGenerator;
using TextRenderingPrivate::UICharInfo;
using TextRenderingPrivate::UILineInfo;

// The managed CharacterInfo: the native record with the flipped flag where
// the native one keeps its last-used frame, and the font's ascent last.
struct ManagedCharacterInfo // 56 bytes
{
    // The character code. It is signed here and unsigned in the native record, so it is cast in
    // both directions.
    int32_t index;
    Rectf uv;
    Rectf vert;
    float width;
    int32_t size;
    int32_t style;
    // One byte: written as 0 or 1, and read back as true for any non-zero value.
    uint8_t flipped;
    // Fills offsets 49 to 51, so that ascent starts at offset 52 and the record ends at 56.
    uint8_t padding[3];
    // Belongs to the font and not to the character, so it is the same in every record of one font.
    // The characterInfo setter ignores it.
    int32_t ascent;
};
// The characterInfo setter steps through the managed array with a literal 56, and the getter hands
// over a raw block of these records. A change of size would shift the records after the first, so
// it stops the build here.
static_assert(sizeof(ManagedCharacterInfo) == 56, "the managed CharacterInfo is 56 bytes");

// Looks the manager up on each call and keeps no copy, so a null result holds for that one call.
// Callers have to test for it.
const CommonScriptingClasses* Classes()
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? &manager->GetCommonClasses() : nullptr;
}

// The pointer to member lets a caller name the class it wants while the null test stays in one
// place. The result is null when there is no manager.
ScriptingClassPtr ClassOr(ScriptingClassPtr CommonScriptingClasses::*member)
{
    const CommonScriptingClasses* c = Classes();
    return c != nullptr ? c->*member : nullptr;
}

// Drops the fraction towards zero: 12.9 gives 12 and -12.9 gives -12. Casting a float that doesn't
// fit in the integer is undefined in C++, so NaN and out-of-range values are dealt with before the
// cast.
int32_t TruncateToInt(float v)
{
    // NaN is the one value that doesn't equal itself; it becomes 0.
    if (!(v == v))
        return 0;
    // 2147483520 is the largest float below 2^31. That value, anything above it and positive
    // infinity all give INT32_MAX.
    if (v >= 2147483520.0f)
        return INT32_MAX;
    // -2^31 is exact as a float, so this limit loses nothing; negative infinity ends here too.
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Makes one managed string per name, in the same order. An empty list asks for an array of length
// 0, not for null.
ScriptingArrayPtr NewStringArray(const std::vector<std::string>& names)
{
    ScriptingArrayPtr array =
        NewScriptingArray(ClassOr(&CommonScriptingClasses::systemString), 8, static_cast<int>(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        SetScriptingArrayElement(array, static_cast<int>(i),
                                 reinterpret_cast<ScriptingObjectPtr>(NewScriptingString(names[i].c_str())));
    return array;
}

// A null array counts as an empty one. A null element becomes an empty string and is not skipped,
// so the results keep the positions of the managed array.
std::vector<std::string> StringsOf(ScriptingArrayPtr array)
{
    std::vector<std::string> out;
    const int n = array != nullptr ? GetScriptingArrayLength(array) : 0;
    for (int i = 0; i < n; ++i)
    {
        ScriptingStringPtr s = reinterpret_cast<ScriptingStringPtr>(GetScriptingArrayElement(array, i));
        out.push_back(s != nullptr ? std::string(ScriptingStringToUTF8(s).c_str()) : std::string());
    }
    return out;
}

// ---- GUIText ----

void GUIText_Set_Custom_PropText(ScriptingObjectPtr self, ICallString value)
{
    ResolveSelf<GUIText>(self)->SetText(std::string(value.ToUTF8().c_str()));
}

// ---- Font ----

ScriptingArrayPtr Font_CUSTOM_GetOSInstalledFontNames()
{
    return NewStringArray(GetOSInstalledFontNames());
}

void Font_CUSTOM_Internal_CreateFont(ScriptingObjectPtr self, ICallString name)
{
    // A null name is turned into an empty one before any conversion to UTF-8 is tried.
    const std::string n = name.IsNull() ? std::string() : std::string(name.ToUTF8().c_str());
    // The callback names the new native font. It captures n by reference, so n has to outlive this
    // call, which it does as a local of this function.
    CreateNativeForScriptingWrapper<Font>(self, [&](Font& font) { font.SetName(n.c_str()); });
}

void Font_CUSTOM_Internal_CreateDynamicFont(ScriptingObjectPtr self, ScriptingArrayPtr names, int32_t size)
{
    Font* font = Font::CreateDynamicFont(StringsOf(names), size);
    // The native font is made first and tied to the managed object afterwards. If creation gives
    // null, the managed object is left unconnected and no exception is raised here.
    if (font != nullptr)
        ConnectScriptingWrapper(self, *font);
}

ScriptingObjectPtr Font_Get_Custom_PropMaterial(ScriptingObjectPtr self)
{
    return GetOrCreateScriptingObject(static_cast<Material*>(ResolveSelf<Font>(self)->GetMaterial()));
}

void Font_Set_Custom_PropMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    Font* font = ResolveSelf<Font>(self);
    PPtr<Material> p;
    // Null becomes ID 0, which clears the reference. Only the ID is taken from the wrapper, so the
    // native material isn't resolved here.
    p.SetInstanceID(material != nullptr ? GetInstanceIDOfScriptingObject(material) : 0);
    font->SetMaterial(p);
}

// The character is a single UTF-16 unit, so one beyond U+FFFF, which takes two units, can't be
// asked for in one call.
ScriptingBool Font_CUSTOM_HasCharacter(ScriptingObjectPtr self, uint16_t c)
{
    return ResolveSelf<Font>(self)->HasCharacter(c, 0, 0) ? 1 : 0;
}

ScriptingArrayPtr Font_Get_Custom_PropFontNames(ScriptingObjectPtr self)
{
    return NewStringArray(ResolveSelf<Font>(self)->GetFontNames());
}

void Font_Set_Custom_PropFontNames(ScriptingObjectPtr self, ScriptingArrayPtr names)
{
    ResolveSelf<Font>(self)->SetFontNames(StringsOf(names));
}

// Copies the font's records field by field into the managed layout, since the two structs differ
// after style. The result is a snapshot: changing the array has no effect on the font until it
// goes back through the setter.
ScriptingArrayPtr Font_Get_Custom_PropCharacterInfo(ScriptingObjectPtr self)
{
    Font* font = ResolveSelf<Font>(self);
    const std::vector<CharacterInfo>& records = font->GetCharacterRects();
    std::vector<ManagedCharacterInfo> out(records.size());
    for (size_t i = 0; i < records.size(); ++i)
    {
        const CharacterInfo& r = records[i];
        ManagedCharacterInfo& m = out[i];
        // Clears the record first. The padding is a named member, so its bytes become zero as
        // well.
        m = ManagedCharacterInfo{};
        m.index = static_cast<int32_t>(r.index);
        m.uv = r.uv;
        m.vert = r.vert;
        m.width = r.width;
        m.size = r.size;
        m.style = r.style;
        m.flipped = r.flipped ? 1 : 0;
        // The font's ascent as a whole number, the same conversion that the ascent property uses,
        // so the two agree.
        m.ascent = TruncateToInt(font->GetAscent());
    }
    return CreateScriptingArrayFromValues(ClassOr(&CommonScriptingClasses::characterInfo), out.data(),
                                          static_cast<int>(out.size()));
}

// Replaces the font's whole set of records with those of the array. A null or empty array
// therefore sets an empty list.
void Font_Set_Custom_PropCharacterInfo(ScriptingObjectPtr self, ScriptingArrayPtr array)
{
    Font* font = ResolveSelf<Font>(self);
    const int n = array != nullptr ? GetScriptingArrayLength(array) : 0;
    // The records start from their defaults, so what the managed struct doesn't carry, such as the
    // last-used frame, is not taken from the font's old records.
    std::vector<CharacterInfo> records(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        // Refers to the element inside the managed array without copying it. The step of 56 is the
        // size checked by the static_assert above.
        const ManagedCharacterInfo& m =
            *static_cast<const ManagedCharacterInfo*>(GetScriptingArrayElementAddress(array, i, 56));
        CharacterInfo& r = records[static_cast<size_t>(i)];
        r.index = static_cast<unsigned int>(m.index);
        r.uv = m.uv;
        r.vert = m.vert;
        r.width = m.width;
        r.size = m.size;
        r.style = m.style;
        // The byte is compared with zero rather than copied, so that any non-zero value counts as
        // true.
        r.flipped = m.flipped != 0;
    }
    font->SetCharacterRects(records);
}

void Font_CUSTOM_RequestCharactersInTexture(ScriptingObjectPtr self, ICallString characters, int32_t size,
                                            int32_t style)
{
    Font* font = ResolveSelf<Font>(self);
    // A named local, so the converted characters stay alive for the whole request. The length
    // passed on is that of the UTF-16 text, not of the UTF-8 form it was made from.
    const UTF16Buffer text(characters.ToUTF8().c_str());
    font->RequestCharactersInTexture(text.GetCharacters(), text.GetLength(), size, style);
}

// Describes one character as it now stands in the font texture. On a return of 0, info is left
// untouched, so the caller must test the result before reading it.
ScriptingBool Font_CUSTOM_GetCharacterInfo(ScriptingObjectPtr self, uint16_t c, ManagedCharacterInfo* info,
                                           int32_t size, int32_t style)
{
    Font* font = ResolveSelf<Font>(self);
    // Nothing is requested here. The character must already be in the texture at this same size
    // and style, for example after RequestCharactersInTexture; having it at size 16 does not
    // answer for size 20.
    if (!font->HasCharacterInTexture(c, size, style))
        return 0;
    info->index = c;
    info->size = size;
    info->style = style;
    // The native call needs a bool to write to, while the managed field is a byte, so the flag
    // goes through a local.
    bool flipped = false;
    // The vertex rectangle goes before the UV rectangle here, the reverse of their order in the
    // struct. Both have the same type, so the compiler would not notice a swap.
    font->GetCharacterRenderInfo(c, size, style, info->vert, info->uv, flipped);
    info->flipped = flipped ? 1 : 0;
    info->width = font->GetCharacterWidth(c, size, style);
    info->ascent = TruncateToInt(font->GetAscent());
    return 1;
}

ScriptingBool Font_Get_Custom_PropDynamic(ScriptingObjectPtr self)
{
    return ResolveSelf<Font>(self)->IsDynamic() ? 1 : 0;
}

int32_t Font_Get_Custom_PropAscent(ScriptingObjectPtr self)
{
    return TruncateToInt(ResolveSelf<Font>(self)->GetAscent());
}

int32_t Font_Get_Custom_PropLineHeight(ScriptingObjectPtr self)
{
    // The managed line height is the font's line spacing with the fraction dropped: 13.8 is
    // reported as 13.
    return TruncateToInt(ResolveSelf<Font>(self)->GetLineSpacing());
}

int32_t Font_Get_Custom_PropFontSize(ScriptingObjectPtr self)
{
    return ResolveSelf<Font>(self)->GetFontSize();
}

// The managed font's "InvokeTextureRebuilt_Internal" after an atlas rebuild.
void InvokeManagedTextureRebuilt(Font& font)
{
    // The callback quietly does nothing when there is no manager, no such managed method or no
    // wrapper for the font.
    const CommonScriptingClasses* classes = Classes();
    if (classes == nullptr || classes->font_InvokeTextureRebuilt_Internal == nullptr)
        return;
    // Makes a wrapper if the font has none, so fonts that managed code hasn't touched are reported
    // too.
    ScriptingObjectPtr wrapper = GetOrCreateScriptingObject(&font);
    if (wrapper == nullptr)
        return;
    ScriptingInvocation invocation(classes->font_InvokeTextureRebuilt_Internal);
    // The font goes in as an ordinary argument; the invocation is given a method and no target
    // object.
    invocation.arguments.AddObject(wrapper);
    invocation.Invoke();
}

// ---- TextGenerator ----

void TextGenerator_CUSTOM_Init(ScriptingObjectPtr self)
{
    // Overwrites the pointer field without looking at its old value, so it must run once per
    // managed object; a second run would leave the first record with no owner.
    SetNativePtrOfScriptingObject(self, NewFinalizedNative<TextGenerator>());
}

void TextGenerator_CUSTOM_Dispose_cpp(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return;
    // Read straight from the object's field, and it may be null. In that case the rest is
    // harmless, since deleting null does nothing.
    TextGenerator* native = *reinterpret_cast<TextGenerator**>(reinterpret_cast<char*>(self) + 16);
    // Cleared, so a second Dispose (or the finalizer after Dispose) does nothing.
    SetNativePtrOfScriptingObject(self, nullptr);
    delete native;
}

// Gathers the managed arguments into one settings record, lays the text out and returns whether
// the generator is valid afterwards. The results stay in the generator and are fetched by the
// vertex, character and line calls below.
ScriptingBool TextGenerator_CUSTOM_INTERNAL_CALL_Populate_Internal_cpp(
    ScriptingObjectPtr self, ICallString str, ScriptingObjectPtr font, ColorRGBA* color, int32_t fontSize,
    float scaleFactor, float lineSpacing, int32_t style, ScriptingBool richText, ScriptingBool resizeTextForBestFit,
    int32_t resizeTextMinSize, int32_t resizeTextMaxSize, int32_t verticalOverflow, int32_t horizontalOverflow,
    ScriptingBool updateBounds, int32_t anchor, float extentsX, float extentsY, float pivotX, float pivotY,
    ScriptingBool generateOutOfBounds)
{
    TextGenerator* gen = ResolvePtrSelf<TextGenerator>(self);
    const UTF16Buffer text(str.ToUTF8().c_str());
    // A null reference and a wrapper with no native font both end up as null here, and the text is
    // then populated without a font source.
    Font* native = font != nullptr ? static_cast<Font*>(GetCachedPtrOfScriptingObject(font)) : nullptr;

    TextRenderingPrivate::TextGeneratorSettings s;
    // The colour is read through its pointer without a test, so it must not be null.
    s.color = ColorRGBAToColor32(*color);
    s.fontSize = fontSize;
    s.scaleFactor = scaleFactor;
    s.lineSpacing = lineSpacing;
    s.style = style;
    s.richText = richText != 0;
    s.bestFit = resizeTextForBestFit != 0;
    s.minSize = resizeTextMinSize;
    s.maxSize = resizeTextMaxSize;
    s.verticalOverflow = verticalOverflow;
    s.horizontalOverflow = horizontalOverflow;
    s.updateBounds = updateBounds != 0;
    s.anchor = anchor;
    // Extents and pivot arrive as separate floats and are paired up again, x before y.
    s.extents = Vector2f(extentsX, extentsY);
    s.pivot = Vector2f(pivotX, pivotY);
    s.generateOutOfBounds = generateOutOfBounds != 0;
    if (native != nullptr)
    {
        // The source lives on the stack for this block alone, so the generator may use it during
        // Populate but not afterwards.
        TextRenderingPrivate::FontLayoutSource source(*native);
        gen->Populate(text.GetCharacters(), text.GetLength(), &source, s);
    }
    else
        gen->Populate(text.GetCharacters(), text.GetLength(), nullptr, s);
    // Resolves the managed object again instead of using gen, so the answer comes from the record
    // its pointer field holds once Populate has returned.
    return ResolvePtrSelf<TextGenerator>(self)->IsValid() ? 1 : 0;
}

void TextGenerator_CUSTOM_INTERNAL_get_rectExtents(ScriptingObjectPtr self, Rectf* out)
{
    *out = ResolvePtrSelf<TextGenerator>(self)->GetRectExtents();
}

int32_t TextGenerator_Get_Custom_PropVertexCount(ScriptingObjectPtr self)
{
    // No IsValid test is made here, unlike in the character and line counts, which report 0 for an
    // invalid generator.
    return ResolvePtrSelf<TextGenerator>(self)->GetVertexCount();
}

// Fills a list the caller owns, so one list can serve many calls. A null list raises before the
// generator is even resolved.
void TextGenerator_CUSTOM_GetVerticesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    if (list == nullptr)
        RaiseArgumentException("The results list cannot be null");
    const dynamic_array<UIVertex>& v = ResolvePtrSelf<TextGenerator>(self)->GetVertices();
    FillScriptingListFromValues(list, ClassOr(&CommonScriptingClasses::uiVertex), v.data(), static_cast<int>(v.size()));
}

ScriptingArrayPtr TextGenerator_CUSTOM_GetVerticesArray(ScriptingObjectPtr self)
{
    TextGenerator* gen = ResolvePtrSelf<TextGenerator>(self);
    // The length is GetVertexCount, so the array is as long as the vertexCount property says; the
    // list call above goes by the size of the buffer.
    return CreateScriptingArrayFromValues(ClassOr(&CommonScriptingClasses::uiVertex), gen->GetVertices().data(),
                                          gen->GetVertexCount());
}

int32_t TextGenerator_Get_Custom_PropCharacterCount(ScriptingObjectPtr self)
{
    TextGenerator* gen = ResolvePtrSelf<TextGenerator>(self);
    // An invalid generator reports 0, whatever its character buffer still holds.
    return gen->IsValid() ? static_cast<int32_t>(gen->GetCharacters().size()) : 0;
}

void TextGenerator_CUSTOM_GetCharactersInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    if (list == nullptr)
        RaiseArgumentException("The results list cannot be null");
    // Takes the buffer at its full size, without the IsValid test made by the count and the array
    // call.
    const dynamic_array<UICharInfo>& c = ResolvePtrSelf<TextGenerator>(self)->GetCharacters();
    FillScriptingListFromValues(list, ClassOr(&CommonScriptingClasses::uiCharInfo), c.data(),
                                static_cast<int>(c.size()));
}

ScriptingArrayPtr TextGenerator_CUSTOM_GetCharactersArray(ScriptingObjectPtr self)
{
    TextGenerator* gen = ResolvePtrSelf<TextGenerator>(self);
    // The same rule as in the character count, so array length and count agree. With n at 0 the
    // data pointer is still passed on, but no elements are asked for.
    const int n = gen->IsValid() ? static_cast<int>(gen->GetCharacters().size()) : 0;
    return CreateScriptingArrayFromValues(ClassOr(&CommonScriptingClasses::uiCharInfo), gen->GetCharacters().data(), n);
}

int32_t TextGenerator_Get_Custom_PropLineCount(ScriptingObjectPtr self)
{
    TextGenerator* gen = ResolvePtrSelf<TextGenerator>(self);
    // Follows the character count: lines are counted for a valid generator and otherwise reported
    // as 0.
    return gen->IsValid() ? static_cast<int32_t>(gen->GetLines().size()) : 0;
}

void TextGenerator_CUSTOM_GetLinesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    if (list == nullptr)
        RaiseArgumentException("The results list cannot be null");
    // A reference to the generator's own buffer, used at once; a later Populate may change what it
    // refers to.
    const dynamic_array<UILineInfo>& l = ResolvePtrSelf<TextGenerator>(self)->GetLines();
    FillScriptingListFromValues(list, ClassOr(&CommonScriptingClasses::uiLineInfo), l.data(),
                                static_cast<int>(l.size()));
}

ScriptingArrayPtr TextGenerator_CUSTOM_GetLinesArray(ScriptingObjectPtr self)
{
    TextGenerator* gen = ResolvePtrSelf<TextGenerator>(self);
    // Worked out as in the line count, so an invalid generator gives an array of length 0.
    const int n = gen->IsValid() ? static_cast<int>(gen->GetLines().size()) : 0;
    return CreateScriptingArrayFromValues(ClassOr(&CommonScriptingClasses::uiLineInfo), gen->GetLines().data(), n);
}

int32_t TextGenerator_Get_Custom_PropFontSizeUsedForBestFit(ScriptingObjectPtr self)
{
    return ResolvePtrSelf<TextGenerator>(self)->GetFontSizeUsedForBestFit();
}
} // namespace

void RegisterTextRenderingBindings()
{
    // The table covers three managed classes. A name with the INTERNAL_CALL_ or INTERNAL_get_
    // prefix stands for a function that takes or returns structs through pointers, so the prefix
    // and the native signature have to change together.
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.GUIText::set_text", &GUIText_Set_Custom_PropText},
        {"VeltoEngine.Font::GetOSInstalledFontNames", &Font_CUSTOM_GetOSInstalledFontNames},
        {"VeltoEngine.Font::Internal_CreateFont", &Font_CUSTOM_Internal_CreateFont},
        {"VeltoEngine.Font::Internal_CreateDynamicFont", &Font_CUSTOM_Internal_CreateDynamicFont},
        {"VeltoEngine.Font::get_material", &Font_Get_Custom_PropMaterial},
        {"VeltoEngine.Font::set_material", &Font_Set_Custom_PropMaterial},
        {"VeltoEngine.Font::HasCharacter", &Font_CUSTOM_HasCharacter},
        {"VeltoEngine.Font::get_fontNames", &Font_Get_Custom_PropFontNames},
        {"VeltoEngine.Font::set_fontNames", &Font_Set_Custom_PropFontNames},
        {"VeltoEngine.Font::get_characterInfo", &Font_Get_Custom_PropCharacterInfo},
        {"VeltoEngine.Font::set_characterInfo", &Font_Set_Custom_PropCharacterInfo},
        {"VeltoEngine.Font::RequestCharactersInTexture", &Font_CUSTOM_RequestCharactersInTexture},
        {"VeltoEngine.Font::GetCharacterInfo", &Font_CUSTOM_GetCharacterInfo},
        {"VeltoEngine.Font::get_dynamic", &Font_Get_Custom_PropDynamic},
        {"VeltoEngine.Font::get_ascent", &Font_Get_Custom_PropAscent},
        {"VeltoEngine.Font::get_lineHeight", &Font_Get_Custom_PropLineHeight},
        {"VeltoEngine.Font::get_fontSize", &Font_Get_Custom_PropFontSize},
        {"VeltoEngine.TextGenerator::Init", &TextGenerator_CUSTOM_Init},
        {"VeltoEngine.TextGenerator::Dispose_cpp", &TextGenerator_CUSTOM_Dispose_cpp},
        {"VeltoEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp",
         &TextGenerator_CUSTOM_INTERNAL_CALL_Populate_Internal_cpp},
        {"VeltoEngine.TextGenerator::INTERNAL_get_rectExtents", &TextGenerator_CUSTOM_INTERNAL_get_rectExtents},
        {"VeltoEngine.TextGenerator::get_vertexCount", &TextGenerator_Get_Custom_PropVertexCount},
        {"VeltoEngine.TextGenerator::GetVerticesInternal", &TextGenerator_CUSTOM_GetVerticesInternal},
        {"VeltoEngine.TextGenerator::GetVerticesArray", &TextGenerator_CUSTOM_GetVerticesArray},
        {"VeltoEngine.TextGenerator::get_characterCount", &TextGenerator_Get_Custom_PropCharacterCount},
        {"VeltoEngine.TextGenerator::GetCharactersInternal", &TextGenerator_CUSTOM_GetCharactersInternal},
        {"VeltoEngine.TextGenerator::GetCharactersArray", &TextGenerator_CUSTOM_GetCharactersArray},
        {"VeltoEngine.TextGenerator::get_lineCount", &TextGenerator_Get_Custom_PropLineCount},
        {"VeltoEngine.TextGenerator::GetLinesInternal", &TextGenerator_CUSTOM_GetLinesInternal},
        {"VeltoEngine.TextGenerator::GetLinesArray", &TextGenerator_CUSTOM_GetLinesArray},
        {"VeltoEngine.TextGenerator::get_fontSizeUsedForBestFit", &TextGenerator_Get_Custom_PropFontSizeUsedForBestFit},
    };
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
    // Hands the font code a function to call after an atlas rebuild. It is static because Set
    // receives its address, which has to stay valid after this function returns.
    static const ManagedFontTextureRebuilt kManagedRebuilt{&InvokeManagedTextureRebuilt};
    Service<const ManagedFontTextureRebuilt>::Set(&kManagedRebuilt);
}
