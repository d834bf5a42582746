// Shaders and materials through the managed API: creation, properties by name
// and by ID, passes, and the argument errors scripts see.
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/textures/Cubemap.h"
#include "Runtime/textures/Texture2D.h"
#include "managed/engine-api/Materials.h"
#include "tests/bindings/rendering/RenderingApiTestSupport.h"

#include <functional>

namespace
{
namespace VE = VeltoEngine;
using bindingtest::ExceptionMessage;

// Two passes with programs, three properties.
std::string ColoredShader()
{
    // The same pass text is appended twice below, so the shader has passes 0 and 1; the pass count
    // of 2 and the refused index 2 in the SetPass test depend on that.
    const std::string pass = "Pass {\nProgram \"vp\" { SubProgram \"gles3 \" { \"!!GLES3 vertex\" } }\n"
                             "Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } }\n}\n";
    // Only _Color, _Glow and _MainTex are declared. The tests also set _Tint and _Frame, which are
    // not in this block, and so cover properties that a material gains by being written to.
    return "Shader \"Test/Colored\" {\nProperties { _Color (\"c\", Color) = (1, 1, 1, 1) _Glow (\"g\", Float) = 0.5 "
           "_MainTex (\"t\", 2D) = \"white\" {} }\nSubShader {\n" +
           pass + pass + "}\n}\n";
}

// Gives the native ID of a property name, so a test can read on the native side what it wrote
// through the managed API.
int N(const char* name)
{
    return FastPropertyName::IndexForName(name);
}

ambrel::String* S(const char* text)
{
    return ambrel::NewString(text);
}

// Compares bit for bit in effect, without a tolerance, so a value must come through the managed
// and native layers unrounded. Expected values have to be written with the same float literals
// that were set.
bool SameColor(const VE::Color& a, const ColorRGBA& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Gives every test one shader built from ColoredShader, with its managed wrapper, and a list of
// the other objects to destroy. A test that makes a native object without NewMaterial has to add
// it to `made` itself.
class MaterialBindings : public renderingtest::RenderingApiTest
{
protected:
    void SetUp() override
    {
        RenderingApiTest::SetUp();
        shader = shaders_test::MakeShader(ColoredShader());
        shader->PostLoad(kPostLoadCreatedByCode);
        managedShader = Wrap<VE::Shader>(shader);
    }
    void TearDown() override
    {
        // Materials made from the shader go before the shader they refer to, and the base fixture
        // is torn down last.
        made.DestroyAll();
        DestroySingleObject(shader);
        RenderingApiTest::TearDown();
    }
    VE::Material* NewMaterial()
    {
        // NewManaged allocates the wrapper without running a constructor. The native material is
        // there to be recorded only once CtorWithShader has returned, so push_back has to come
        // after it.
        auto* material = NewManaged<VE::Material>("Material");
        material->CtorWithShader(managedShader);
        made.push_back(NativeOf<Material>(material));
        return material;
    }

    Shader* shader = nullptr;
    VE::Shader* managedShader = nullptr;
    // Holds instance IDs rather than pointers, so an object that a test has already destroyed is
    // skipped at the end instead of being destroyed twice.
    renderingtest::MadeObjects made;
};

TEST_F(MaterialBindings, ColoursByNameByIdAndTheMainColourMeetInOneProperty)
{
    VE::Material* material = NewMaterial();
    Material* native = NativeOf<Material>(material);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(NativeOf<Shader>(material->get_shader()), shader);

    material->set_color(VE::Color{0.25f, 0.5f, 0.75f, 1.0f});
    // Written through the main colour and read natively under _Color: both have to reach the same
    // stored property. The next line reads it a third way, by managed name.
    EXPECT_TRUE(SameColor(material->get_color(), native->GetColor(N("_Color"))));
    EXPECT_TRUE(SameColor(material->GetColor(S("_Color")), ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f)));

    // The ID has to be the same on repeated calls and equal to the native one, because it is
    // passed below to the native GetFloat and to the managed SetFloat alike.
    const int32_t id = VE::Shader::PropertyToID(S("_Glow"));
    EXPECT_EQ(id, VE::Shader::PropertyToID(S("_Glow")));
    EXPECT_EQ(id, N("_Glow"));
    EXPECT_EQ(VE::Shader::PropertyToID(nullptr), -1);

    // A vector property is a colour, not clamped on the way.
    material->SetVector(S("_Tint"), VE::Vector4{1, 2, 3, 4});
    // Components 2, 3 and 4 lie above the usual colour range of 0 to 1, so clamping anywhere on
    // the way would show here.
    EXPECT_TRUE(SameColor(material->GetColor(VE::Shader::PropertyToID(S("_Tint"))), ColorRGBA(1, 2, 3, 4)));
    // The integer goes into the float property: 3 is read back as 3.0f under the same ID.
    material->SetInt(S("_Glow"), 3);
    EXPECT_EQ(native->GetFloat(id), 3.0f);
    material->SetFloat(id, 0.125f);
    EXPECT_EQ(native->GetFloat(id), 0.125f);
    EXPECT_TRUE(material->HasProperty(S("_Glow")));
    EXPECT_FALSE(material->HasProperty(S("_NotThere")));

    // The elements are filled with 0 to 15 in memory order, but the check below asks only whether
    // the property exists, not what it holds.
    VE::Matrix4x4 m{};
    for (int i = 0; i < 16; ++i)
        reinterpret_cast<float*>(&m)[i] = float(i);
    material->SetMatrix(S("_Frame"), m);
    EXPECT_TRUE(native->HasProperty(N("_Frame")));
}

TEST_F(MaterialBindings, CopiesTexturesAndShaderLookups)
{
    VE::Material* original = NewMaterial();
    original->set_color(VE::Color{0.1f, 0.2f, 0.3f, 0.4f});
    auto* copy = NewManaged<VE::Material>("Material");
    copy->CtorWithMaterial(original);
    made.push_back(NativeOf<Material>(copy));
    EXPECT_NE(NativeOf<Material>(copy), NativeOf<Material>(original));
    EXPECT_TRUE(SameColor(copy->get_color(), ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f)));
    // Changing the copy to red must not reach the original, which would happen if both shared one
    // set of property values.
    copy->set_color(VE::Color{1, 0, 0, 1});
    EXPECT_TRUE(SameColor(original->get_color(), ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f))) << "the copy is its own";

    Texture2D* texture = CreateTexture2DForScript(4, 4, 4, false, false, 0);
    made.push_back(texture);
    auto* managedTexture = Wrap<VE::Texture>(texture);
    original->set_mainTexture(managedTexture);
    // The very same wrapper is expected back, not merely another one for the same texture.
    EXPECT_EQ(original->get_mainTexture(), managedTexture);
    EXPECT_EQ(NativeOf<Material>(original)->GetTexture(N("_MainTex")), texture);
    original->SetTextureScale(S("_MainTex"), VE::Vector2{2, 3});
    // Clearing leaves no texture at all: the getter gives null and not the "white" default named
    // in the shader's property block.
    original->SetTexture(S("_MainTex"), nullptr);
    EXPECT_EQ(original->get_mainTexture(), nullptr);

    Cubemap* cube = CreateCubemapObject(kMemTexture);
    ASSERT_TRUE(cube->InitTexture(8, 8, 4));
    made.push_back(cube);
    original->set_mainTexture(Wrap<VE::Texture>(cube));
    // The wrapper is requested as a plain Texture, yet its class has to follow the native type, so
    // scripts can cast the result to Cubemap.
    VE::Texture* cubeWrapper = original->get_mainTexture();
    ASSERT_NE(cubeWrapper, nullptr);
    EXPECT_EQ(std::string(cubeWrapper->klass->name), "Cubemap");
    EXPECT_EQ(cubeWrapper->get_width(), 8);

    // Find looks shaders up by name, so the shader is registered first; a name that nobody
    // registered gives null rather than an error.
    GetScriptMapper()->AddShader(shader, "Test/Colored");
    EXPECT_EQ(VE::Shader::Find(S("Test/Colored")), managedShader);
    EXPECT_EQ(VE::Shader::Find(S("Test/Nothing")), nullptr);
    EXPECT_TRUE(managedShader->get_isSupported());
}

TEST_F(MaterialBindings, SetPassRefusesPassesTheShaderDoesNotHave)
{
    VE::Material* material = NewMaterial();
    ASSERT_EQ(material->get_passCount(), 2);
    // These are the values just outside the valid range of 0 to 1, one on either side.
    for (int32_t pass : {-1, 2})
    {
        // A new capture for each index keeps the two messages apart, so each count starts from
        // zero.
        velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kPreprocess);
        EXPECT_FALSE(material->SetPass(pass));
        EXPECT_EQ(log.CountExact("Trying to access pass " + std::to_string(pass) +
                                 ", but material 'Test/Colored' subshader (0) has only 2 valid passes."),
                  1u);
    }
}

// Each row: what the script does, the exception it gets.
struct ArgumentErrorRow
{
    const char* what;
    // Every row is handed the same three objects and names only the parameters it uses. Results
    // are dropped, since only the exception matters.
    std::function<void(VE::Material* live, VE::Material* dead, VE::Shader* deadShader)> call;
    const char* exception;
};

TEST_F(MaterialBindings, NullAndDeadObjectsRaiseAndLeaveTheMaterialAlone)
{
    VE::Material* live = NewMaterial();
    live->set_color(VE::Color{0.5f, 0.5f, 0.5f, 0.5f});
    VE::Material* dead = NewMaterial();
    DestroySingleObject(NativeOf<Material>(dead));
    // NewMaterial pushed the dead material's ID last, so pop_back removes exactly that one.
    // Another push in between would make this drop the wrong object from the cleanup.
    made.pop_back();
    Shader* doomed = shaders_test::MakeShader(ColoredShader());
    // The wrapper has to be made while the shader still lives; destroying the native object
    // afterwards is what turns it into a dead reference.
    auto* deadShader = Wrap<VE::Shader>(doomed);
    DestroySingleObject(doomed);

    const VE::Color red{1, 0, 0, 1};
    const ArgumentErrorRow rows[] = {
        {"set_color on a destroyed material", [&](auto*, auto* d, auto*) { d->set_color(red); },
         "NullReferenceException: "},
        {"GetColor on a destroyed material", [&](auto*, auto* d, auto*) { d->GetColor(0); },
         "NullReferenceException: "},
        {"SetColor on a null material",
         [&](auto*, auto*, auto*)
         {
             VE::Color c = red;
             VE::Material::INTERNAL_CALL_SetColor(nullptr, 0, c);
         },
         "NullReferenceException: "},
        {"get_passCount on a destroyed material", [&](auto*, auto* d, auto*) { d->get_passCount(); },
         "NullReferenceException: "},
        {"a material from a null shader",
         [&](auto*, auto*, auto*) { NewManaged<VE::Material>("Material")->CtorWithShader(nullptr); },
         "NullReferenceException: "},
        {"a material from a destroyed shader",
         [&](auto*, auto*, auto* s) { NewManaged<VE::Material>("Material")->CtorWithShader(s); },
         "NullReferenceException: "},
        {"a copy of a destroyed material",
         [&](auto*, auto* d, auto*) { NewManaged<VE::Material>("Material")->CtorWithMaterial(d); },
         "NullReferenceException: "},
        {"isSupported of a destroyed shader", [&](auto*, auto*, auto* s) { s->get_isSupported(); },
         "NullReferenceException: "},
    };
    // This counts all live native objects, not just materials. It is taken after the setup above,
    // so any difference at the end comes from the rows.
    const size_t materialsBefore = Object::GetLiveObjectCount();
    for (const ArgumentErrorRow& row : rows)
    {
        EXPECT_EQ(ExceptionMessage([&] { row.call(live, dead, deadShader); }), row.exception) << row.what;
        // Checked after every row, so a call that wrote to the wrong material is reported under
        // the row that did it.
        EXPECT_TRUE(SameColor(live->get_color(), ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f))) << row.what;
    }
    EXPECT_EQ(Object::GetLiveObjectCount(), materialsBefore) << "no half-made object";
}
} // namespace
