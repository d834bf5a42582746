// A warm SetPass replays what the material's last application of the pass
// resolved. Whatever that application read may change in between; after each
// change the replay must hand the device what an application from scratch
// hands it.
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/textures/Texture2D.h"
#include "tests/shaders/ShaderTestSupport.h"

#include <functional>

using namespace Prismel;
using namespace shaders_test;

namespace
{
// Turns a property name into the index that sheets, contexts and shaders are keyed by. A name not
// seen before is interned by the call, so it can be used before the shader or sheet that needs the
// name exists.
int N(const char* name)
{
    return FastPropertyName::IndexForName(name);
}

// The vertex stage reads a material colour and texture and a global vector
// the material does not declare; its keyword variant reads a float as well.
// The fragment stage reads a built-in vector; the depth write follows a
// material float.
std::string RecordShaderText(const char* blend)
{
    // The variant without keywords. With RECORD_TINT off it is the one chosen, and it has no use
    // for _Glow.
    const std::string plain = "Bind \"vertex\" Vertex Vector 0 [_Color] Vector 1 [_GlobalTint] "
                              "SetTexture 0 [_MainTex] 2D 0 \"!!GLES3 plain\"";
    const std::string tinted = "Keywords { \"RECORD_TINT\" } Bind \"vertex\" Vertex Vector 0 [_Color] "
                               "Vector 1 [_GlobalTint] Float 2 [_Glow] SetTexture 0 [_MainTex] 2D 0 \"!!GLES3 tint\"";
    // The caller's blend text is spliced into the pass, so two shaders built here differ just in
    // blend state. That is how the reload and replacement cases become visible in the captured
    // calls.
    return std::string("Shader \"Recorded\" { Properties { _Color (\"c\", Color) = (1, 1, 1, 1) "
                       "_Glow (\"g\", Float) = 0.5 _ZWrite (\"z\", Float) = 1 _MainTex (\"t\", 2D) = \"white\" {} } "
                       "SubShader { Pass { ZWrite [_ZWrite] ") +
           blend + " Program \"vp\" { SubProgram \"gles3 \" { " + plain + " } SubProgram \"gles3 \" { " + tinted +
           " } } Program \"fp\" { SubProgram \"gles3 \" { Vector 0 [_Time] \"!!GLES3\" } } } } }";
}

// What a pass application handed the device.
struct Applied
{
    // The recorded arguments of the last call of each kind, kept as text, so comparing strings
    // compares the whole state.
    std::string programs, blend, depth, raster, stencil;
    std::vector<uint8_t> values[kShaderTypeCount];
    bool operator==(const Applied& o) const
    {
        for (int i = 0; i < kShaderTypeCount; ++i)
            if (values[i] != o.values[i])
                return false;
        return programs == o.programs && blend == o.blend && depth == o.depth && raster == o.raster &&
               stencil == o.stencil;
    }
};

// gtest prints both sides of a failed EXPECT_EQ through this. The value buffers appear by size, so
// a mismatch inside buffers of equal size shows up as a failure but not in the printed text.
std::ostream& operator<<(std::ostream& out, const Applied& a)
{
    out << "programs " << a.programs << " blend " << a.blend << " depth " << a.depth << " stencil " << a.stencil
        << " values";
    for (const auto& v : a.values)
        out << " " << v.size();
    return out;
}

// Everything a case may alter, handed by reference to its change function and then read again by
// the comparisons.
struct World
{
    velto::test::RecordingGfxDevice* device = nullptr;
    Shader* shader = nullptr;
    Material* material = nullptr;
    Texture2D* otherTexture = nullptr;
    // Points at one of the two contexts below, and a case switches contexts by moving it. Because
    // it points into the struct itself, a copy of a World would still refer to the contexts of the
    // first.
    ShaderPassContext* context = nullptr;
    ShaderPassContext ownContext;
    ShaderPassContext secondContext;
};

// Reads what the device recorded since the caller cleared its calls, so it belongs directly after
// a single pass application.
Applied Capture(velto::test::RecordingGfxDevice& device)
{
    Applied a;
    a.programs = device.LastArgs("SetShadersThreadable");
    a.blend = device.LastArgs("SetBlendState");
    a.depth = device.LastArgs("SetDepthState");
    a.raster = device.LastArgs("SetRasterState");
    a.stencil = device.LastArgs("SetStencilState");
    for (int i = 0; i < kShaderTypeCount; ++i)
        a.values[i] = device.lastShaderValues[i];
    return a;
}

Applied ThroughSetPass(World& w)
{
    // Without clearing, a state call left by the previous application could pass for one made by
    // this SetPass.
    w.device->ClearCalls();
    EXPECT_NE(w.material->SetPass(0, *w.context), nullptr);
    return Capture(*w.device);
}

// The same application without any record: the pass applied afresh.
Applied FromScratch(World& w, int passIndex = 0)
{
    // Asked of the material instead of taken from w.shader, because a case may have replaced the
    // shader or destroyed it and set w.shader to null.
    Shader* shader = w.material->GetShader();
    Pass& pass = *shader->GetRuntime()->subShaders[0]->passes[static_cast<size_t>(passIndex)];
    ShaderPassContext& context = *w.context;
    // The context is used again by the next SetPass. If the material's keywords stayed in it, that
    // call would see them as keywords of the context.
    const ShaderKeywordSet saved = context.keywords;
    // Pass::Apply receives no material, so the material's keywords are merged in by hand. With
    // RECORD_TINT enabled on the material alone, the context's own set lacks that bit and the
    // wrong variant would serve as the reference.
    context.keywords.words[0] |= w.material->GetKeywordSet().words[0];
    context.keywords.words[1] |= w.material->GetKeywordSet().words[1];
    w.device->ClearCalls();
    Pass::Apply(pass, static_cast<int>(w.material->GetStateKey()), w.material->GetPropertySheet(), context, shader,
                passIndex);
    context.keywords = saved;
    return Capture(*w.device);
}

class PassRecordTest : public ShaderTest
{
};

// For each change: apply twice to warm the record, make the change, apply through SetPass, then
// compare with Pass::Apply called directly under the same conditions.
TEST_F(PassRecordTest, AWarmSetPassShowsEveryChangeMadeSinceTheLastOne)
{
    // The top two bits of a built-in index mark its group; masking them off leaves the position in
    // the device's array. An index of 0x40000005, for instance, would give slot 5.
    const int timeSlot = N("_Time") & 0x3FFFFFFF;
    const struct Case
    {
        const char* change;
        std::function<void(World&)> make;
    } cases[] = {
        {"a material colour set", [](World& w) { w.material->SetColor(N("_Color"), ColorRGBA(0, 1, 0, 0.5f)); }},
        {"the material's texture replaced", [](World& w) { w.material->SetTexture(N("_MainTex"), w.otherTexture); }},
        {"a material float that selects the depth state", [](World& w) { w.material->SetFloat(N("_ZWrite"), 0); }},
        {"a material keyword switched on", [](World& w) { w.material->EnableKeyword("RECORD_TINT"); }},
        {"a keyword of the context switched on",
         [](World& w) { w.context->keywords.Enable(GetShaderKeywordIndex("RECORD_TINT")); }},
        {"a global vector the material lacks",
         [](World& w)
         {
             const float tint[4] = {0.25f, 0.5f, 0.75f, 1};
             w.context->properties.SetVector(N("_GlobalTint"), tint);
         }},
        {"another context with other globals",
         [](World& w)
         {
             // The material and the first context stay as they were, so this case fails if a
             // replay looks only at the material or assumes the context of the last call.
             const float tint[4] = {2, 3, 4, 5};
             w.secondContext.properties.SetVector(N("_GlobalTint"), tint);
             w.context = &w.secondContext;
         }},
        {"a built-in value of the device",
         [timeSlot](World& w) {
             // Neither the material nor the context is touched here: the value reaches the
             // fragment stage through _Time alone.
             w.device->GetBuiltinParamValues().vectors[timeSlot] = BuiltinVector{7, 8, 9, 10};
         }},
        {"the shader's text reloaded",
         [](World& w) { w.shader->SetScript(EngineString(RecordShaderText("Blend One One").c_str())); }},
        {"another shader set",
         [](World& w) { w.material->SetShader(MakeShader(RecordShaderText("Blend DstColor Zero"))); }},
        {"the shader destroyed",
         [](World& w)
         {
             // The material still exists and is asked for its shader afterwards. Setting the
             // pointer to null keeps the cleanup below from destroying the object a second time.
             DestroySingleObject(w.shader);
             w.shader = nullptr;
         }},
        // The render loops forbid it while they use the stencil buffer.
        {"passes no longer allowed to set stencil state", [](World&) { PassesMaySetStencil() = false; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.change);
        // Each case gets fresh objects, so a change made by one case cannot hide or cause a
        // difference in the next.
        World w;
        w.device = device;
        w.shader = MakeShader(RecordShaderText("Blend SrcAlpha OneMinusSrcAlpha"));
        ASSERT_TRUE(w.shader->IsSupported());
        w.material = Material::CreateMaterial(w.shader, 0);
        w.otherTexture = NewObject<Texture2D>();
        w.otherTexture->Reset();
        w.otherTexture->InitTexture(4, 4, 4, 0, 1, 1);
        w.context = &w.ownContext;
        // The device is shared by all the cases, so the value altered by the built-in case has to
        // be put back before the first capture.
        device->GetBuiltinParamValues().vectors[timeSlot] = BuiltinVector{1, 2, 3, 4};
        const Applied before = ThroughSetPass(w);
        EXPECT_EQ(ThroughSetPass(w), before) << "a repeat with nothing changed";
        // Remembered so that the cleanup can tell whether the change gave the material a different
        // shader.
        Shader* replaced = w.material->GetShader();
        c.make(w);
        // This must be the first application after the change: it is the call that meets a record
        // made under the old conditions.
        const Applied afterChange = ThroughSetPass(w);
        const Applied expected = FromScratch(w);
        // Guards the test itself. If a change had no visible effect, a stale replay would match
        // the reference and the case would prove nothing.
        EXPECT_FALSE(expected == before) << "the change shows in the application";
        EXPECT_EQ(afterChange, expected);
        // The call above may have written a new record; this one checks that the new record
        // replays correctly too.
        EXPECT_EQ(ThroughSetPass(w), expected) << "the repeat after the change";
        // Read while the material is still alive, for the cleanup that follows.
        Shader* current = w.material->GetShader();
        DestroySingleObject(w.material);
        DestroySingleObject(w.otherTexture);
        // A shader set by the change is held by nothing else in the World, so it is destroyed
        // here. A reload keeps the same object, which w.shader covers, and the error shader is
        // shared and has to survive.
        if (current != replaced && current != Shader::GetErrorShader())
            DestroySingleObject(current);
        if (w.shader != nullptr)
            DestroySingleObject(w.shader);
        // The flag is global and outlives the case. Left false, it would make later cases and
        // tests run with stencil state forbidden.
        PassesMaySetStencil() = true;
    }
}

// Each pass of a shader keeps a record of its own: a warm call of one pass
// never replays another's.
TEST_F(PassRecordTest, AWarmSetPassReplaysThePassAtTheIndexAsked)
{
    // Both passes use the same program text, so the render state written around it is what differs
    // between them.
    const std::string program = "Program \"vp\" { SubProgram \"gles3 \" { Bind \"vertex\" Vertex "
                                "Vector 0 [_Color] \"!!GLES3 v\" } } Program \"fp\" { SubProgram \"gles3 \" "
                                "{ \"!!GLES3 f\" } }";
    World w;
    w.device = device;
    w.context = &w.ownContext;
    w.shader = MakeShader("Shader \"Two\" { Properties { _Color (\"c\", Color) = (1, 1, 1, 1) } SubShader { "
                          "Pass { Blend One One ZWrite Off " +
                          program + " } Pass { Blend DstColor Zero Cull Front " + program + " } } }");
    ASSERT_TRUE(w.shader->IsSupported());
    w.material = Material::CreateMaterial(w.shader, 0);
    // Captured before any SetPass, so the references cannot come from a record.
    const Applied expected[2] = {FromScratch(w, 0), FromScratch(w, 1)};
    ASSERT_FALSE(expected[0] == expected[1]);
    // The order 0, 1, 1, 0 covers a switch in both directions and a direct repeat of pass 1. Pass
    // 0 repeats where one round meets the next, and from the second round on both passes have been
    // applied through SetPass before.
    for (int round = 0; round < 3; ++round)
        for (int passIndex : {0, 1, 1, 0})
        {
            SCOPED_TRACE("round " + std::to_string(round) + ", pass " + std::to_string(passIndex));
            w.device->ClearCalls();
            EXPECT_NE(w.material->SetPass(passIndex, *w.context), nullptr);
            EXPECT_EQ(Capture(*w.device), expected[passIndex]);
        }
    // The shader has two passes, so index 2 is one past the end; the call answers null instead of
    // applying something.
    EXPECT_EQ(w.material->SetPass(2, *w.context), nullptr) << "no pass there";
    // The third argument picks the subshader, and index 0 is the only one this shader has.
    EXPECT_EQ(w.material->SetPass(0, *w.context, 1), nullptr) << "no subshader there";
    DestroySingleObject(w.material);
    DestroySingleObject(w.shader);
}

} // namespace
