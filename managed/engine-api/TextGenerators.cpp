// VeltoEngine.TextGenerator, TextGenerationSettings, UICharInfo, UILineInfo,
// TextAnchor and the wrap modes: the internal-call wrappers, the cached
// population, the settings a non-dynamic font cannot honour, and the
// registration.
#include "managed/engine-api/TextGenerators.h"

#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Mathf.h"

#include <algorithm>

namespace VeltoEngine
{
namespace
{
// The internal calls below declare managed booleans as four-byte integers, so each bool is widened
// to exactly 1 or 0 before it crosses.
int32_t ToICallBool(bool value)
{
    return value ? 1 : 0;
}

// Equality by content, with identity tried first. That first test also makes two nulls equal,
// while null against an empty string is unequal.
bool SameString(String* a, String* b)
{
    if (a == b)
        return true;
    // The length test has to come before the comparison below, which is given only the end of a
    // and would otherwise read past the end of a shorter b.
    if (a == nullptr || b == nullptr || a->length != b->length)
        return false;
    // Character by character, with no case folding or culture rules: "Ab" and "AB" count as
    // different texts.
    return std::equal(a->Chars(), a->Chars() + a->length, b->Chars());
}

// A List`1 of the value class with room for capacity elements and none yet;
// null when the class is not there.
ambrel::List* NewValueList(ambrel::Class* element, int32_t capacity)
{
    if (element == nullptr)
        return nullptr;
    // The instance is built at run time from the open List`1 and the element class, so one helper
    // serves vertices, characters and lines.
    ambrel::Class* listClass = ambrel::GetGenericInstance(
        ambrel::FindClass(ambrel::GetCorlib(), "System.Collections.Generic", "List`1"), {element});
    auto* list = static_cast<ambrel::List*>(ambrel::NewObject(listClass));
    // A negative capacity is clamped to an empty array instead of turning into a huge unsigned
    // length. The element class given here must be the one the list was instantiated with.
    list->items = ambrel::NewArray(element, uintptr_t(std::max(capacity, 0)));
    list->size = 0;
    return list;
}

ambrel::Class* VertexClass()
{
    return ambrel::ClassOf<UIVertex>();
}

// The list members as registered: lists cross as System.Object (the class
// builder names no generic instances in signatures).
void GetVerticesAsObject(TextGenerator* self, ambrel::Object* list)
{
    // The cast does no run-time check, so the caller must really pass a list of UIVertex. The two
    // wrappers below expect UICharInfo and UILineInfo lists in the same way.
    self->GetVertices(static_cast<ambrel::List*>(list));
}
void GetCharactersAsObject(TextGenerator* self, ambrel::Object* list)
{
    self->GetCharacters(static_cast<ambrel::List*>(list));
}
void GetLinesAsObject(TextGenerator* self, ambrel::Object* list)
{
    self->GetLines(static_cast<ambrel::List*>(list));
}
ambrel::Object* VertsAsObject(TextGenerator* self)
{
    return self->get_verts();
}
ambrel::Object* CharactersAsObject(TextGenerator* self)
{
    return self->get_characters();
}
ambrel::Object* LinesAsObject(TextGenerator* self)
{
    return self->get_lines();
}

// Sends a collected generator through the same release as an explicit one, so an object dropped
// without Dispose still reaches Dispose_cpp.
void TextGeneratorFinalize(ambrel::Object* self)
{
    static_cast<TextGenerator*>(self)->Dispose();
}
} // namespace

// ---- TextGenerationSettings ----

bool TextGenerationSettings::Equals(TextGenerationSettings other)
{
    // The comparison stops at the first difference. Floats are matched with a tolerance, so
    // rounding noise in a colour or scale does not force a new layout.
    if (!Mathf::Approximately(color.r, other.color.r) || !Mathf::Approximately(color.g, other.color.g) ||
        !Mathf::Approximately(color.b, other.color.b) || !Mathf::Approximately(color.a, other.color.a))
        return false;
    if (fontSize != other.fontSize)
        return false;
    if (!Mathf::Approximately(scaleFactor, other.scaleFactor))
        return false;
    // The size limits count even when best fit is off: changing only the minimum from 10 to 12
    // makes the settings unequal and the text is laid out again.
    if (resizeTextMinSize != other.resizeTextMinSize || resizeTextMaxSize != other.resizeTextMaxSize)
        return false;
    if (!Mathf::Approximately(lineSpacing, other.lineSpacing))
        return false;
    if (fontStyle != other.fontStyle || richText != other.richText || textAnchor != other.textAnchor ||
        resizeTextForBestFit != other.resizeTextForBestFit || updateBounds != other.updateBounds)
        return false;
    if (horizontalOverflow != other.horizontalOverflow || verticalOverflow != other.verticalOverflow)
        return false;
    if (!Mathf::Approximately(generationExtents.x, other.generationExtents.x) ||
        !Mathf::Approximately(generationExtents.y, other.generationExtents.y) ||
        !Mathf::Approximately(pivot.x, other.pivot.x) || !Mathf::Approximately(pivot.y, other.pivot.y))
        return false;
    // Reached only when everything tested above matches. Engine-object equality is used here, not
    // a plain pointer comparison.
    return EngineObject::CompareBaseObjects(font, other.font);
}

// ---- TextGenerator ----

void TextGenerator::Ctor()
{
    // Fifty characters reserve 204 vertices, 51 character records and 20 lines.
    CtorWithCapacity(50);
}

// Allocates the three result lists once; later populations refill these same objects. No flag is
// set here, so the object must arrive zeroed for m_HasGenerated to read false before the first
// Populate.
void TextGenerator::CtorWithCapacity(int32_t initialCapacity)
{
    // Four vertices per character, plus one spare character: a capacity of 10 reserves (10 + 1) *
    // 4 = 44 vertices and, below, 11 character records. These are only starting sizes, as the
    // lists begin empty.
    m_Verts = NewValueList(VertexClass(), (initialCapacity + 1) * 4);
    m_Characters = NewValueList(ambrel::ClassOf<UICharInfo>(), initialCapacity + 1);
    m_Lines = NewValueList(ambrel::ClassOf<UILineInfo>(), 20);
    Init();
}

// No method of this class writes m_Ptr; the native generator behind it is the business of this
// call and of Dispose_cpp.
void TextGenerator::Init()
{
    AMBREL_ICALL("VeltoEngine.TextGenerator::Init()", void (*)(TextGenerator*))(this);
}

void TextGenerator::Dispose_cpp()
{
    AMBREL_ICALL("VeltoEngine.TextGenerator::Dispose_cpp()", void (*)(TextGenerator*))(this);
}

// The public release, registered as virtual to fulfil IDisposable. It leaves the managed lists,
// the remembered text and the cache flags as they were.
void TextGenerator::Dispose()
{
    Dispose_cpp();
}

// Answers from the previous run when text and settings both match it, returning the remembered
// result without a native call. A changed font size, say 14 to 15, goes on to PopulateAlways, and
// so does any call after Invalidate.
bool TextGenerator::Populate(String* str, TextGenerationSettings settings)
{
    // m_HasGenerated is needed besides the two comparisons: on a zeroed generator, a null string
    // with zeroed settings would match the remembered values although nothing had been generated.
    if (m_HasGenerated && SameString(str, m_LastString) && m_LastSettings.Equals(settings))
        return m_LastValid;
    return PopulateAlways(str, settings);
}

// Lays the text out unconditionally and records what Populate needs to recognise a repeat. The
// result is remembered even when it is false, so repeating a failed request returns false again
// without a new attempt.
bool TextGenerator::PopulateAlways(String* str, TextGenerationSettings settings)
{
    // Keeps a reference to the string, not a copy. get_characterCountVisible reads its length
    // later.
    m_LastString = str;
    m_HasGenerated = true;
    // All three lists now describe the previous text. Clearing the flags makes each getter refill
    // its list on the next read; without this they would keep returning the old layout.
    m_CachedVerts = false;
    m_CachedCharacters = false;
    m_CachedLines = false;
    // The settings are stored as requested, before validation. If a non-dynamic font is asked for
    // size 20 twice, the second request matches and stays quiet; storing the validated size 0
    // would make every repeat miss the cache and log the warning again.
    m_LastSettings = settings;
    const TextGenerationSettings v = ValidatedSettings(settings);
    m_LastValid = Populate_Internal(str, v);
    return m_LastValid;
}

// Strips the overrides that only dynamic fonts support, working on a by-value copy so the caller's
// settings stay unchanged. Size 24 in a non-normal style on a non-dynamic font comes back as size
// 0 and Normal.
TextGenerationSettings TextGenerator::ValidatedSettings(TextGenerationSettings settings)
{
    // The liveness test must come first because get_dynamic is called on the font itself. A font
    // that is not alive is treated like a non-dynamic one.
    if (ambrel::IsAlive(settings.font) && settings.font->get_dynamic())
        return settings;
    // One warning covers size and style together, and settings already at 0 and Normal pass
    // silently.
    if (settings.fontSize != 0 || settings.fontStyle != FontStyle::Normal)
    {
        Debug::LogWarning(ambrel::NewString(kSizeAndStyleWarning));
        settings.fontSize = 0;
        settings.fontStyle = FontStyle::Normal;
    }
    // Tested separately from size and style, so a single call can log both warnings.
    if (settings.resizeTextForBestFit)
    {
        Debug::LogWarning(ambrel::NewString(kBestFitWarning));
        settings.resizeTextForBestFit = false;
    }
    return settings;
}

// Measures by really laying the text out with overflow on both axes, so lines are not wrapped to
// the requested extents. The generator then holds this measuring layout, and the vertex, character
// and line getters reflect it until the next differing Populate.
float TextGenerator::GetPreferredWidth(String* str, TextGenerationSettings settings)
{
    settings.horizontalOverflow = HorizontalWrapMode::Overflow;
    settings.verticalOverflow = VerticalWrapMode::Overflow;
    // The width is read from the extents afterwards, so bounds are requested whatever the caller
    // had set.
    settings.updateBounds = true;
    // The result is ignored: the extents are read whether or not the population succeeded.
    // Measuring the same text with the same settings again is served from the cache.
    Populate(str, settings);
    return get_rectExtents().width;
}

// Unlike the width, this leaves the caller's horizontal mode alone, because wrapping decides how
// many lines the text takes and therefore its height.
float TextGenerator::GetPreferredHeight(String* str, TextGenerationSettings settings)
{
    settings.verticalOverflow = VerticalWrapMode::Overflow;
    settings.updateBounds = true;
    Populate(str, settings);
    return get_rectExtents().height;
}

bool TextGenerator::Populate_Internal(String* str, TextGenerationSettings v)
{
    Color color = v.color;
    // The order follows the call's signature, not the struct: updateBounds comes before the
    // anchor, for instance. Both wrap modes travel as plain integers, vertical first, so swapping
    // them would still compile. The text name and the function-pointer type must be changed
    // together.
    return AMBREL_ICALL(
               "VeltoEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp(VeltoEngine.TextGenerator,System."
               "String,VeltoEngine.Font,VeltoEngine.Color&,System.Int32,System.Single,System.Single,VeltoEngine."
               "FontStyle,System.Boolean,System.Boolean,System.Int32,System.Int32,System.Int32,System.Int32,System."
               "Boolean,VeltoEngine.TextAnchor,System.Single,System.Single,System.Single,System.Single,System."
               "Boolean)",
               int32_t(*)(TextGenerator*, String*, Font*, Color&, int32_t, float, float, FontStyle, int32_t, int32_t,
                          int32_t, int32_t, int32_t, int32_t, int32_t, TextAnchor, float, float, float, float,
                          int32_t))(this, str, v.font, color, v.fontSize, v.scaleFactor, v.lineSpacing, v.fontStyle,
                                    ToICallBool(v.richText), ToICallBool(v.resizeTextForBestFit), v.resizeTextMinSize,
                                    v.resizeTextMaxSize, int32_t(v.verticalOverflow), int32_t(v.horizontalOverflow),
                                    ToICallBool(v.updateBounds), v.textAnchor, v.generationExtents.x,
                                    v.generationExtents.y, v.pivot.x, v.pivot.y,
                                    ToICallBool(v.generateOutOfBounds)) != 0;
}

// The bounds come back through a reference. Starting from a zeroed rectangle means an unwritten
// result reads as zero size, not as stray memory.
Rect TextGenerator::get_rectExtents()
{
    Rect r{};
    AMBREL_ICALL("VeltoEngine.TextGenerator::INTERNAL_get_rectExtents(VeltoEngine.Rect&)",
                 void (*)(TextGenerator*, Rect&))
    (this, r);
    return r;
}

int32_t TextGenerator::get_vertexCount()
{
    return AMBREL_ICALL("VeltoEngine.TextGenerator::get_vertexCount()", int32_t(*)(TextGenerator*))(this);
}

int32_t TextGenerator::get_characterCount()
{
    return AMBREL_ICALL("VeltoEngine.TextGenerator::get_characterCount()", int32_t(*)(TextGenerator*))(this);
}

// Derives the count from the vertices: four per character, with one group of four left out. 24
// vertices give (24 - 4) / 4 = 5.
int32_t TextGenerator::get_characterCountVisible()
{
    // Null or empty text answers 0 without asking the native side, and also protects the length
    // read below.
    if (m_LastString == nullptr || m_LastString->length == 0)
        return 0;
    // With no vertices the division gives -1, which the inner max lifts to 0. The outer min keeps
    // the count from exceeding the text: 44 vertices for a 5-character string give 10, reported as
    // 5.
    return std::min(m_LastString->length, std::max(0, (get_vertexCount() - 4) / 4));
}

int32_t TextGenerator::get_lineCount()
{
    return AMBREL_ICALL("VeltoEngine.TextGenerator::get_lineCount()", int32_t(*)(TextGenerator*))(this);
}

int32_t TextGenerator::get_fontSizeUsedForBestFit()
{
    return AMBREL_ICALL("VeltoEngine.TextGenerator::get_fontSizeUsedForBestFit()", int32_t(*)(TextGenerator*))(this);
}

// Fills whichever list the caller supplies and goes to the native side on each call. The cache
// flags are neither read nor set, and the same holds for GetCharacters and GetLines.
void TextGenerator::GetVertices(ambrel::List* vertices)
{
    AMBREL_ICALL("VeltoEngine.TextGenerator::GetVerticesInternal(System.Object)",
                 void (*)(TextGenerator*, ambrel::Object*))
    (this, vertices);
}

void TextGenerator::GetCharacters(ambrel::List* characters)
{
    AMBREL_ICALL("VeltoEngine.TextGenerator::GetCharactersInternal(System.Object)",
                 void (*)(TextGenerator*, ambrel::Object*))
    (this, characters);
}

void TextGenerator::GetLines(ambrel::List* lines)
{
    AMBREL_ICALL("VeltoEngine.TextGenerator::GetLinesInternal(System.Object)",
                 void (*)(TextGenerator*, ambrel::Object*))
    (this, lines);
}

// The array forms bypass the cached lists as well, so repeated reads of one layout are cheaper
// through get_verts and its siblings.
ambrel::ArrayOf<UIVertex>* TextGenerator::GetVerticesArray()
{
    return AMBREL_ICALL("VeltoEngine.TextGenerator::GetVerticesArray()",
                        ambrel::ArrayOf<UIVertex> * (*)(TextGenerator*))(this);
}

ambrel::ArrayOf<UICharInfo>* TextGenerator::GetCharactersArray()
{
    return AMBREL_ICALL("VeltoEngine.TextGenerator::GetCharactersArray()",
                        ambrel::ArrayOf<UICharInfo> * (*)(TextGenerator*))(this);
}

ambrel::ArrayOf<UILineInfo>* TextGenerator::GetLinesArray()
{
    return AMBREL_ICALL("VeltoEngine.TextGenerator::GetLinesArray()",
                        ambrel::ArrayOf<UILineInfo> * (*)(TextGenerator*))(this);
}

// Fills the list on the first read after a population and hands out the same object from then on.
// Callers share it: changes they make stay visible to other readers, and a later refill reuses
// that very list.
ambrel::List* TextGenerator::get_verts()
{
    if (!m_CachedVerts)
    {
        GetVertices(m_Verts);
        // Set only after the fill, so a fill that raises leaves the flag clear and the next read
        // tries again.
        m_CachedVerts = true;
    }
    return m_Verts;
}

// Has its own flag, so reading the characters does not trigger the cost of fetching vertices or
// lines.
ambrel::List* TextGenerator::get_characters()
{
    if (!m_CachedCharacters)
    {
        GetCharacters(m_Characters);
        m_CachedCharacters = true;
    }
    return m_Characters;
}

ambrel::List* TextGenerator::get_lines()
{
    if (!m_CachedLines)
    {
        GetLines(m_Lines);
        m_CachedLines = true;
    }
    return m_Lines;
}
} // namespace VeltoEngine

// Ties the C++ structs to their managed names. The names are separate string literals, so renaming
// a C++ member does not rename the managed one, and a new member stays unknown to the runtime
// until it is added here.
AMBREL_CLASSES(VeltoEngineTextGenerator)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    using VeltoEngine::String;

    DefineEnum<int32_t>(kEngineAssembly, "VeltoEngine", "TextAnchor");
    DefineEnum<int32_t>(kEngineAssembly, "VeltoEngine", "VerticalWrapMode");
    DefineEnum<int32_t>(kEngineAssembly, "VeltoEngine", "HorizontalWrapMode");

    using S = TextGenerationSettings;
    // The offsets come from the member pointers, so they follow the struct; its size and two of
    // its offsets are pinned by assertions in the header.
    DefineValueType<S>(kEngineAssembly, "VeltoEngine", "TextGenerationSettings")
        .Field("font", &S::font)
        .Field("color", &S::color)
        .Field("fontSize", &S::fontSize)
        .Field("lineSpacing", &S::lineSpacing)
        .Field("richText", &S::richText)
        .Field("scaleFactor", &S::scaleFactor)
        .Field("fontStyle", &S::fontStyle)
        .Field("textAnchor", &S::textAnchor)
        .Field("resizeTextForBestFit", &S::resizeTextForBestFit)
        .Field("resizeTextMinSize", &S::resizeTextMinSize)
        .Field("resizeTextMaxSize", &S::resizeTextMaxSize)
        .Field("updateBounds", &S::updateBounds)
        .Field("verticalOverflow", &S::verticalOverflow)
        .Field("horizontalOverflow", &S::horizontalOverflow)
        .Field("generationExtents", &S::generationExtents)
        .Field("pivot", &S::pivot)
        .Field("generateOutOfBounds", &S::generateOutOfBounds)
        .Method<&S::Equals>("Equals");

    // The engine writes these records straight into list storage, so the 12-byte layout here and
    // the 8-byte one below must not change.
    DefineValueType<UICharInfo>(kEngineAssembly, "VeltoEngine", "UICharInfo")
        .Field("cursorPos", &UICharInfo::cursorPos)
        .Field("charWidth", &UICharInfo::charWidth);
    DefineValueType<UILineInfo>(kEngineAssembly, "VeltoEngine", "UILineInfo")
        .Field("startCharIdx", &UILineInfo::startCharIdx)
        .Field("height", &UILineInfo::height);

    using G = TextGenerator;
    // The list fields name their element class explicitly because the C++ type, a plain List
    // pointer, does not carry it. Both constructors register as ".ctor" and are told apart by
    // their parameters. Members that take or return lists go through the free wrappers above, so
    // their signatures show System.Object.
    DefineClass<G>(kEngineAssembly, "VeltoEngine", "TextGenerator")
        .Implements("System", "IDisposable")
        .Field("m_Ptr", &G::m_Ptr, kFieldPrivate)
        .Field("m_LastString", &G::m_LastString, kFieldPrivate)
        .Field("m_LastSettings", &G::m_LastSettings, kFieldPrivate)
        .Field("m_HasGenerated", &G::m_HasGenerated, kFieldPrivate)
        .Field("m_LastValid", &G::m_LastValid, kFieldPrivate)
        .FieldOfGenericType("m_Verts", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{"VeltoEngine", "UIVertex"}}, detail::MemberOffset(&G::m_Verts), kFieldPrivate)
        .FieldOfGenericType("m_Characters", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{"VeltoEngine", "UICharInfo"}}, detail::MemberOffset(&G::m_Characters),
                            kFieldPrivate)
        .FieldOfGenericType("m_Lines", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{"VeltoEngine", "UILineInfo"}}, detail::MemberOffset(&G::m_Lines), kFieldPrivate)
        .Field("m_CachedVerts", &G::m_CachedVerts, kFieldPrivate)
        .Field("m_CachedCharacters", &G::m_CachedCharacters, kFieldPrivate)
        .Field("m_CachedLines", &G::m_CachedLines, kFieldPrivate)
        .Method<&G::Ctor>(".ctor")
        .Method<&G::CtorWithCapacity>(".ctor")
        .Method<&G::Init>("Init", kMethodPrivate)
        .Method<&G::Dispose_cpp>("Dispose_cpp", kMethodPrivate)
        .Method<&G::Dispose>("Dispose", kMethodPublic | kMethodVirtual)
        .Method<&G::Invalidate>("Invalidate")
        .Method<&G::Populate>("Populate")
        .Method<&G::PopulateAlways>("PopulateAlways", kMethodPrivate)
        .Method<&G::ValidatedSettings>("ValidatedSettings", kMethodPrivate)
        .Method<&G::GetPreferredWidth>("GetPreferredWidth")
        .Method<&G::GetPreferredHeight>("GetPreferredHeight")
        .Method<&G::Populate_Internal>("Populate_Internal", kMethodPrivate)
        .Method<&G::get_rectExtents>("get_rectExtents")
        .Method<&G::get_vertexCount>("get_vertexCount")
        .Method<&G::get_characterCount>("get_characterCount")
        .Method<&G::get_characterCountVisible>("get_characterCountVisible")
        .Method<&G::get_lineCount>("get_lineCount")
        .Method<&G::get_fontSizeUsedForBestFit>("get_fontSizeUsedForBestFit")
        .InstanceMethod<&GetVerticesAsObject>("GetVertices")
        .InstanceMethod<&GetCharactersAsObject>("GetCharacters")
        .InstanceMethod<&GetLinesAsObject>("GetLines")
        .Method<&G::GetVerticesArray>("GetVerticesArray")
        .Method<&G::GetCharactersArray>("GetCharactersArray")
        .Method<&G::GetLinesArray>("GetLinesArray")
        .InstanceMethod<&VertsAsObject>("get_verts")
        .InstanceMethod<&CharactersAsObject>("get_characters")
        .InstanceMethod<&LinesAsObject>("get_lines")
        .Finalizer(&TextGeneratorFinalize);
}
