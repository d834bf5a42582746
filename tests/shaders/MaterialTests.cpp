// Materials: properties and colour space, keywords, the stored form, copies,
// and drawing through a material on the device.
#include "core/math/ColorSpace.h"
#include "core/base/Service.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/GfxDeviceCreation.h"
#include "Runtime/gfx/threaded/GfxDeviceThreaded.h"
#include "Runtime/objects/serialize/SerializedFile.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "tests/shaders/ShaderTestSupport.h"
#include "tools/databuild/ShaderContent.h"

#include <cmath>
#include <thread>

using namespace Prismel;
using namespace shaders_test;

namespace shaders_test
{
// Serializes the listed objects into one block of bytes in memory, which ReadFirst turns back into
// an object. The stored-form test casts that object to a Material, so the material has to come
// first in its list.
dynamic_array<uint8_t> WriteFile(const std::vector<Object*>& objects, bool bigEndian = false, bool trees = true);
Object* ReadFirst(const dynamic_array<uint8_t>& bytes);
} // namespace shaders_test

namespace
{
// Turns a property name into the index that keys the material's setters and getters, the property
// sheet's Find functions and the saved maps.
int N(const char* name)
{
    return FastPropertyName::IndexForName(name);
}

// Read by ColorSpaceSource at the time of the call. LinearColorSpace sets it and does not set it
// back: what ends the linear scope is that the source is no longer registered.
int32_t gColorSpace = kGammaColorSpace;
bool ColorSpaceSource(int32_t& colorSpace)
{
    colorSpace = gColorSpace;
    return true;
}
bool LinearCapable()
{
    return true;
}

// Linear colour space for the length of a scope.
struct LinearColorSpace
{
    // Registers two sources: one gives linear as the colour space of the settings, the other says
    // that the graphics side is capable of it. The test that uses this checks GetActiveColorSpace
    // first, so that its numbers mean something.
    LinearColorSpace()
    {
        gColorSpace = kLinearColorSpace;
        // Static, because the service is given the address and uses it after this constructor has
        // returned.
        static const PlayerSettingsColorSpaceSource kSettingsColorSpace{&ColorSpaceSource};
        Service<const PlayerSettingsColorSpaceSource>::Set(&kSettingsColorSpace);
        static const GraphicsColorSpaceCapabilitySource kLinearCapable{&LinearCapable};
        Service<const GraphicsColorSpaceCapabilitySource>::Set(&kLinearCapable);
    }
    // Sets both services to null, not to what was registered before, so these scopes must not be
    // nested: the end of an inner one would also end the outer one.
    ~LinearColorSpace()
    {
        Service<const PlayerSettingsColorSpaceSource>::Set(nullptr);
        Service<const GraphicsColorSpaceCapabilitySource>::Set(nullptr);
    }
};

// Several tests depend on these values: _Glow defaults to 0.5, the "Transparent" queue becomes
// 3000, and _Color is declared as a colour, which is what gets it converted in linear space.
const char* const kColoredShader = "Shader \"Colored\" { Properties { _Color (\"c\", Color) = (1, 1, 1, 1) "
                                   "_Glow (\"g\", Float) = 0.5 _MainTex (\"t\", 2D) = \"white\" {} } "
                                   "SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { "
                                   "Program \"vp\" { SubProgram \"gles3 \" { \"!!GLES3\" } } "
                                   "Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } } } } }";
} // namespace

class MaterialTest : public ShaderTest
{
};

TEST_F(MaterialTest, AMissingShaderDrawsWithTheErrorShader)
{
    // No shader is given, so the material falls back to the error shader, whose single pass can be
    // set like that of another shader.
    Material* material = Material::CreateMaterial(nullptr, 0);
    EXPECT_EQ(material->GetShader(), TestErrorShader());
    EXPECT_EQ(material->GetPassCount(), 1);
    EXPECT_EQ(material->GetActualRenderQueue(), 2000);
    ShaderPassContext context;
    // Drops the calls recorded during setup, so that the count below covers SetPass alone.
    device->ClearCalls();
    EXPECT_NE(material->SetPass(0, context), nullptr);
    EXPECT_EQ(device->Count("SetShadersThreadable"), 1u);
}

TEST_F(MaterialTest, ColoursRoundTripInLinearSpaceAndUndeclaredValuesAreNotSaved)
{
    LinearColorSpace linear;
    ASSERT_EQ(GetActiveColorSpace(), kLinearColorSpace);
    Material* material = Material::CreateMaterial(MakeShader(kColoredShader), 0);
    const ColorRGBA set(0.5f, 0.2f, 0.9f, 0.3f);
    material->SetColor(N("_Color"), set);
    const float* stored = material->GetPropertySheet()->FindVector(N("_Color"));
    // The sRGB curve gives ((0.5 + 0.055) / 1.055)^2.4 = 0.21404. Alpha is not a colour amount and
    // is stored as it was set, hence the exact comparison on the next line.
    EXPECT_NEAR(stored[0], 0.214041f, 1e-5f) << "kept linear in the sheet";
    EXPECT_EQ(stored[3], 0.3f);
    const ColorRGBA back = material->GetColor(N("_Color"));
    // The getter converts back to gamma. Two floating-point conversions lose a little, so the
    // colour channels get a tolerance while alpha has to match exactly.
    EXPECT_NEAR(back.r, set.r, 1e-4f);
    EXPECT_NEAR(back.g, set.g, 1e-4f);
    EXPECT_NEAR(back.b, set.b, 1e-4f);
    EXPECT_EQ(back.a, set.a);
    // One colour now exists in two forms: 0.5 in the saved properties and about 0.214 in the
    // sheet. Code that copies between the two has to convert.
    EXPECT_EQ(material->GetSavedProperties().m_Colors.at(N("_Color")).r, 0.5f) << "the saved value as set";

    // The shader does not declare this name, so the value goes into the sheet alone, and without
    // conversion.
    material->SetColor(N("_NotDeclared"), ColorRGBA(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(material->GetPropertySheet()->FindVector(N("_NotDeclared"))[0], 0.5f) << "unconverted";
    EXPECT_EQ(material->GetSavedProperties().m_Colors.count(N("_NotDeclared")), 0u);
    // The sheet is made again from the shader's declarations and the saved values. The undeclared
    // colour was in neither, so it is lost, while _Glow gets its default of 0.5.
    material->RebuildPropertySheet();
    EXPECT_EQ(material->GetPropertySheet()->FindVector(N("_NotDeclared")), nullptr);
    EXPECT_FLOAT_EQ(material->GetFloat(N("_Glow")), 0.5f);
    EXPECT_EQ(material->GetFloat(N("_Nothing")), 0.0f);
}

TEST_F(MaterialTest, ShaderQueueKeywordsAndCopies)
{
    Shader* shader = MakeShader(kColoredShader);
    Material* material = Material::CreateMaterial(nullptr, 0);
    material->SetShader(shader);
    // No queue was set by hand: SetShader took over the 3000 of the shader's "Transparent" tag.
    EXPECT_EQ(material->GetCustomRenderQueue(), 3000);
    EXPECT_EQ(material->GetActualRenderQueue(), 3000);
    material->EnableKeyword("FOG_EXP");
    material->EnableKeyword("_EMISSION");
    // Enabling a keyword a second time must not list it twice.
    material->EnableKeyword("FOG_EXP");
    EXPECT_EQ(material->GetShaderKeywords(), "FOG_EXP _EMISSION");
    material->DisableKeyword("FOG_EXP");
    EXPECT_EQ(material->GetShaderKeywords(), "_EMISSION");
    material->SetFloat(N("_Glow"), 0.75f);
    // The 0.75 differs from the shader's default of 0.5, so a copy that was merely built from the
    // shader would fail here.
    Material* copy = Material::CreateMaterialCopy(*material, 0);
    EXPECT_EQ(copy->GetShaderKeywords(), "_EMISSION");
    EXPECT_FLOAT_EQ(copy->GetFloat(N("_Glow")), 0.75f);
    // 1234 stands for the renderer that asks. The material does not belong to it yet, so it gets a
    // copy with " (Instance)" added to the name. Asking again with that copy and the same renderer
    // returns the copy itself, so repeated calls do not pile up instances.
    Material* instance = Material::InstantiateForRenderer(material, 1234, 0, 1);
    EXPECT_NE(instance, material);
    EXPECT_STREQ(instance->GetName(), (std::string(material->GetName()) + " (Instance)").c_str());
    EXPECT_EQ(Material::InstantiateForRenderer(instance, 1234, 0, 1), instance) << "the same renderer's copy";
}

TEST_F(MaterialTest, AResetOnTheLoadingThreadLeavesTheShaderToTheMainThread)
{
    Shader* shader = MakeShader(kColoredShader);
    Material* material = Material::CreateMaterial(shader, 0);
    ASSERT_NE(material->GetPropertySheet(), nullptr);
    // Joined at once, so the two threads never use the material at the same time. The thread is
    // there to make Reset run off the main thread.
    std::thread([material] { material->Reset(); }).join();
    EXPECT_EQ(material->GetPropertySheet(), nullptr) << "no sheet is made from the shader off the main thread";
    // The reference is kept as an instance ID, so the shader can still be found once the main
    // thread takes over.
    EXPECT_EQ(material->GetShaderInstanceID(), shader->GetInstanceID());
    // Runs on the main thread, where the kept ID may be resolved and the sheet filled from the
    // shader, defaults included.
    material->PostLoad(0);
    ASSERT_NE(material->GetPropertySheet(), nullptr) << "integration makes it";
    EXPECT_NE(material->GetPropertySheet()->FindFloat(N("_Glow")), nullptr);

    // A reference that no longer resolves is not looked up there either; the
    // main thread's reset drops it.
    Shader* gone = MakeShader(kColoredShader);
    // Read before the shader is destroyed, since the object cannot be asked afterwards.
    const InstanceID goneID = gone->GetInstanceID();
    material->SetShader(gone);
    DestroySingleObject(gone);
    std::thread([material] { material->Reset(); }).join();
    EXPECT_EQ(material->GetShaderInstanceID(), goneID);
    // The same call as on the thread, but here the ID is looked up. Nothing is found, so the
    // reference becomes 0.
    material->Reset();
    EXPECT_EQ(material->GetShaderInstanceID(), 0);
}

TEST_F(MaterialTest, TheStoredFormIsSortedAndKeepsDefaults)
{
    Shader* shader = MakeShader(kColoredShader);
    Material* material = NewObject<Material>();
    material->Reset();
    material->SetShader(shader);
    material->SetTag(GetShaderTagID("RenderType"), GetShaderTagID("Opaque"));
    // Tag numbers that no name was registered for. They cannot be written as names, so key and
    // value are both stored as "<unknown tag>", which is what the last check on the read material
    // looks for.
    material->SetTag(987654, 987655);
    material->SetShaderKeywords("_EMISSION");
    // The material has no sheet when it is written, so the values in the file do not depend on one
    // being present.
    material->UnloadPropertySheet();
    Material* read = dynamic_instanceid_cast<Material>(ReadFirst(WriteFile({material, shader})));
    ASSERT_NE(read, nullptr);
    // Neither _Glow, _Color nor _MainTex was set on the material, so these entries come from the
    // shader's property block.
    EXPECT_EQ(read->GetSavedProperties().m_Floats.count(N("_Glow")), 1u) << "the shader's defaults are written";
    EXPECT_EQ(read->GetSavedProperties().m_Colors.count(N("_Color")), 1u);
    EXPECT_EQ(read->GetSavedProperties().m_TexEnvs.count(N("_MainTex")), 1u);
    EXPECT_EQ(read->GetShaderKeywords(), "_EMISSION");
    EXPECT_EQ(read->GetTag(GetShaderTagID("RenderType")), GetShaderTagID("Opaque"));
    EXPECT_EQ(read->GetTag(GetShaderTagID("<unknown tag>")), GetShaderTagID("<unknown tag>"));
    DestroySingleObject(read);

    // Names are written in byte order of the strings, not by index.
    Material* sorted = NewObject<Material>();
    sorted->Reset();
    // _Zed is looked up before _Alpha, so if both names are new it has the lower index and order
    // by index would put it first. In byte order 'A' (0x41) comes before 'Z' (0x5A).
    sorted->GetSavedProperties().m_Floats[N("_Zed")] = 1;
    sorted->GetSavedProperties().m_Floats[N("_Alpha")] = 2;
    const dynamic_array<uint8_t> bytes = WriteFile({sorted});
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_LT(text.find("_Alpha"), text.find("_Zed"));
}

// The stored maps are arrays of pairs; their type trees name the container
// "map" (the ScriptMapper's inside its "NameToObjectMap").
TEST_F(MaterialTest, StoredMapsAreNamedAsMapsInTheTypeTree)
{
    Material* material = NewObject<Material>();
    material->Reset();
    ScriptMapper* mapper = NewObject<ScriptMapper>();
    mapper->Reset();
    struct Expected
    {
        Object* object;
        // Pieces of the dumped tree, each a type and a name. The space at the end keeps a piece
        // from matching the start of a longer name.
        std::vector<const char*> lines;
    };
    const Expected cases[] = {
        {material,
         {"map stringTagMap ", "VeltoPropertySheet m_SavedProperties ", "map m_TexEnvs ", "map m_Floats ",
          "map m_Colors ", "pair data ", "FastPropertyName first "}},
        {mapper, {"NameToObjectMap m_Shaders ", "map m_ObjectToName ", "pair data ", "PPtr<Shader> first "}},
    };
    for (const Expected& e : cases)
    {
        TypeTree tree;
        // The tree is built from a live object, so both objects were reset first to give their
        // fields defined contents.
        GenerateTypeTree(*e.object, tree, kReadWriteFromSerializedFile);
        const std::string dump = tree.Dump();
        // A map written as a plain array of pairs would show up under the type name "vector".
        EXPECT_EQ(dump.find("vector "), std::string::npos) << dump;
        for (const char* line : e.lines)
            EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
    }
    DestroySingleObject(material);
    DestroySingleObject(mapper);
}

TEST_F(MaterialTest, StateAffectingPropertiesSelectTheirBlocks)
{
    // The property starts at 1, so the first SetPass selects a block with depth writing on.
    const std::string props = "Properties { _ZWrite (\"z\", Float) = 1 }\n";
    Material* material = Material::CreateMaterial(MakeShader(PassShader("ZWriteProp", "ZWrite [_ZWrite]", props)), 0);
    ShaderPassContext context;
    device->ClearCalls();
    material->SetPass(0, context);
    // The recorded argument is the address of the state block. Two different strings therefore
    // mean that SetPass chose another block after the float changed.
    const std::string on = device->LastArgs("SetDepthState");
    material->SetFloat(N("_ZWrite"), 0);
    material->SetPass(0, context);
    const std::string off = device->LastArgs("SetDepthState");
    EXPECT_NE(on, off);
    // Turns the recorded hexadecimal address back into a pointer, which works because the block
    // still exists in this process. The check then proves that the new block really has depth
    // writing off, and is not just a different one.
    const auto* state = reinterpret_cast<const DeviceDepthState*>(std::stoull(off, nullptr, 16));
    EXPECT_EQ(state->sourceState.depthWrite, 0);
}

// Clears, sets "Sprites-Default" through its material and draws a quad.
// Here on the recording device; with the GLES device the same calls read
// back the drawn pixels (that variant comes with the device).
TEST_F(MaterialTest, ClearAndDrawAQuadWithSpritesDefault)
{
    Shader* sprites = MakeShader(databuild::FindBuiltinShaderSource("Sprites-Default.shader"));
    ASSERT_TRUE(sprites->IsSupported());
    Material* material = Material::CreateMaterial(sprites, 0);
    material->SetColor(N("_Color"), ColorRGBA(1, 0, 0, 1));
    device->ClearCalls();
    // The counter runs on from earlier work and is compared by difference: exactly one more after
    // this pass.
    const uint32_t setPassCalls = device->GetFrameStats().counters.setPassCalls;
    const float clearColor[4] = {0, 0, 1, 1};
    device->Clear(1, clearColor, 1.0f, 0);
    ShaderPassContext& context = GetSharedPassContext();
    const VertexChannelBindings* bindings = material->SetPass(0, context);
    ASSERT_NE(bindings, nullptr);
    // Bit 0 stands for vertex input 0, the position.
    EXPECT_TRUE(bindings->targetMask & 1u) << "the vertex input is bound";
    device->ImmediateBegin(kPrimitiveQuads, bindings);
    device->ImmediateColor(1, 1, 1, 1);
    // The corners of a square from -1 to 1 in both directions.
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (const auto& c : corners)
    {
        // Maps -1..1 to 0..1, so the corner (-1, 1) gets the texture coordinate (0, 1). It has to
        // come before ImmediateVertex, which emits a vertex with the attributes current at that
        // moment.
        device->ImmediateTexCoordAll(c[0] * 0.5f + 0.5f, c[1] * 0.5f + 0.5f, 0);
        device->ImmediateVertex(c[0], c[1], 0);
    }
    device->ImmediateEnd();
    const std::vector<std::string> names = device->Names();
    // Position of the first call with that name. A name that was not recorded gives the size of
    // the list, which is larger than every real position.
    auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    EXPECT_LT(at("Clear"), at("SetShadersThreadable"));
    EXPECT_LT(at("SetShadersThreadable"), at("SetBlendState"));
    EXPECT_LT(at("SetBlendState"), at("SetDepthState"));
    EXPECT_LT(at("SetDepthState"), at("SetRasterState"));
    EXPECT_LT(at("SetRasterState"), at("SetStencilState"));
    EXPECT_EQ(device->GetFrameStats().counters.setPassCalls, setPassCalls + 1);
    const auto* blend = reinterpret_cast<const DeviceBlendState*>(std::stoull(device->LastArgs("SetBlendState"), nullptr, 16));
    // Source factor 1 with destination factor 10, the number that the parser tests get for
    // OneMinusSrcAlpha. Cull mode 0 below is likewise their "Cull Off".
    EXPECT_EQ(blend->sourceState.srcBlend, 1);
    EXPECT_EQ(blend->sourceState.dstBlend, 10);
    const auto* raster = reinterpret_cast<const DeviceRasterState*>(std::stoull(device->LastArgs("SetRasterState"), nullptr, 16));
    EXPECT_EQ(raster->sourceState.cullMode, 0);
    ASSERT_EQ(device->draws.size(), 1u);
    ASSERT_EQ(device->draws[0].ranges.size(), 1u);
    // The quad is still four vertices when the device records it, not six for two triangles.
    EXPECT_EQ(device->draws[0].ranges[0].vertexCount, 4u);
    EXPECT_EQ(device->draws[0].bindings.targetMask, bindings->targetMask) << "drawn with the pass's bindings";
}

// Through the graphics client (unthreaded here): the shader system's hooks
// hand the client each program's parameter set and the sheet's values, and
// the real device receives the prepared programs.
namespace
{
class ProgramCatchingDevice : public velto::test::RecordingGfxDevice
{
public:
    // Calls the recording version first, so Count and LastArgs keep working. The parameter set is
    // kept as a pointer, for comparison by address. Of the values it notes just whether there were
    // some, so nothing here relies on how long that buffer lives.
    void SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                              const GpuProgramParamSet* const paramSets[kShaderTypeCount],
                              const uint8_t* const values[kShaderTypeCount]) override
    {
        RecordingGfxDevice::SetShadersThreadable(programs, paramSets, values);
        vertexParams = paramSets[kShaderVertex];
        vertexValues = values[kShaderVertex] != nullptr;
    }
    const GpuProgramParamSet* vertexParams = nullptr;
    bool vertexValues = false;
};
} // namespace

TEST_F(MaterialTest, SetPassThroughTheGraphicsClientReachesTheRealDevice)
{
    // Static, so that the lambda can write to it without a capture and still be passed as a plain
    // function.
    static ProgramCatchingDevice* real = nullptr;
    // Creating the client also creates the device behind it through this factory. That is how the
    // test gets hold of the real device.
    SetGfxDeviceFactory(kGfxFactoryGLES, [](int, int) -> GfxDevice* {
        real = new ProgramCatchingDevice();
        return real;
    });
    GfxDevice* client;
    {
        velto::test::ScopedLogCapture quiet(velto::test::ScopedLogCapture::Source::kConsoleOnly);
        client = CreateClientGfxDevice(kGfxRendererOpenGLES3x, 0);
    }
    ASSERT_NE(client, nullptr);
    ASSERT_NE(real, nullptr);
    // Built with the client current (state objects belong to the device that
    // made them); the client hands programs a parameter set to fill, which
    // the stand-in programs fill as a back end's reflection would.
    SetGfxDevice(client);
    // The unthreaded client reports no API level of its own; the capability
    // flag lets it take ES 3 programs anyway.
    const GfxCaps savedCaps = GetGfxCaps();
    GetGfxCaps().acceptsES30Programs = true;
    SetStandInProgramsReflect(true);
    Shader* sprites = MakeShader(databuild::FindBuiltinShaderSource("Sprites-Default.shader"));
    SetStandInProgramsReflect(false);
    Material* material = Material::CreateMaterial(sprites, 0);
    ShaderPassContext context;
    real->ClearCalls();
    EXPECT_NE(material->SetPass(0, context), nullptr);
    // Finishes the client's work before the real device's records are read.
    client->FinishRendering();
    EXPECT_EQ(real->Count("SetShadersThreadable"), 1u);
    // The first argument is the vertex program's pointer as printed text, and "(nil)" is how the C
    // library on Linux prints a null one.
    EXPECT_NE(real->LastArgs("SetShadersThreadable").substr(0, 5), "(nil)") << "a vertex program arrived";
    const Prismel::Pass& pass = *sprites->GetRuntime()->GetActiveSubShader().passes[0];
    // Compares addresses: the device has to receive the parameter set that belongs to the
    // program's first variant, not an equal copy.
    EXPECT_EQ(real->vertexParams, &pass.state.programs[kShaderVertex]->GetVariants()[0]->params);
    EXPECT_TRUE(real->vertexValues) << "the sheet's values were prepared";
    GetGfxCaps() = savedCaps;
    // The fixture's device becomes current again before the cleanup. The client is deleted after
    // the material and the shader, because their state objects were made with it.
    SetGfxDevice(device);
    DestroySingleObject(material);
    DestroySingleObject(sprites);
    delete client;
    // Takes the factory away, so that a GLES device created later does not come from this test's
    // lambda.
    SetGfxDeviceFactory(kGfxFactoryGLES, nullptr);
}
