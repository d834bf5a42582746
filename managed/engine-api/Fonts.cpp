// VeltoEngine.Font, CharacterInfo, FontStyle and GUIText: the internal-call
// wrappers, the glyph record's derived properties, the atlas-rebuilt events
// and the registration.
#include "managed/engine-api/Fonts.h"

#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/ClassLibrary.h"

namespace VeltoEngine
{
namespace
{
// Narrows a combined delegate list to the per-font callback type. Null passes through, so an empty
// list can be stored in the field. The test compares the exact class instead of walking parents,
// which is enough because the registration below marks FontTextureRebuildCallback as sealed.
FontTextureRebuildCallback* AsRebuildCallback(ambrel::Delegate* d)
{
    if (d != nullptr && d->klass != ManagedClassOf<FontTextureRebuildCallback>())
        RaiseInvalidCast(d->klass, ManagedClassOf<FontTextureRebuildCallback>());
    return static_cast<FontTextureRebuildCallback*>(d);
}

// Runs a delegate and passes a handler's exception on to the caller. Both kinds of rebuild
// notification go through here, so they fail in the same way.
void InvokeOrRaise(ambrel::Delegate* d, void** args)
{
    Object* exception = nullptr;
    ambrel::InvokeDelegate(d, args, &exception);
    // The invoke reports a managed exception through the pointer. Without this test it would be
    // dropped, and the caller would carry on as if the handler had finished.
    if (exception != nullptr)
        ambrel::Raise(exception);
}
} // namespace

// ---- CharacterInfo: setters that keep the opposite edges ----

void CharacterInfo::set_glyphHeight(int32_t v)
{
    // vert.height is stored negative, so the bottom edge is vert.y + vert.height. The old height
    // is saved to move vert.y by the difference and hold that edge. With y 10 and height -12 the
    // bottom is -2; setting 20 gives height -20 and y 18, and the bottom is still -2.
    const float h = vert.height;
    vert.height = -static_cast<float>(v);
    vert.y += h - vert.height;
}

void CharacterInfo::set_maxY(int32_t v)
{
    // Moves the top edge and holds the bottom one, so get_minY keeps its value. With ascent 15, y
    // -3 and height -12, minY is 0 and maxY is 12. Setting maxY to 14 gives y -1 and height -14,
    // and minY stays 0. The old y must be read before it is overwritten.
    const float y = vert.y;
    vert.y = static_cast<float>(v) - static_cast<float>(ascent);
    vert.height += y - vert.y;
}

// Moves the left edge and holds the right one: x 2 with width 8 ends at 10, and setting 4 gives
// width 6, still ending at 10. set_bearing writes the same vert.x but leaves the width alone, so
// it shifts the whole glyph instead.
void CharacterInfo::set_minX(int32_t v)
{
    const float x = vert.x;
    vert.x = static_cast<float>(v);
    vert.width += x - vert.x;
}

void CharacterInfo::set_uvBottomLeftUnFlipped(Vector2 v)
{
    // The top right corner is derived from all four uv values, so it has to be taken before x and
    // y change. For x 1, y 1, width 4, height 4 it is (5, 5); setting the bottom left to (2, 3)
    // then gives width 3 and height 2.
    const Vector2 t = get_uvTopRightUnFlipped();
    uv.x = v.x;
    uv.y = v.y;
    uv.width = t.x - uv.x;
    uv.height = t.y - uv.y;
}

void CharacterInfo::set_uvBottomRightUnFlipped(Vector2 v)
{
    // Holds the left and top edges. Here the saved corner supplies just its y. From x 1, y 1,
    // width 4, height 4, setting (7, 2) gives width 6, y 2 and height 3, so the top remains at 5.
    const Vector2 t = get_uvTopRightUnFlipped();
    uv.width = v.x - uv.x;
    uv.y = v.y;
    uv.height = t.y - uv.y;
}

void CharacterInfo::set_uvTopRightUnFlipped(Vector2 v)
{
    // The opposite corner is the stored origin itself, so nothing needs saving: x and y stay and
    // the size is measured from them. A corner left of or below the origin gives a negative size,
    // which is stored as it is.
    uv.width = v.x - uv.x;
    uv.height = v.y - uv.y;
}

void CharacterInfo::set_uvTopLeftUnFlipped(Vector2 v)
{
    // Holds the right and bottom edges, with the saved corner supplying its x. The new x must be
    // stored before the width is worked out from it. From x 1, y 1, width 4, height 4, setting (2,
    // 7) gives x 2, height 6 and width 3, so the right edge remains at 5.
    const Vector2 t = get_uvTopRightUnFlipped();
    uv.x = v.x;
    uv.height = v.y - uv.y;
    uv.width = t.x - uv.x;
}

void CharacterInfo::set_uvBottomRight(Vector2 v)
{
    // A flipped glyph swaps its bottom right and top left corners, and get_uvBottomRight makes the
    // same choice, so a value written here reads back from the same property. Set flipped before
    // the corners: changing it afterwards leaves the rectangle alone but swaps what these two
    // properties return.
    if (flipped)
        set_uvTopLeftUnFlipped(v);
    else
        set_uvBottomRightUnFlipped(v);
}

void CharacterInfo::set_uvTopLeft(Vector2 v)
{
    // The mirror case of set_uvBottomRight; the two branches must stay opposite to that setter's,
    // or both properties would address one stored corner.
    if (flipped)
        set_uvBottomRightUnFlipped(v);
    else
        set_uvTopLeftUnFlipped(v);
}

// ---- Font ----

ambrel::Delegate* Font::s_TextureRebuilt = nullptr;

void Font::Ctor()
{
    // The function type must agree with the signature text: the instance becomes an explicit first
    // argument, and strings and arrays travel as object pointers. The other wrappers follow the
    // same pattern, so a changed parameter has to be changed in both places. Here the nameless
    // constructor shares the named one's engine call and passes null.
    AMBREL_ICALL("VeltoEngine.Font::Internal_CreateFont(VeltoEngine.Font,System.String)", void (*)(Font*, String*))
    (this, nullptr);
}

void Font::CtorWithName(String* name)
{
    AMBREL_ICALL("VeltoEngine.Font::Internal_CreateFont(VeltoEngine.Font,System.String)", void (*)(Font*, String*))
    (this, name);
}

// Takes a different engine call from the other two constructors. Both CreateDynamicFontFromOSFont
// forms end up here.
void Font::CtorWithNames(ambrel::ArrayOf<String*>* names, int32_t size)
{
    AMBREL_ICALL("VeltoEngine.Font::Internal_CreateDynamicFont(VeltoEngine.Font,System.String[],System.Int32)",
                 void (*)(Font*, ambrel::ArrayOf<String*>*, int32_t))
    (this, names, size);
}

ambrel::ArrayOf<String*>* Font::GetOSInstalledFontNames()
{
    return AMBREL_ICALL("VeltoEngine.Font::GetOSInstalledFontNames()", ambrel::ArrayOf<String*> * (*)())();
}

Font* Font::CreateDynamicFontFromOSFont(String* fontname, int32_t size)
{
    // The engine call takes a list of names, so the single name is wrapped in a one-element
    // System.String array and follows the same route as the list form.
    auto* names = static_cast<ambrel::ArrayOf<String*>*>(
        ambrel::NewArray(ambrel::FindClass(ambrel::GetCorlib(), "System", "String"), 1));
    (*names)[0] = fontname;
    return New<Font, &Font::CtorWithNames>(names, size);
}

Font* Font::CreateDynamicFontFromOSFontNames(ambrel::ArrayOf<String*>* fontnames, int32_t size)
{
    return New<Font, &Font::CtorWithNames>(fontnames, size);
}

int32_t Font::GetMaxVertsForString(String* str)
{
    // Four vertices for each UTF-16 unit plus four more: a string of 5 units gives 24 and an empty
    // one gives 4. Units are counted, not visible characters, so a surrogate pair counts twice.
    return str->length * 4 + 4;
}

Material* Font::get_material()
{
    return AMBREL_ICALL("VeltoEngine.Font::get_material()", Material * (*)(Font*))(this);
}

void Font::set_material(Material* value)
{
    AMBREL_ICALL("VeltoEngine.Font::set_material(VeltoEngine.Material)", void (*)(Font*, Material*))(this, value);
}

bool Font::HasCharacter(char16_t c)
{
    return AMBREL_ICALL("VeltoEngine.Font::HasCharacter(System.Char)", bool (*)(Font*, char16_t))(this, c);
}

ambrel::ArrayOf<String*>* Font::get_fontNames()
{
    return AMBREL_ICALL("VeltoEngine.Font::get_fontNames()", ambrel::ArrayOf<String*> * (*)(Font*))(this);
}

void Font::set_fontNames(ambrel::ArrayOf<String*>* value)
{
    AMBREL_ICALL("VeltoEngine.Font::set_fontNames(System.String[])", void (*)(Font*, ambrel::ArrayOf<String*>*))
    (this, value);
}

ambrel::ArrayOf<CharacterInfo>* Font::get_characterInfo()
{
    return AMBREL_ICALL("VeltoEngine.Font::get_characterInfo()", ambrel::ArrayOf<CharacterInfo> * (*)(Font*))(this);
}

void Font::set_characterInfo(ambrel::ArrayOf<CharacterInfo>* value)
{
    AMBREL_ICALL("VeltoEngine.Font::set_characterInfo(VeltoEngine.CharacterInfo[])",
                 void (*)(Font*, ambrel::ArrayOf<CharacterInfo>*))
    (this, value);
}

void Font::RequestCharactersInTexture(String* characters, int32_t size, FontStyle style)
{
    AMBREL_ICALL("VeltoEngine.Font::RequestCharactersInTexture(System.String,System.Int32,VeltoEngine.FontStyle)",
                 void (*)(Font*, String*, int32_t, FontStyle))
    (this, characters, size, style);
}

void Font::RequestCharactersInTextureSized(String* characters, int32_t size)
{
    // The shorter overloads fill in the omitted arguments and call the full method, so the engine
    // call is written once.
    RequestCharactersInTexture(characters, size, FontStyle::Normal);
}

void Font::RequestCharactersInTexturePlain(String* characters)
{
    // The size 0 reaches the engine unchanged; no size is chosen on this side.
    // GetCharacterInfoPlain passes the same pair of values, which keeps a plain request and a
    // plain lookup in step.
    RequestCharactersInTexture(characters, 0, FontStyle::Normal);
}

bool Font::GetCharacterInfo(char16_t ch, CharacterInfo& info, int32_t size, FontStyle style)
{
    // The managed by-reference parameter is passed as a pointer to the caller's record. This
    // wrapper does not clear the record, so use the result to decide whether its contents apply.
    return AMBREL_ICALL(
        "VeltoEngine.Font::GetCharacterInfo(System.Char,VeltoEngine.CharacterInfo&,System.Int32,VeltoEngine.FontStyle)",
        bool (*)(Font*, char16_t, CharacterInfo*, int32_t, FontStyle))(this, ch, &info, size, style);
}

bool Font::GetCharacterInfoSized(char16_t ch, CharacterInfo& info, int32_t size)
{
    return GetCharacterInfo(ch, info, size, FontStyle::Normal);
}

bool Font::GetCharacterInfoPlain(char16_t ch, CharacterInfo& info)
{
    return GetCharacterInfo(ch, info, 0, FontStyle::Normal);
}

bool Font::get_dynamic()
{
    return AMBREL_ICALL("VeltoEngine.Font::get_dynamic()", bool (*)(Font*))(this);
}

int32_t Font::get_ascent()
{
    return AMBREL_ICALL("VeltoEngine.Font::get_ascent()", int32_t(*)(Font*))(this);
}

int32_t Font::get_lineHeight()
{
    return AMBREL_ICALL("VeltoEngine.Font::get_lineHeight()", int32_t(*)(Font*))(this);
}

int32_t Font::get_fontSize()
{
    return AMBREL_ICALL("VeltoEngine.Font::get_fontSize()", int32_t(*)(Font*))(this);
}

void Font::add_textureRebuilt(ambrel::Delegate* value)
{
    // Combining returns the list to keep, so the result has to be stored back. The field is a
    // plain Delegate and needs no narrowing, unlike the per-font list.
    s_TextureRebuilt = ambrel::CombineDelegates(s_TextureRebuilt, value);
}

void Font::remove_textureRebuilt(ambrel::Delegate* value)
{
    s_TextureRebuilt = ambrel::RemoveDelegate(s_TextureRebuilt, value);
}

void Font::add_m_FontTextureRebuildCallback(FontTextureRebuildCallback* value)
{
    // The class check runs before the assignment, so when it raises, the font keeps the list it
    // had.
    m_FontTextureRebuildCallback = AsRebuildCallback(ambrel::CombineDelegates(m_FontTextureRebuildCallback, value));
}

void Font::remove_m_FontTextureRebuildCallback(FontTextureRebuildCallback* value)
{
    m_FontTextureRebuildCallback = AsRebuildCallback(ambrel::RemoveDelegate(m_FontTextureRebuildCallback, value));
}

// Notifies the static subscribers first and the font's own callback second. An exception from the
// first group is raised at once, and the font's callback is then not reached.
void Font::InvokeTextureRebuilt_Internal(Font* font)
{
    if (s_TextureRebuilt != nullptr)
    {
        // An object argument goes into the array as the object pointer itself, not as the address
        // of a variable holding it.
        void* args[] = {font};
        InvokeOrRaise(s_TextureRebuilt, args);
    }
    // Checked before the font's field is read. It comes after the static event, so with a null
    // font those subscribers have already run, with null as their argument, when this raises.
    if (font == nullptr)
        ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "NullReferenceException", nullptr));
    // This callback takes no parameters, hence the null argument array.
    if (font->m_FontTextureRebuildCallback != nullptr)
        InvokeOrRaise(font->m_FontTextureRebuildCallback, nullptr);
}

// ---- GUIText ----

void GUIText::set_text(String* value)
{
    AMBREL_ICALL("VeltoEngine.GUIText::set_text(System.String)", void (*)(GUIText*, String*))(this, value);
}
} // namespace VeltoEngine

// Binds the managed names to the C++ members. The strings are what managed code looks up, so
// renaming a C++ member is harmless while its string stays.
AMBREL_CLASSES(VeltoEngineFonts)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    using VeltoEngine::String;

    DefineEnum<int32_t>(kEngineAssembly, "VeltoEngine", "FontStyle");

    using CI = CharacterInfo;
    // The unflipped corner accessors and ascent are registered private, so scripts get the corner
    // properties that take flipped into account.
    DefineValueType<CharacterInfo>(kEngineAssembly, "VeltoEngine", "CharacterInfo")
        .Field("index", &CI::index)
        .Field("uv", &CI::uv)
        .Field("vert", &CI::vert)
        .Field("width", &CI::width)
        .Field("size", &CI::size)
        .Field("style", &CI::style)
        .Field("flipped", &CI::flipped)
        .Field("ascent", &CI::ascent, kFieldPrivate)
        .Method<&CI::get_advance>("get_advance")
        .Method<&CI::set_advance>("set_advance")
        .Method<&CI::get_glyphWidth>("get_glyphWidth")
        .Method<&CI::set_glyphWidth>("set_glyphWidth")
        .Method<&CI::get_glyphHeight>("get_glyphHeight")
        .Method<&CI::set_glyphHeight>("set_glyphHeight")
        .Method<&CI::get_bearing>("get_bearing")
        .Method<&CI::set_bearing>("set_bearing")
        .Method<&CI::get_minY>("get_minY")
        .Method<&CI::set_minY>("set_minY")
        .Method<&CI::get_maxY>("get_maxY")
        .Method<&CI::set_maxY>("set_maxY")
        .Method<&CI::get_minX>("get_minX")
        .Method<&CI::set_minX>("set_minX")
        .Method<&CI::get_maxX>("get_maxX")
        .Method<&CI::set_maxX>("set_maxX")
        .Method<&CI::get_uvBottomLeftUnFlipped>("get_uvBottomLeftUnFlipped", kMethodPrivate)
        .Method<&CI::set_uvBottomLeftUnFlipped>("set_uvBottomLeftUnFlipped", kMethodPrivate)
        .Method<&CI::get_uvBottomRightUnFlipped>("get_uvBottomRightUnFlipped", kMethodPrivate)
        .Method<&CI::set_uvBottomRightUnFlipped>("set_uvBottomRightUnFlipped", kMethodPrivate)
        .Method<&CI::get_uvTopRightUnFlipped>("get_uvTopRightUnFlipped", kMethodPrivate)
        .Method<&CI::set_uvTopRightUnFlipped>("set_uvTopRightUnFlipped", kMethodPrivate)
        .Method<&CI::get_uvTopLeftUnFlipped>("get_uvTopLeftUnFlipped", kMethodPrivate)
        .Method<&CI::set_uvTopLeftUnFlipped>("set_uvTopLeftUnFlipped", kMethodPrivate)
        .Method<&CI::get_uvBottomLeft>("get_uvBottomLeft")
        .Method<&CI::set_uvBottomLeft>("set_uvBottomLeft")
        .Method<&CI::get_uvBottomRight>("get_uvBottomRight")
        .Method<&CI::set_uvBottomRight>("set_uvBottomRight")
        .Method<&CI::get_uvTopRight>("get_uvTopRight")
        .Method<&CI::set_uvTopRight>("set_uvTopRight")
        .Method<&CI::get_uvTopLeft>("get_uvTopLeft")
        .Method<&CI::set_uvTopLeft>("set_uvTopLeft");

    // Invoke is bound to the runtime's shared delegate invoker. Its void result and empty
    // parameter list must match how InvokeTextureRebuilt_Internal calls it.
    DefineClass<FontTextureRebuildCallback>(kEngineAssembly, "VeltoEngine", "FontTextureRebuildCallback")
        .NestedIn("VeltoEngine", "Font")
        .Parent("System", "MulticastDelegate")
        .Flags(kTypePublic | kTypeSealed)
        .RawMethod("Invoke", TypeRefOf<void>(), {}, &ambrel::InvokeDelegateInvoker, kMethodPublic | kMethodVirtual);

    using GetInfo = bool (Font::*)(char16_t, CharacterInfo&, int32_t, FontStyle);
    // Several C++ methods share one managed name here, such as the three constructors under .ctor.
    // They have distinct C++ names so that each can be named as a template argument, and their
    // parameter lists tell the managed overloads apart.
    DefineClass<Font>(kEngineAssembly, "VeltoEngine", "Font")
        .Parent("VeltoEngine", "Object")
        .Flags(kTypePublic | kTypeSealed)
        .Field("m_FontTextureRebuildCallback", &Font::m_FontTextureRebuildCallback, kFieldPrivate)
        .StaticField("textureRebuilt", &Font::s_TextureRebuilt, kFieldPrivate | kFieldStatic)
        .Method<&Font::Ctor>(".ctor")
        .Method<&Font::CtorWithName>(".ctor")
        .Method<&Font::CtorWithNames>(".ctor")
        .Method<&Font::GetOSInstalledFontNames>("GetOSInstalledFontNames")
        .Method<&Font::CreateDynamicFontFromOSFont>("CreateDynamicFontFromOSFont")
        .Method<&Font::CreateDynamicFontFromOSFontNames>("CreateDynamicFontFromOSFont")
        .Method<&Font::GetMaxVertsForString>("GetMaxVertsForString")
        .Method<&Font::get_material>("get_material")
        .Method<&Font::set_material>("set_material")
        .Method<&Font::HasCharacter>("HasCharacter")
        .Method<&Font::get_fontNames>("get_fontNames")
        .Method<&Font::set_fontNames>("set_fontNames")
        .Method<&Font::get_characterInfo>("get_characterInfo")
        .Method<&Font::set_characterInfo>("set_characterInfo")
        .Method<&Font::RequestCharactersInTexture>("RequestCharactersInTexture")
        .Method<&Font::RequestCharactersInTextureSized>("RequestCharactersInTexture")
        .Method<&Font::RequestCharactersInTexturePlain>("RequestCharactersInTexture")
        .Method<static_cast<GetInfo>(&Font::GetCharacterInfo)>("GetCharacterInfo")
        .Method<&Font::GetCharacterInfoSized>("GetCharacterInfo")
        .Method<&Font::GetCharacterInfoPlain>("GetCharacterInfo")
        .Method<&Font::get_dynamic>("get_dynamic")
        .Method<&Font::get_ascent>("get_ascent")
        .Method<&Font::get_lineHeight>("get_lineHeight")
        .Method<&Font::get_fontSize>("get_fontSize")
        .Method<&Font::add_textureRebuilt>("add_textureRebuilt")
        .Method<&Font::remove_textureRebuilt>("remove_textureRebuilt")
        .Method<&Font::add_m_FontTextureRebuildCallback>("add_m_FontTextureRebuildCallback", kMethodPrivate)
        .Method<&Font::remove_m_FontTextureRebuildCallback>("remove_m_FontTextureRebuildCallback", kMethodPrivate)
        .Method<&Font::get_textureRebuildCallback>("get_textureRebuildCallback")
        .Method<&Font::set_textureRebuildCallback>("set_textureRebuildCallback")
        .Method<&Font::InvokeTextureRebuilt_Internal>("InvokeTextureRebuilt_Internal", kMethodPrivate);

    // Just the setter is registered, so text is write-only through this class.
    DefineClass<GUIText>(kEngineAssembly, "VeltoEngine", "GUIText")
        .Parent("VeltoEngine", "GUIElement")
        .Flags(kTypePublic | kTypeSealed)
        .Method<&GUIText::set_text>("set_text");
}
