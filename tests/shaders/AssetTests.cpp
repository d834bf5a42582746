// The Shader asset, the ScriptMapper and their stored forms.
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/objects/serialize/SerializedFile.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "fuzz/driver/OwnedReader.h"
#include "tests/shaders/ShaderTestSupport.h"
#include "tools/databuild/ShaderContent.h"

#include <cstdio>
#include <cstring>

using namespace Prismel;
using namespace shaders_test;

namespace shaders_test
{
// Objects get path IDs 1, 2, 3 in list order, so the object a test wants back from ReadFirst must
// come first. A failed write fails the test but still returns the bytes.
dynamic_array<uint8_t> WriteFile(const std::vector<Object*>& objects, bool bigEndian = false, bool trees = true)
{
    SerializedFileWriterOptions options;
    options.bigEndian = bigEndian;
    options.typeTrees = trees;
    SerializedFileWriter writer(options);
    int64_t path = 1;
    for (Object* o : objects)
        writer.AddObject(o, path++);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    EXPECT_TRUE(writer.Write(bytes));
    return bytes;
}

// Reads the object at path ID 1 into a new object of its class.
Object* ReadFirst(const dynamic_array<uint8_t>& bytes)
{
    SerializedFile* file = new SerializedFile();
    Object* object = nullptr;
    // A result of 0 means the file opened. Otherwise the loop is skipped and the caller gets null.
    if (file->OpenFromReader(new OwnedReader(bytes.data(), bytes.size()), ResourceImageGroup(), 0, 0, -1) == 0)
        for (const SerializedObjectInfo& info : file->GetObjects())
            if (info.pathID == 1)
            {
                object = Object::Produce(info.classID, 0, kMemBaseObject, kCreateObjectDefault);
                // An object whose read fails is destroyed here, so the caller receives either a
                // completely read object, which it must destroy, or null.
                if (object != nullptr && !file->ReadObject(info.pathID, 0, false, nullptr, nullptr, *object))
                {
                    DestroySingleObject(object);
                    object = nullptr;
                }
            }
    file->Release();
    return object;
}
} // namespace shaders_test

class AssetTest : public ShaderTest
{
};

// An empty SubShader block is a syntax error. The broken shader then points at the error shader's
// own runtime, which is why the two pointers compare equal, yet it keeps the name from its text. A
// later good script gives it a runtime of its own again.
TEST_F(AssetTest, TextThatDoesNotParseRunsOnTheErrorForm)
{
    velto::test::ScopedLogCapture log;
    Shader* shader = MakeShader("Shader \"Broken\" { SubShader { } }");
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_TRUE(log.ConsoleContains("WARNING: Shader Unsupported: 'Broken' - Setting to default shader."));
    EXPECT_EQ(log.Count("Shader 'Broken': Parse error: syntax error (line 1)"), 1u) << "the parse's errors are shown";
    EXPECT_EQ(shader->GetRuntime(), TestErrorShader()->GetRuntime());
    EXPECT_STREQ(shader->GetName(), "Broken");
    EXPECT_TRUE(shader->SetScript(EngineString(PassShader("Mended", "").c_str())));
    EXPECT_NE(shader->GetRuntime(), TestErrorShader()->GetRuntime());
    EXPECT_FALSE(shader->SetScript(EngineString("garbage")));
}

TEST_F(AssetTest, ShadowCasterPassesAndTagSearch)
{
    // The vertex and fragment programs every pass below shares, so the passes differ only in their
    // tags.
    const std::string prog = " Program \"vp\" { SubProgram \"gles3 \" { \"!!GLES3\" } } Program \"fp\" { SubProgram "
                             "\"gles3 \" { \"!!GLES3\" } } ";
    Shader* shader = MakeShader("Shader \"Casters\" { SubShader { Tags { \"ForceNoShadowCasting\" = \"True\" } Pass { " +
                                prog + "} } SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { " + prog +
                                "} Pass { Tags { \"LightMode\" = \"sHaDoWcAsTeR\" } " + prog + "} } }");
    ASSERT_TRUE(shader->IsSupported());
    // Starts at -1 so that the 0 expected below proves the index is written even when no pass is
    // returned.
    int index = -1;
    EXPECT_EQ(shader->GetShadowCasterPassToUse(0, &index), nullptr) << "the first subshader casts no shadows";
    EXPECT_EQ(index, 0);
    // Subshader 1 has an opaque pass at 0 and the caster at 1, so the index must be 1. The odd
    // spelling of the LightMode value shows that its case does not matter.
    Pass* caster = shader->GetShadowCasterPassToUse(1, &index);
    EXPECT_EQ(caster, shader->GetRuntime()->subShaders[1]->passes[1]);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(shader->GetShadowCasterPass(), caster);
    // The result is a subshader index: only the second subshader has a RenderType tag, so Opaque
    // gives 1, and a value that no subshader has gives -1.
    EXPECT_EQ(shader->FindSubShaderWithTag(GetShaderTagID("RenderType"), GetShaderTagID("Opaque")), 1);
    EXPECT_EQ(shader->FindSubShaderWithTag(GetShaderTagID("RenderType"), GetShaderTagID("Transparent")), -1);
}

// The binary write used to store the baked flag as 1 whatever it held, so a
// copy of a shader made at run time turned baked.
TEST_F(AssetTest, TheStoredFormKeepsTheBakedFlagAndDependencies)
{
    Shader* dependency = MakeShader(PassShader("Dep", ""));
    Shader* shader = MakeShader(PassShader("Stored", ""));
    shader->GetDependencies().push_back(PPtr<Shader>(dependency));
    for (const bool baked : {false, true})
    {
        shader->SetBaked(baked);
        for (const bool big : {false, true})
        {
            // The shader comes first, as path ID 1, and its dependency goes into the same file as
            // path ID 2. With both flag values and both byte orders, four files are read.
            Shader* read = dynamic_instanceid_cast<Shader>(ReadFirst(WriteFile({shader, dependency}, big)));
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read->IsBaked(), baked);
            ASSERT_EQ(read->GetDependencies().size(), 1u);
            EXPECT_EQ(read->GetScript(), shader->GetScript());
            DestroySingleObject(read);
        }
    }
}

TEST_F(AssetTest, QueuedShadersSwitchOnceAtTheNextCheck)
{
    Shader* shader = MakeShader(PassShader("Queued", ""));
    ASSERT_TRUE(shader->IsSupported());
    Shader::QueueForErrorForm(shader);
    // Queuing the same shader twice, or a null one, must do no harm: the check below still
    // switches it once.
    Shader::QueueForErrorForm(shader);
    Shader::QueueForErrorForm(nullptr);
    EXPECT_TRUE(shader->IsSupported()) << "nothing changes while drawing";
    Shader::ProcessPendingSupportChecks();
    EXPECT_FALSE(shader->IsSupported());

    Shader* recheck = MakeShader(PassShader("Recheck", ""));
    Pass& pass = *recheck->GetRuntime()->GetActiveSubShader().passes[0];
    // The active subshader's only pass is marked by hand, so the recheck finds nothing left to run
    // and the shader loses its support within one ProcessPendingSupportChecks call.
    pass.state.unsupported = true;
    Shader::QueueForSupportRecheck(recheck);
    velto::test::ScopedLogCapture quiet;
    Shader::ProcessPendingSupportChecks();
    EXPECT_FALSE(recheck->IsSupported()) << "lost every subshader in the same call";
}

TEST_F(AssetTest, ScriptMapperFindsByNameHiddenFlagsAndOldNames)
{
    ScriptMapper* mapper = NewObject<ScriptMapper>();
    Shader* hidden = MakeShader(PassShader("Twin", ""));
    hidden->SetHideFlags(61);
    Shader* visible = MakeShader(PassShader("Twin", ""));
    // The hidden twin is added first, so finding the visible one shows that the flags decide and
    // not the order of adding.
    mapper->AddShader(hidden, "Twin");
    mapper->AddShader(visible, "Twin");
    EXPECT_EQ(mapper->FindShader("Twin"), visible);
    visible->SetHideFlags(61);
    // The expected shader is worked out from the IDs, since the test does not rely on which of the
    // two got the lower one.
    Shader* first = hidden->GetInstanceID() < visible->GetInstanceID() ? hidden : visible;
    EXPECT_EQ(mapper->FindShader("Twin"), first) << "all hidden: the first by instance ID";
    Shader* legacy = MakeShader(PassShader("Legacy Shaders/Diffuse", ""));
    mapper->AddShader(legacy, "Legacy Shaders/Diffuse");
    // A name without its "Legacy Shaders/" prefix still finds the shader, and a leading space is
    // ignored, but case counts: "diffuse" finds nothing.
    EXPECT_EQ(mapper->FindShader("Diffuse"), legacy);
    EXPECT_EQ(mapper->FindShader(" Diffuse"), legacy);
    EXPECT_EQ(mapper->FindShader("diffuse"), nullptr);
    EXPECT_STREQ(FindRenamedBuiltinShader("RenderFX/Skybox"), "Skybox/6 Sided");
    // A current name gives null and not itself, so a caller must keep its own name when nothing
    // was renamed.
    EXPECT_EQ(FindRenamedBuiltinShader("Skybox/6 Sided"), nullptr);

    mapper->SetPreloadShaders(true);
    // The mapper is first in the list because ReadFirst returns path ID 1; the shaders it refers
    // to follow in the same file.
    ScriptMapper* read = dynamic_instanceid_cast<ScriptMapper>(ReadFirst(WriteFile({mapper, hidden, visible, legacy})));
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->GetPreloadShaders());
    EXPECT_FALSE(read->GetObjectToName().empty());
    DestroySingleObject(read);
    DestroySingleObject(mapper);
}

TEST_F(AssetTest, DependencyLookupsCollectWhatTheyFind)
{
    ScriptMapper* mapper = GetScriptMapper();
    Shader* target = MakeShader(PassShader("DepTarget", ""));
    // FindShaderForDependency is static and takes no mapper, so the target goes into the shared
    // one from GetScriptMapper, which the test must not destroy.
    mapper->AddShader(target, "DepTarget");
    std::vector<PPtr<Shader>> dependencies;
    // Three lookups must leave one entry: a shader that is already in the list is not added again.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ScriptMapper::FindShaderForDependency("DepTarget", &dependencies, false), target);
    EXPECT_EQ(dependencies.size(), 1u);
    std::vector<PPtr<Shader>> none;
    EXPECT_EQ(ScriptMapper::FindShaderForDependency("DepTarget", &none, true), nullptr) << "baked: only the list";
    // The same baked lookup succeeds once the list holds the target, so the list has to be filled
    // by unbaked lookups first.
    EXPECT_EQ(ScriptMapper::FindShaderForDependency("DepTarget", &dependencies, true), target);
}

// Every built-in shader of the data builder parses and builds here.
TEST_F(AssetTest, TheBuiltinShadersBuild)
{
    for (const databuild::BuiltinShaderSource& source : databuild::BuiltinShaderSources())
    {
        // ES 3.1 programs (random writes, indirect draws) run only on a
        // device with compute.
        if (std::strstr(source.text, "!!GLES31") != nullptr && !GetGfxCaps().hasComputeShaders)
            continue;
        velto::test::ScopedLogCapture log;
        Shader* shader = MakeShader(source.text);
        EXPECT_TRUE(shader->IsSupported()) << source.fileName << "\n" << log.ConsoleText();
        // A shader that builds but logs anything, even a warning, fails here.
        EXPECT_EQ(log.Entries().size(), 0u) << source.fileName;
        EXPECT_EQ(shader->GetName(), databuild::ShaderNameOfText(source.text));
    }
    Shader* clear = MakeShader(databuild::FindBuiltinShaderSource("Internal-Clear.shader"));
    EXPECT_EQ(clear->GetRuntime()->GetActiveSubShader().passes.size(), 8u);
    // The pass number is a set of bits: 1 writes colour, 2 writes depth, 4 uses stencil. Pass 5 is
    // 4 + 1, so its colour mask is 15, depth write is 0 and stencil is 1.
    for (int n = 0; n < 8; ++n)
    {
        const PassStateBlock& b = clear->GetRuntime()->GetActiveSubShader().passes[n]->state.blocks[0];
        EXPECT_EQ(b.blendDesc.renderTargetWriteMask, (n & 1) ? 15 : 0) << n;
        EXPECT_EQ(b.depthDesc.depthWrite, (n & 2) ? 1 : 0) << n;
        EXPECT_EQ(b.stencilDesc.stencilEnable, (n & 4) ? 1 : 0) << n;
    }
}

TEST(ShaderStartUp, RefusedWithoutTheErrorShader)
{
    // This is a plain TEST without the fixture, so it sets up the shader world itself.
    EnsureShaderWorld();
    std::string message;
    // The refusal can be seen only while no error shader exists. If an earlier test in the same
    // process made one, this block is skipped and only the success below is checked.
    if (Shader::GetErrorShader() == nullptr)
    {
        EXPECT_FALSE(Shader::EnsureErrorShaderAvailable(&message));
        EXPECT_EQ(message, "the built-in resources hold no \"Internal-ErrorShader.shader\"");
    }
    TestErrorShader();
    EXPECT_TRUE(Shader::EnsureErrorShaderAvailable(&message));
}

TEST_F(AssetTest, ALoadingThreadShaderWaitsForItsMainThreadPostLoad)
{
    Shader* shader = static_cast<Shader*>(Object::Produce(kClassShader, 0, kMemBaseObject, kCreateObjectFromLoadingThread));
    shader->SetScriptText(EngineString(PassShader("Loaded", "").c_str()));
    // The loading thread's part must leave the shader unparsed and without a runtime; PostLoad
    // does the parsing and building. Calling GetRuntime between the two gives null.
    shader->PostLoadOnLoadingThread();
    EXPECT_EQ(shader->GetRuntime(), nullptr);
    EXPECT_TRUE(shader->NeedsParse());
    shader->PostLoad(kPostLoadFromFile);
    EXPECT_FALSE(shader->NeedsParse());
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_STREQ(shader->GetName(), "Loaded");
    DestroySingleObject(shader);
}

TEST_F(AssetTest, ReloadingRebuildsEveryShaderButTheErrorShader)
{
    Shader* shader = MakeShader(PassShader("Reloaded", ""));
    Prismel::CompiledShader* before = shader->GetRuntime();
    // Shaders that failed to parse point at this same runtime, so a reload has to leave it in
    // place.
    Prismel::CompiledShader* errorForm = TestErrorShader()->GetRuntime();
    const int created = CreatedProgramCount();
    Shader::ReloadAllShaders();
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_NE(shader->GetRuntime(), nullptr);
    // A rebuilt runtime may land at the old address, so the growing program count shows the
    // rebuild where comparing pointers could not.
    EXPECT_GT(CreatedProgramCount(), created) << "programs made again";
    EXPECT_EQ(TestErrorShader()->GetRuntime(), errorForm);
    (void)before;
}
