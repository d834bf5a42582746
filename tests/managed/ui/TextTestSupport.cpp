/*
 * Supplies the text tests with fonts, a text that journals its mesh builds, and readers for what a
 * text generated and what its renderer holds. A TestFonts object creates native fonts, keeps the
 * instance IDs of everything it made and destroys them when it goes, so it has to outlive the
 * texts that use them. Generators hold native memory of their own and are given back separately,
 * while their texts are still alive. The readers return copies, so a test can compare the results
 * of two builds.
 */
#include "tests/managed/ui/TextTestSupport.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/text/Font.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/ui/CanvasRenderer.h"

#include <fstream>
#include <iterator>

namespace texttest
{
namespace
{
const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

Font* NativeFont(VE::Font* font)
{
    return static_cast<Font*>(static_cast<::Object*>(font->m_CachedPtr));
}
} // namespace

TestFonts::~TestFonts()
{
    // Goes backwards, so a font's texture and material go before the font itself. IDs are stored
    // instead of pointers, so an object that was already destroyed is looked up as null and
    // skipped.
    for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
        if (::Object* object = ::Object::IDToPointer(*it))
            DestroySingleObject(object);
}

VE::Font* TestFonts::Dynamic(int size)
{
    // The file is read once for each TestFonts object and its bytes are reused for further sizes.
    // A missing file leaves the bytes empty, so the next call tries again.
    if (m_Bytes.empty())
    {
        std::ifstream in(kDejaVuSans, std::ios::binary);
        m_Bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (m_Bytes.empty())
            return nullptr;
    }
    // As the data builder makes the built-in font: the file's bytes, its
    // atlas texture and its material.
    Font* font = Font::CreateDynamicFont({}, size);
    font->SetName("Arial.ttf");
    font->SetFontData(m_Bytes.data(), m_Bytes.size());
    font->LoadDynamicFont();
    font->ResetCachedTexture();
    m_Made.push_back(font->GetInstanceID());
    // The material and texture have instance IDs of their own and are noted separately, since
    // destroying the font is not relied on to take them along.
    if (::Object* material = font->GetMaterial().Get())
        m_Made.push_back(material->GetInstanceID());
    if (::Object* texture = font->GetTexturePPtr().Get())
        m_Made.push_back(texture->GetInstanceID());
    return reinterpret_cast<VE::Font*>(GetOrCreateScriptingObject(font));
}

VE::Font* TestFonts::Bitmap(int ownSize, float advance)
{
    auto* font = VE::New<VE::Font, &VE::Font::CtorWithName>(ambrel::NewString("Bitmap"));
    Font* native = NativeFont(font);
    m_Made.push_back(native->GetInstanceID());
    native->SetFontSize(ownSize);
    native->SetAscent(float(ownSize));
    std::vector<CharacterInfo> records;
    auto glyph = [&](unsigned int c)
    {
        CharacterInfo r;
        r.index = c;
        r.width = advance;
        r.vert = Rectf(0, 0, advance, -float(ownSize));
        // Each glyph gets a cell of a 16 by 16 grid, chosen by its code: 'A' is 65, so column 1
        // and row 4, at u 0.0625 and v 0.25. No two glyphs share texture coordinates.
        r.uv = Rectf(float(c % 16) / 16.0f, float(c / 16) / 16.0f, 1.0f / 16.0f, 1.0f / 16.0f);
        records.push_back(r);
    };
    glyph(' ');
    for (unsigned int c = 'A'; c <= 'Z'; ++c)
        glyph(c);
    native->SetCharacterRects(records);
    return font;
}

void NotingText::OnPopulateMesh(VE::UI::VertexHelper* vh)
{
    // Notes the build before running it. If the build sets off builds of other texts, their lines
    // come after this one.
    uitest::Journal().push_back(uitest::NameOf(this) + ":populate");
    Text::OnPopulateMesh(vh);
}

void DisposeGenerators(Text* text)
{
    // Works through the addresses of the two fields so that each can be set to null after
    // disposal. A second call then finds nothing to do.
    for (VE::TextGenerator** generator : {&text->m_Generator, &text->m_LayoutGenerator})
        if (*generator != nullptr)
        {
            (*generator)->Dispose();
            *generator = nullptr;
        }
}

void DisposeTextGenerators()
{
    // Finds the texts that are alive now. A text destroyed earlier is not among them, so its
    // generators have to be disposed before it is destroyed.
    ambrel::ArrayOf<Text*>* texts = VE::EngineObject::FindObjectsOfType<Text>();
    for (uintptr_t i = 0; texts != nullptr && i < texts->length; ++i)
        DisposeGenerators((*texts)[i]);
}

std::vector<VE::Vector3> Positions(VE::UI::VertexHelper* vh)
{
    const VE::Vector3* p = VE::UI::ValueLists::Items<VE::Vector3>(vh->m_Positions);
    return std::vector<VE::Vector3>(p, p + vh->get_vertexCount());
}

std::vector<VE::Vector2> RendererUvs(VE::UI::Graphic* graphic)
{
    std::vector<VE::Vector2> out;
    auto* renderer =
        static_cast<UI::CanvasRenderer*>(static_cast<::Object*>(graphic->get_canvasRenderer()->m_CachedPtr));
    SharedMeshData* data = renderer->GetSharedMeshData();
    if (data == nullptr || data->vertexData.GetVertexCount() == 0)
        return out;
    StrideIterator<Vector2f> it =
        data->vertexData.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0, kChannelFormatFloat, 2);
    for (uint32_t i = 0; i < data->vertexData.GetVertexCount(); ++i, ++it)
        out.push_back(VE::Vector2{it->x, it->y});
    return out;
}

std::vector<VE::UIVertex> DrawnVertices(VE::TextGenerator* generator)
{
    ambrel::List* verts = generator->get_verts();
    const VE::UIVertex* v = VE::UI::ValueLists::Items<VE::UIVertex>(verts);
    // With four vertices or fewer there is nothing to draw, and the guard keeps a negative count
    // away from the vector. A single glyph gives 8 generated vertices, of which 4 are returned.
    const int32_t n = verts->size - 4;
    return n > 0 ? std::vector<VE::UIVertex>(v, v + n) : std::vector<VE::UIVertex>();
}
} // namespace texttest

AMBREL_REGISTER(UITextTestClasses)
{
    using namespace ambrel;
    DefineClass<texttest::NotingText>(uitest::kTestAssembly, "Tests", "NotingText")
        .Parent("VeltoEngine.UI", "Text")
        .Method<&texttest::NotingText::Ctor>(".ctor")
        .Method<&texttest::NotingText::OnPopulateMesh>("OnPopulateMesh", kMethodFamily | kMethodVirtual);
}
