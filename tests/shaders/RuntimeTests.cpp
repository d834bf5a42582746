// Runtime shaders: variant choice, the variant cache, unsupported programs,
// render state blocks, subshader choice and queues, building from text.
#include "core/memory/MemoryManager.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/ShaderRuntime.h"
#include "tests/shaders/ShaderTestSupport.h"
#include "tests/support/ScopedService.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace Prismel;
using namespace shaders_test;

namespace
{
// Builds a keyword set from bit numbers; an empty list gives the set without keywords.
ShaderKeywordSet Set(std::initializer_list<int> bits)
{
    ShaderKeywordSet s;
    for (int b : bits)
        s.Enable(b);
    return s;
}

int N(const char* name)
{
    return FastPropertyName::IndexForName(name);
}

// Wraps the given vertex variants in a one-pass shader. The fragment program has a single variant
// without keywords, so tests that vary keywords exercise the vertex program alone.
std::string VariantShader(const std::string& name, const std::string& subPrograms, const std::string& state = "")
{
    return "Shader \"" + name + "\" { SubShader { Pass { " + state + " Program \"vp\" { " + subPrograms +
           " } Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } } } } }";
}

// The keywords arrive already quoted, as in "\"KW_GOOD\"", and an empty string makes the variant
// without keywords.
std::string Sub(const std::string& keywords, const std::string& text = "!!GLES3 v")
{
    return "SubProgram \"gles3 \" { Keywords { " + keywords + " } \"" + text + "\" }";
}
} // namespace

TEST(Variants, ScoringPrefersMatchesAndPunishesExtras)
{
    // Two arbitrary, different bits; the scoring is tested on bare sets, without any shader.
    const int A = 40, B = 41;
    struct Case
    {
        // In order: an exact match wins; no request takes the empty variant; a request for B
        // prefers the empty variant to one that brings an unwanted A; {A} beats {A, B} when only A
        // is asked for; {A, B} wins when both are; and of two equal variants the first is taken.
        std::vector<ShaderKeywordSet> variants;
        ShaderKeywordSet requested;
        int expected;
    } cases[] = {
        {{Set({}), Set({A})}, Set({A}), 1},
        {{Set({}), Set({A})}, Set({}), 0},
        {{Set({}), Set({A})}, Set({B}), 0},
        {{Set({A}), Set({A, B})}, Set({A}), 0},
        {{Set({A}), Set({A, B})}, Set({A, B}), 1},
        {{Set({A}), Set({A})}, Set({A}), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Program::FindBestVariantIndex(c.requested, c.variants, {}), c.expected);
    EXPECT_EQ(Program::FindBestVariantIndex(Set({A}), {Set({}), Set({A})}, {Set({A})}), 0) << "unsupported skipped";
    // When the sole variant is marked unsupported the answer is -1, which callers must not use as
    // an index.
    EXPECT_EQ(Program::FindBestVariantIndex(Set({A}), {Set({A})}, {Set({A})}), -1);
}

class RuntimeTest : public ShaderTest
{
};

TEST_F(RuntimeTest, AWarmLookupIsOneProbeAndUnsupportedSetsAreNeverPickedAgain)
{
    // The third variant's text is one the test device refuses to build. The refusal comes when
    // that variant is first chosen, which is why the shader still counts as supported here.
    Shader* shader = MakeShader(VariantShader("Variants", Sub("") + Sub("\"KW_GOOD\"") + Sub("\"KW_BAD\"", "!!GLES3 UNSUPPORTED")));
    ASSERT_TRUE(shader->IsSupported());
    Pass& pass = *shader->GetRuntime()->GetActiveSubShader().passes[0];
    // Index 1 is the vertex program, the one that carries the keyword variants.
    Program& program = *pass.state.programs[1];
    ShaderPassContext context;
    context.keywords = Set({GetShaderKeywordIndex("KW_GOOD")});
    ProgramVariant* out[6];
    // This first lookup fills the cache, and the counter is set to zero only afterwards, so the
    // measured call is a warm one.
    ASSERT_TRUE(pass.state.SelectVariants(shader, pass, out, context));
    EXPECT_EQ(out[1]->keywords, context.keywords);
    program.GetCache().probes = 0;
    pass.state.SelectVariants(shader, pass, out, context);
    EXPECT_EQ(program.GetCache().probes, 1u) << "one hash probe per warm lookup";

    // KW_BAD matches best, fails to build and is removed. The choice then starts again and settles
    // on the empty variant, because KW_GOOD would add a keyword nobody asked for.
    context.keywords = Set({GetShaderKeywordIndex("KW_BAD")});
    EXPECT_TRUE(pass.state.SelectVariants(shader, pass, out, context)) << "falls back after a restart";
    EXPECT_TRUE(out[1]->keywords.IsEmpty()) << "the unsupported variant is gone";
    // The variant is gone from the program's list itself, not just passed over once, so no later
    // request can reach it.
    for (ProgramVariant* v : program.GetVariants())
        EXPECT_FALSE(v->keywords.IsEnabled(GetShaderKeywordIndex("KW_BAD")));
}

TEST_F(RuntimeTest, ARepeatedSetPassReusesItsVariantsUntilTheKeywordsOrTheVariantsChange)
{
    Shader* shader = MakeShader(VariantShader("Reuse", Sub("") + Sub("\"KW_GOOD\"") + Sub("\"KW_OTHER\"")));
    ASSERT_TRUE(shader->IsSupported());
    Pass& pass = *shader->GetRuntime()->GetActiveSubShader().passes[0];
    Program& program = *pass.state.programs[kShaderVertex];
    // SetPass returns the address of the chosen variant's channel bindings, so comparing that
    // address with the result of this lookup tells which variant was used. The list is searched
    // afresh on each call because variants are removed further down.
    auto channelsOf = [&](const ShaderKeywordSet& keywords) -> const VertexChannelBindings* {
        for (ProgramVariant* v : program.GetVariants())
            if (v->keywords == keywords)
                return &v->channels;
        return nullptr;
    };
    const ShaderKeywordSet good = Set({GetShaderKeywordIndex("KW_GOOD")});
    const ShaderKeywordSet other = Set({GetShaderKeywordIndex("KW_OTHER")});
    Material* material = Material::CreateMaterial(shader, 0);
    ShaderPassContext context;
    context.keywords = good;
    EXPECT_EQ(material->SetPass(0, context), channelsOf(good));
    // Reset after the first SetPass. A plain SelectVariants costs one probe even when warm; a
    // repeated SetPass is expected to cost none.
    program.GetCache().probes = 0;
    EXPECT_EQ(material->SetPass(0, context), channelsOf(good));
    EXPECT_EQ(program.GetCache().probes, 0u) << "a warm repeat asks no variant cache";

    context.keywords = other;
    EXPECT_EQ(material->SetPass(0, context), channelsOf(other)) << "new keywords choose again";
    EXPECT_EQ(material->SetPass(0, context), channelsOf(other));
    // Going back to keywords used earlier must choose again as well, since the call just before
    // resolved a different variant.
    context.keywords = good;
    EXPECT_EQ(material->SetPass(0, context), channelsOf(good));
    material->EnableKeyword("KW_OTHER");
    // The context asks for nothing now, so KW_OTHER can come only from the material.
    context.keywords = ShaderKeywordSet();
    EXPECT_EQ(material->SetPass(0, context), channelsOf(other)) << "the material's own keywords count";
    // Switched off again so that the next part depends on the context's keywords alone.
    material->DisableKeyword("KW_OTHER");

    context.keywords = other;
    // Makes the KW_OTHER variant the one last resolved, directly before it is removed.
    EXPECT_EQ(material->SetPass(0, context), channelsOf(other));
    program.RemoveVariants({other});
    // A null here confirms the removal. Without it, the next check could pass for the wrong
    // reason.
    ASSERT_EQ(channelsOf(other), nullptr);
    EXPECT_EQ(material->SetPass(0, context), channelsOf(ShaderKeywordSet())) << "a dropped variant is not reused";
    DestroySingleObject(material);
}

TEST_F(RuntimeTest, NothingUsableTakesTheErrorShadersPass)
{
    Shader* shader = MakeShader(VariantShader("AllGone", Sub("")));
    ASSERT_TRUE(shader->IsSupported());
    Pass& pass = *shader->GetRuntime()->GetActiveSubShader().passes[0];
    // The shader has this one vertex variant, so marking the empty set unsupported leaves nothing
    // to choose from.
    pass.state.programs[1]->MarkKeywordsUnsupported(ShaderKeywordSet());
    ProgramVariant* out[6];
    ShaderPassContext context;
    // False says that the shader's own variants could not be used, yet the array is still filled,
    // from the error shader's pass, so there is something to draw with.
    EXPECT_FALSE(pass.state.SelectVariants(shader, pass, out, context));
    Pass& errorPass = *TestErrorShader()->GetRuntime()->GetActiveSubShader().passes[0];
    EXPECT_EQ(out[1], errorPass.state.programs[1]->GetVariants()[0]);
    velto::test::ScopedLogCapture quiet;
    // SelectVariants only queues the shader. The switch to the error form happens in this separate
    // step, outside the selection.
    Shader::ProcessPendingSupportChecks();
    EXPECT_FALSE(shader->IsSupported()) << "queued and switched to the error form";
}

TEST_F(RuntimeTest, AFirstVariantThatCannotRunLeavesNoShader)
{
    velto::test::ScopedLogCapture log;
    // The first variant is already tried while the shader is being built, so no SetPass or
    // selection is needed to find the failure.
    Shader* shader = MakeShader(VariantShader("AllBad", Sub("", "!!GLES3 UNSUPPORTED")));
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_TRUE(log.ConsoleContains("WARNING: Shader Unsupported: 'AllBad' - Setting to default shader."));
}

TEST_F(RuntimeTest, RenderStateIsResolvedAndClamped)
{
    // Some defaults lie outside the valid range on purpose: -3 for the depth test and 31 for the
    // colour mask.
    const std::string props = "Properties { _Src (\"s\", Float) = 5 _Dst (\"d\", Float) = 10 _ZT (\"z\", Float) = -3 "
                              "_Mask (\"m\", Float) = 31 }\n";
    Shader* shader = MakeShader(PassShader("StateProps", "Blend [_Src] [_Dst] ZTest [_ZT] ColorMask [_Mask] "
                                                         "Stencil { ReadMask 256 CompFront Equal }",
                                           props));
    ASSERT_TRUE(shader->IsSupported());
    CompiledShader& form = *shader->GetRuntime();
    // One entry for each bracketed name: _Src, _Dst, _ZT and _Mask. The stencil values are
    // literals and do not count.
    EXPECT_EQ(form.stateProperties.size(), 4u);
    ShaderPropertySheet* sheet = form.CreatePropertySheet(kMemShader);
    ShaderPassContext context;
    PassState& state = form.GetActiveSubShader().passes[0]->state;
    // The key is computed from the sheet's current values and then names the block to prepare, so
    // the same sheet and context go to both calls.
    const int key = state.ComputeStateKey(sheet, context);
    const PassStateBlock& block = state.PrepareStateBlock(key, sheet, context);
    EXPECT_EQ(block.blendDesc.srcBlend, 5);
    EXPECT_EQ(block.blendDesc.dstBlend, 10);
    // The -3 is raised to 0, the lowest value.
    EXPECT_EQ(block.depthDesc.depthFunc, 0);
    EXPECT_EQ(block.blendDesc.renderTargetWriteMask, 15);
    // The read mask keeps eight bits, so 256 becomes 0; clamping would have given 255.
    EXPECT_EQ(block.stencilDesc.readMask, 0);
    EXPECT_EQ(block.stencilDesc.stencilEnable, 1);
    // Only the front comparison was written. It becomes 3 for Equal, and the back keeps the
    // default of 8; one side differing from its default is enough to enable the stencil.
    EXPECT_EQ(block.stencilDesc.stencilFuncFront, 3);
    EXPECT_EQ(block.stencilDesc.stencilFuncBack, 8);
    // 12.7 lies above the highest blend factor and ends up as 10. The key has to change with the
    // property, or the block prepared for the old value would be found again.
    sheet->SetFloat(N("_Src"), 12.7f);
    const int other = state.ComputeStateKey(sheet, context);
    EXPECT_NE(other, key);
    EXPECT_EQ(state.PrepareStateBlock(other, sheet, context).blendDesc.srcBlend, 10);
    sheet->Release();
}

TEST_F(RuntimeTest, StencilSidesFollowTheCullMode)
{
    Shader* shader = MakeShader(PassShader("StencilCull", "Cull Front Stencil { Comp Equal }"));
    // The pass names no properties, so its state is already complete in the first block once the
    // shader is built, with no key to compute.
    const PassStateBlock& block = shader->GetRuntime()->GetActiveSubShader().passes[0]->state.blocks[0];
    EXPECT_EQ(block.stencilDesc.stencilFuncFront, 8) << "front takes the (default) front side";
    EXPECT_EQ(block.stencilDesc.stencilFuncBack, 3) << "back takes the both side";
    EXPECT_EQ(block.stencilDesc.stencilEnable, 1);
    // A shadow caster with the offset 1, 1 gets no depth bias at all, while the offset 1, 2 below
    // is kept and gives 2.
    Shader* caster = MakeShader(PassShader("CasterBias", "Tags { \"LightMode\" = \"ShadowCaster\" } Offset 1, 1"));
    EXPECT_EQ(caster->GetRuntime()->GetActiveSubShader().passes[0]->state.blocks[0].rasterDesc.depthBias, 0);
    Shader* biased = MakeShader(PassShader("CasterBias2", "Tags { \"LightMode\" = \"ShadowCaster\" } Offset 1, 2"));
    EXPECT_EQ(biased->GetRuntime()->GetActiveSubShader().passes[0]->state.blocks[0].rasterDesc.depthBias, 2);
}

TEST(RenderQueue, NamesAndOffsets)
{
    struct Case
    {
        const char* text;
        bool ok;
        int value;
    } cases[] = {{"Geometry+1", true, 2001}, {"transparent-100", true, 2900}, {"Overlay", true, 4000},
                 {"Geometryx", false, 0},   {"Foreground", false, 0}};
    for (const Case& c : cases)
    {
        int value = 0;
        EXPECT_EQ(ParseRenderQueue(c.text, &value), c.ok) << c.text;
        // On failure just the return value is checked; the output is left out of the comparison.
        if (c.ok)
        {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST_F(RuntimeTest, SubShaderSlotsLodAndTags)
{
    // The text ends with one brace more than it opens: that brace closes the surrounding Pass, so
    // the callers add only the braces for the SubShader and the Shader.
    const std::string pass = " Program \"vp\" { SubProgram \"gles3 \" { \"!!GLES3\" } } Program \"fp\" { SubProgram "
                             "\"gles3 \" { \"!!GLES3\" } } } ";
    auto sub = [&](const std::string& tags, const std::string& lightMode) {
        return "SubShader { " + tags + " Pass { Tags { \"LightMode\" = \"" + lightMode + "\" } " + pass + "} ";
    };
    Shader* shader = MakeShader("Shader \"Slots\" { " + sub("Tags { \"Queue\" = \"Transparent+5\" }", "ForwardBase") +
                                sub("", "PrepassBase") + " }");
    CompiledShader& form = *shader->GetRuntime();
    EXPECT_EQ(form.activeSubShader, 0);
    // Slot 2 holds the index of the forward subshader and slot 3 that of the prepass one. The
    // prepass subshader comes second here and is ignored; in the reversed shader below it comes
    // first, so both slots are filled.
    EXPECT_EQ(form.groupSlots[2], 0);
    EXPECT_EQ(form.groupSlots[3], -1) << "a later subshader than the forward one";
    // Transparent is 3000, plus the offset of 5.
    EXPECT_EQ(form.queue, 3005);
    EXPECT_EQ(form.GetActiveSubShader().passes[0]->passType, 4);

    Shader* reversed = MakeShader("Shader \"Slots2\" { " + sub("", "PrepassBase") + sub("", "ForwardBase") + " }");
    EXPECT_EQ(reversed->GetRuntime()->groupSlots[2], 1);
    EXPECT_EQ(reversed->GetRuntime()->groupSlots[3], 0);

    velto::test::ScopedLogCapture log;
    Shader* lod = MakeShader("Shader \"Lod\" { SubShader { LOD 300 Tags { \"Queue\" = \"Foreground\" } Pass { Tags { "
                             "\"LightMode\" = \"Lightweight\" } " + pass + "} }");
    EXPECT_EQ(log.Count("Undefined Queue: 'Foreground'"), 2u) << "the subshader's and the shader's";
    EXPECT_EQ(log.Count("Invalid lightMode: Lightweight"), 2u) << "pruning and finishing";
    // An undefined queue name falls back to 2000, the Geometry queue.
    EXPECT_EQ(lod->GetRuntime()->queue, 2000);
    Shader::SetGlobalMaximumLOD(200);
    // The limit of 200 is below the subshader's LOD of 300. The setup is run again by hand so that
    // the subshader is chosen under the new limit.
    lod->GetRuntime()->FinishSetup();
    EXPECT_EQ(lod->GetRuntime()->activeSubShader, 0) << "none usable: the first";
    EXPECT_EQ(lod->GetRuntime()->groupSlots[2], -1);
    // The limit is global, so the largest int is put back to keep later tests from losing
    // subshaders with a higher LOD.
    Shader::SetGlobalMaximumLOD(2147483647);
}

TEST_F(RuntimeTest, BuildingDropsWhatCannotRunHere)
{
    ScriptMapper* mapper = GetScriptMapper();
    ASSERT_NE(mapper, nullptr);
    Shader* other = MakeShader(PassShader("Other", "Name \"ShadowCaster\" Tags { \"LightMode\" = \"ShadowCaster\" }"));
    // UsePass and Fallback find other shaders by name through the mapper, so this has to happen
    // before the shaders below are built.
    mapper->AddShader(other, "Other");
    const std::string deferred = PassShader("Deferred", "Tags { \"LightMode\" = \"Deferred\" }");
    velto::test::ScopedLogCapture log;
    Shader* d = MakeShader(deferred);
    EXPECT_FALSE(d->IsSupported()) << "deferred passes are dropped without deferred shading";

    // Pass names are matched with their case. The first subshader therefore finds no pass and is
    // dropped, and the second, written ShadowCaster, is the one that remains.
    Shader* use = MakeShader("Shader \"Use\" { SubShader { UsePass \"Other/SHADOWCASTER\" } SubShader { UsePass "
                             "\"Other/ShadowCaster\" } }");
    ASSERT_TRUE(use->IsSupported());
    EXPECT_EQ(use->GetRuntime()->subShaders.size(), 1u) << "the wrongly cased pass name finds nothing";
    // The pass is shared, not copied: both shaders hold the same object, so a change to it is seen
    // through either.
    EXPECT_EQ(use->GetRuntime()->subShaders[0]->passes[0], other->GetRuntime()->subShaders[0]->passes[0]);
    EXPECT_EQ(use->GetDependencies().size(), 1u);

    Shader* lit = MakeShader(PassShader("Lit", "Lighting On"));
    // The pass has no LightMode tag of its own; Lighting On makes it a vertex-lit pass.
    EXPECT_EQ(lit->GetRuntime()->GetActiveSubShader().passes[0]->GetTag(kTagLightMode), kTagVertex);

    // A shader naming itself as its fallback stays usable: the name is cleared and a message is
    // logged.
    Shader* self = MakeShader(PassShader("Self", "", "Fallback \"Self\"\n"));
    EXPECT_TRUE(self->IsSupported());
    EXPECT_TRUE(self->GetRuntime()->fallbackName.empty());
    EXPECT_TRUE(log.ConsoleContains("can't fallback to the same shader name 'Self'"));

    Shader* withFallback = MakeShader(PassShader("WithFallback", "", "Fallback \"Other\"\n"));
    // The fallback's subshaders are added to the shader's own: one from WithFallback and one from
    // Other.
    EXPECT_EQ(withFallback->GetRuntime()->subShaders.size(), 2u);
    Shader* missing = MakeShader(PassShader("Missing", "", "Fallback \"Nowhere\"\n"));
    // A fallback that cannot be found costs nothing but the message; the shader keeps its own
    // subshader.
    EXPECT_EQ(missing->GetRuntime()->subShaders.size(), 1u);
    EXPECT_TRUE(log.ConsoleContains("Shader 'Missing': fallback shader 'Nowhere' not found"));
}

TEST_F(RuntimeTest, ForwardAddFailureTakesItsGroupAlong)
{
    const std::string prog = " Program \"vp\" { SubProgram \"gles3 \" { \"!!GLES3\" } } Program \"fp\" { SubProgram "
                             "\"gles3 \" { \"!!GLES3\" } } ";
    velto::test::ScopedLogCapture log;
    // The ForwardAdd pass has a vertex program but no fragment program. It is removed, the intact
    // ForwardBase pass goes with it, and the emptied shader takes the default form, hence the
    // three messages below.
    Shader* shader = MakeShader("Shader \"FwdAdd\" { SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" } " + prog +
                                "} Pass { Tags { \"LightMode\" = \"ForwardAdd\" } Program \"vp\" { SubProgram "
                                "\"gles3 \" { \"!!GLES3\" } } } } }");
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_TRUE(log.ConsoleContains("WARNING: Shader Unsupported: 'FwdAdd' - Pass '' has no fragment shader"));
    EXPECT_TRUE(log.ConsoleContains("WARNING: Shader Unsupported: 'FwdAdd' - All passes removed"));
    EXPECT_TRUE(log.ConsoleContains("WARNING: Shader Unsupported: 'FwdAdd' - Setting to default shader."));
}

namespace
{
// Global because the hook lambdas capture nothing and need somewhere to count.
struct GrabRecord
{
    int made = 0, grabs = 0, released = 0;
    std::vector<int> boundNames;
} gGrab;
// Only the addresses are used, as handles for distinct textures; the contents are never read.
int gGrabTextures[16];
} // namespace

// A named grab copies the screen once per camera render, an unnamed one
// every time; the textures go back to the pool when the camera is done.
TEST_F(RuntimeTest, GrabPassesCopyOncePerNameAndEveryTimeUnnamed)
{
    // The counters outlive a test run, so they start from zero here.
    gGrab = GrabRecord();
    // The service is given a pointer to this object before its hooks are filled in, which works
    // because all of them are set before the first pass is applied.
    static GrabPassHooks hooks;
    const velto::test::ScopedService<const GrabPassHooks> grabs{&hooks};
    hooks.getGrabSize = [](int* w, int* h, bool* hdr) {
        *w = 64;
        *h = 32;
        *hdr = false;
        return true;
    };
    hooks.getTemporary = [](int, int, bool) -> void* { return &gGrabTextures[gGrab.made++ % 16]; };
    hooks.releaseTemporary = [](void*) { ++gGrab.released; };
    hooks.grabPixels = [](void*) { ++gGrab.grabs; };
    hooks.bindGlobal = [](void*, int name) { gGrab.boundNames.push_back(name); };
    Shader* shader = MakeShader("Shader \"Grabs\" { SubShader { GrabPass { } GrabPass { \"_Named\" } GrabPass { "
                                "\"_Named\" } GrabPass { } Pass { Program \"vp\" { SubProgram \"gles3 \" { \"!!GLES3\" } } "
                                "Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } } } } }");
    ASSERT_TRUE(shader->IsSupported());
    SubShader& sub = shader->GetRuntime()->GetActiveSubShader();
    ASSERT_EQ(sub.passes.size(), 5u);
    ShaderPassContext context;
    // The four grab passes come first and draw nothing, so Apply returns null for them. The
    // ordinary pass at index 4 is not applied.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Pass::Apply(*sub.passes[i], 0, nullptr, context, shader, i), nullptr);
    // The first unnamed pass copies, the first named one copies, the second named one reuses that
    // texture, and the last unnamed pass copies again after giving back the earlier unnamed
    // texture.
    EXPECT_EQ(gGrab.grabs, 3) << "two unnamed, one named";
    EXPECT_EQ(gGrab.released, 1) << "the first unnamed texture went back";
    // The second named pass appears as well: it saves the copy, but still binds the texture under
    // its name.
    EXPECT_EQ(gGrab.boundNames, (std::vector<int>{N("_GrabTexture"), N("_Named"), N("_Named"), N("_GrabTexture")}));
    // Two textures are still held, the named one and the latest unnamed one, which brings the
    // count from 1 to 3.
    ReleaseGrabTextures();
    EXPECT_EQ(gGrab.released, 3);
}

// The device destroys a program's variants (a threaded one only once the
// commands recorded before them have run).
TEST_F(RuntimeTest, DestroyingAProgramHandsEachVariantToTheDevice)
{
    auto* program = new (VELTO_MALLOC_ALIGNED(kMemShader, sizeof(Program), 16)) Program(2, 1);
    // This variant never gets a GPU program, while the next one does. Both must reach the device,
    // so having nothing built is no reason to skip one.
    ProgramVariant* plain = new ProgramVariant("!!GLES3 v", nullptr);
    ProgramVariant* built = new ProgramVariant("!!GLES3 v", nullptr);
    built->keywords = Set({40});
    built->EnsureGpuProgram();
    ASSERT_NE(built->gpuProgram, nullptr);
    program->AddVariant(plain);
    program->AddVariant(built);
    // The addresses are written down before Release, since the variants must not be used after it.
    // The cast to the base class matters because the device receives that pointer, whose value can
    // differ from the variant's own.
    char expected[2][32];
    std::snprintf(expected[0], sizeof(expected[0]), "%p",
                  static_cast<void*>(static_cast<GpuProgramParameters*>(plain)));
    std::snprintf(expected[1], sizeof(expected[1]), "%p",
                  static_cast<void*>(static_cast<GpuProgramParameters*>(built)));
    device->ClearCalls();
    // This drops the only reference, so the program is destroyed within the call.
    program->Release();
    std::vector<std::string> destroyed;
    for (const velto::test::GfxCall& call : device->calls)
        if (call.name == "DestroyGpuProgramParameters")
            destroyed.push_back(call.args);
    // The variants are handed over in the order they were added.
    EXPECT_EQ(destroyed, (std::vector<std::string>{expected[0], expected[1]}));
}
