// The grammar and its actions: structure, inheritance, properties, render
// state commands, texture stages and program blocks.
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/ShaderParserTypes.h"
#include "tests/shaders/ShaderTestSupport.h"

#include <string>

using namespace Prismel;
using namespace shaders_test;

namespace
{
// Index of a property name, used to build the expected value of a "[_Name]" reference.
int N(const char* name)
{
    return FastPropertyName::IndexForName(name);
}

// Joins all messages into one text with a "line: message" row for each. Tests compare the whole
// text, so an unexpected extra message fails them too, and no messages give an empty string.
std::string Messages(const ShaderErrors& errors)
{
    std::string all;
    for (const ShaderErrorRecord& r : errors.GetErrors())
        all += std::to_string(r.line) + ": " + r.message + "\n";
    return all;
}

// The cast requires a normal pass at that position, not a UsePass or GrabPass. A missing index
// throws through at(). The reference points into the shader, so the caller has to keep the parsed
// shader alive.
const ParserPass& FirstPass(const ParserShader& shader, size_t sub = 0, size_t pass = 0)
{
    return static_cast<const ParserPass&>(*shader.subShaders.at(sub)->passes.at(pass));
}

// Parses a pass with the given state commands; fails the test on a message.
std::unique_ptr<ParserShader> ParseState(const std::string& state)
{
    ShaderErrors errors;
    auto shader = Parse("Shader \"S\" { SubShader { Pass { " + state + " } } }", errors);
    EXPECT_TRUE(shader != nullptr) << state << "\n" << Messages(errors);
    EXPECT_FALSE(errors.HasErrors()) << state << "\n" << Messages(errors);
    return shader;
}
} // namespace

TEST(Parser, StructureAndInheritedTags)
{
    EnsureShaderWorld();
    ShaderErrors errors;
    // Starts with the UTF-8 byte order mark. Bytes above 0x7F otherwise end the text, so the mark
    // has to be skipped before the grammar sees it.
    const std::string text = "\xEF\xBB\xBF"
                             "Shader \"Outer\" { Category { Tags { Queue = Geometry } "
                             "SubShader { Tags { \"Queue\" = \"Overlay\" } Name \"base\" Pass { Tags { LightMode = Vertex } } "
                             "Pass { Name \"second\" } UsePass \"Other/SHADOWCASTER\" GrabPass { \"_Grab\" Name \"g\" } } "
                             "Fallback \"Diffuse\", 2 } CustomEditor \"Ed\" Dependency \"Base\" = \"Other\" }";
    auto shader = Parse(text, errors);
    ASSERT_TRUE(shader) << Messages(errors);
    EXPECT_EQ(shader->name, "Outer");
    // The name can still be read after Parse has returned.
    EXPECT_EQ(CurrentParsedShaderName(), "Outer");
    // Given inside the Category, yet recorded on the shader as a whole. The number after the comma
    // is not part of the name.
    EXPECT_EQ(shader->fallback, "Diffuse");
    EXPECT_EQ(shader->customEditor, "Ed");
    ASSERT_EQ(shader->dependencies.size(), 1u);
    EXPECT_EQ(shader->dependencies[0].second, "Other");
    ASSERT_EQ(shader->subShaders.size(), 1u);
    const ParserSubShader& sub = *shader->subShaders[0];
    EXPECT_EQ(sub.tags.at(kTagQueue), GetShaderTagID("Geometry")) << "the outer tag is kept";
    ASSERT_EQ(sub.passes.size(), 4u);
    const ParserPass& first = FirstPass(*shader);
    // This pass has no name of its own and takes "base" from the SubShader. Names of passes are
    // stored in upper case.
    EXPECT_EQ(first.name, "BASE");
    EXPECT_EQ(first.state.tags.at(kTagLightMode), kTagVertex);
    // The pass sets LightMode itself and inherits Queue, again with the value of the outermost
    // block.
    EXPECT_EQ(first.state.tags.at(kTagQueue), GetShaderTagID("Geometry"));
    EXPECT_EQ(sub.passes[1]->name, "SECOND");
    EXPECT_EQ(sub.passes[2]->kind, kParserPassUse);
    // The path of a UsePass is kept as written: "Other" is not turned into upper case.
    EXPECT_EQ(sub.passes[2]->name, "Other/SHADOWCASTER");
    const auto& grab = static_cast<const ParserGrabPass&>(*sub.passes[3]);
    EXPECT_EQ(grab.textureName, "_Grab");
    EXPECT_EQ(grab.name, "G");
}

TEST(Parser, PropertiesOfEveryKind)
{
    EnsureShaderWorld();
    ShaderErrors errors;
    const std::string text = "Shader \"P\" { Properties {\n"
                             "[hideininspector] [Toggle] _C (\"c\", Color) = (1, 0.5, 0, 1)\n"
                             "_V (\"v\", Float) = (1, 0, 0)\n"
                             "[sRGB] _F (\"f\", Float) = 2\n"
                             "_R (\"r\", Range(0, 4)) = 3\n"
                             "_T (\"t\", 2D) = \"white\" { TexGen SphereMap }\n"
                             "_U (\"u\", Cube) = \"black\"\n"
                             "_AfterBare (\"a\", Color) = (0, 0, 0, 0)\n"
                             "} SubShader { Pass { } } }";
    auto shader = Parse(text, errors);
    ASSERT_TRUE(shader) << Messages(errors);
    ASSERT_EQ(shader->properties.size(), 7u);
    const ParserProperty& c = shader->properties[0];
    EXPECT_EQ(c.type, kParserPropertyColor);
    // Known attributes are matched regardless of case and become flags. Others, such as Toggle,
    // are kept as text, so the list has one entry here.
    EXPECT_EQ(c.flags, kPropertyFlagHideInInspector);
    EXPECT_EQ(c.attributes, std::vector<std::string>{"Toggle"});
    const ParserProperty& v = shader->properties[1];
    // Declared as Float, but the value in parentheses makes it a vector.
    EXPECT_EQ(v.type, kParserPropertyVector);
    EXPECT_EQ(v.defaultValue[3], 1.0f) << "three numbers: w is 1";
    EXPECT_EQ(shader->properties[2].type, kParserPropertyFloat);
    EXPECT_EQ(shader->properties[2].flags, kPropertyFlagGamma);
    const ParserProperty& r = shader->properties[3];
    EXPECT_EQ(r.type, kParserPropertyRange);
    // A range keeps three numbers in the default value: the default 3, then the limits 0 and 4.
    EXPECT_EQ(std::vector<float>(r.defaultValue, r.defaultValue + 3), (std::vector<float>{3, 0, 4}));
    // The dimension numbers are 2 for 2D and 4 for Cube. The texture parameters of programs use
    // the same 4 for a cube map.
    EXPECT_EQ(shader->properties[4].textureDimension, 2);
    EXPECT_EQ(shader->properties[4].defaultTextureName, "white");
    EXPECT_EQ(shader->properties[5].textureDimension, 4);
    EXPECT_EQ(shader->properties[6].type, kParserPropertyColor) << "a colour after a texture without options";
    EXPECT_EQ(Messages(errors), "6: Fixed function TexGen used; it doesn't do anything now\n");
}

TEST(Parser, RenderStateCommands)
{
    EnsureShaderWorld();
    {
        auto s = ParseState("Blend SrcAlpha OneMinusSrcAlpha ZTest On Cull Off ColorMask Off ZWrite [_ZW]");
        const ParserShaderState& st = FirstPass(*s).state;
        EXPECT_EQ(st.srcBlend, ShaderValue(5));
        // One pair of factors sets colour and alpha alike, so the alpha destination is also 10.
        EXPECT_EQ(st.destBlendAlpha, ShaderValue(10));
        EXPECT_EQ(st.zTest, ShaderValue(4));
        EXPECT_EQ(st.cull, ShaderValue(0));
        EXPECT_EQ(st.colorMask, ShaderValue(0));
        // A bracketed name is stored as a reference: the literal part is 0 and the second argument
        // is the property's index.
        EXPECT_EQ(st.zWrite, ShaderValue(0, N("_ZW")));
    }
    {
        auto s = ParseState("Blend [_Src] [_Dst] AlphaTest [_Mode] 0.5 Offset -1, -1 BlendOp Sub, Max");
        const ParserShaderState& st = FirstPass(*s).state;
        EXPECT_EQ(st.srcBlend, ShaderValue(0, N("_Src")));
        // The shared pair works for references too: alpha refers to the same property as colour.
        EXPECT_EQ(st.destBlendAlpha, ShaderValue(0, N("_Dst")));
        EXPECT_EQ(st.alphaTest, 0);
        EXPECT_EQ(st.alphaTestRef, ShaderValue(0.5f));
        EXPECT_EQ(st.offsetFactor, ShaderValue(-1));
        EXPECT_EQ(st.offsetUnits, ShaderValue(-1));
        EXPECT_EQ(st.blendOp, ShaderValue(1));
        // The operation after the comma is for alpha, so Sub (1) and Max (4) end up in different
        // fields.
        EXPECT_EQ(st.blendOpAlpha, ShaderValue(4));
    }
    {
        auto s = ParseState("Stencil { Ref [_Ref] Comp Equal } Stencil { Pass Replace } "
                            "Color (1, [_G], 0.5) Material { Diffuse (1, 0, 0, 1) } Fog { Mode Exp2 }");
        const ParserShaderState& st = FirstPass(*s).state;
        // Ref and Comp come from the first Stencil block and Pass from the second. A later block
        // adds to the earlier one and does not reset it.
        EXPECT_EQ(st.stencilRef, ShaderValue(0, N("_Ref")));
        EXPECT_EQ(st.stencil[0].comp, ShaderValue(3));
        EXPECT_EQ(st.stencil[0].pass, ShaderValue(2));
        // Each component of a colour can refer to a property of its own. The fourth was left out
        // and becomes 1.
        EXPECT_EQ(st.constantColor.components[1], ShaderValue(0, N("_G")));
        EXPECT_EQ(st.constantColor.components[3], ShaderValue(1));
        EXPECT_EQ(st.diffuse.components[0], ShaderValue(1));
        // The Material block sets Diffuse alone, so this is the default alpha of a colour that was
        // not mentioned.
        EXPECT_EQ(st.ambient.components[3], ShaderValue(1));
        EXPECT_EQ(st.fogMode, 3);
        EXPECT_EQ(st.fogColor.ref, N("velto_FogColor")) << "the root default";
    }
}

TEST(Parser, TextureStagesAndChannelBindings)
{
    EnsureShaderWorld();
    ShaderErrors errors;
    auto s = Parse("Shader \"S\" { SubShader { Pass { BindChannels { Bind \"Normal\", normal Bind \"Color\", texcoord "
                   "Bind \"Tangent\", attr3 } "
                   "SetTexture [_MainTex] { combine texture * primary double } "
                   "SetTexture [_B] { combine previous + texture, texture } "
                   "SetTexture [_C] { combine texture lerp(texture) previous } } } }",
                   errors);
    ASSERT_TRUE(s) << Messages(errors);
    EXPECT_EQ(Messages(errors), "0: Invalid channel binding (2 to 3)\n");
    const ParserPass& pass = FirstPass(*s);
    // The table is indexed by target and holds the source: normal is target 2 fed by source 1, and
    // attr3 is target 15 fed by source 7. A target without a source holds -1.
    EXPECT_EQ(pass.state.channels.targets[2], 1);
    EXPECT_EQ(pass.state.channels.targets[15], 7);
    EXPECT_EQ(pass.state.channels.targets[3], -1) << "the invalid binding is not recorded";
    ASSERT_EQ(pass.textureStages.size(), 3u);
    EXPECT_EQ(pass.textureStages[0].colorCombiner, 0x2010103u);
    // Without a part after a comma, alpha uses the same combiner as colour. The second stage has
    // such a part, so its two values differ.
    EXPECT_EQ(pass.textureStages[0].alphaCombiner, 0x2010103u);
    EXPECT_EQ(pass.textureStages[1].colorCombiner, 0x1000201u);
    EXPECT_EQ(pass.textureStages[1].alphaCombiner, 0x1050004u);
    EXPECT_EQ(pass.textureStages[2].colorCombiner, 0x1018100u);
}

TEST(Parser, ProgramBlocksAndTheApiFilter)
{
    EnsureShaderWorld();
    GfxCaps saved = GetGfxCaps();
    // The list decides which SubPrograms are kept. The space at the end belongs to the name, as it
    // does in the shader text.
    GetGfxCaps().shaderRendererNames[0] = "gles ";
    GetGfxCaps().shaderRendererNameCount = 1;
    ShaderErrors errors;
    auto s = Parse("Shader \"S\" { SubShader { Pass {\n"
                   "Program \"vp\" { SubProgram \"gles \" { Keywords { \"A_KW\" } Keywords { \"B_KW\" } "
                   "Bind \"vertex\" vertex Vector 0 [_A] Int 3 [_Count] ConstBuffer \"$Globals\" 144 Vector 16 [_Color] "
                   "SetTexture [_TA] 2D SetTexture [_TB] Cube \"!!GLES text\" } "
                   "SubProgram \"gles3 gles \" { \"!!GLES kept\" } SubProgram \"glcore \" { \"!!GL3x skipped\" } "
                   "SubProgram { \"any\" } }\n"
                   "Program \"xp\" { }\n"
                   "Program \"fp\" { } Program \"fp\" { SubProgram { \"second\" } }\n"
                   "} } }",
                   errors, 11);
    // Put back before the first ASSERT, which would leave the test at once and keep the changed
    // capabilities for the tests that follow.
    GetGfxCaps() = saved;
    ASSERT_TRUE(s) << Messages(errors);
    EXPECT_EQ(Messages(errors), "3: Shader program had errors\n4: Shader program of type 'fp' already exists\n");
    const ParserPass& pass = FirstPass(*s);
    ASSERT_TRUE(pass.programs[1]);
    const auto& subs = pass.programs[1]->subPrograms;
    // Three of four remain. "gles3 gles " stays because one of its words matches, the one without
    // a name passes every filter, and "glcore " is dropped.
    ASSERT_EQ(subs.size(), 3u);
    EXPECT_EQ(subs[1]->source, "!!GLES kept");
    EXPECT_EQ(subs[2]->source, "any");
    const ParserSubProgram& first = *subs[0];
    EXPECT_TRUE(first.keywords.IsEnabled(GetShaderKeywordIndex("B_KW")));
    EXPECT_FALSE(first.keywords.IsEnabled(GetShaderKeywordIndex("A_KW"))) << "the second Keywords block wins";
    // Vector 0 and Int 3 come before the ConstBuffer and count as loose parameters. Vector 16
    // follows it and belongs to that buffer.
    ASSERT_EQ(first.valueParams.size(), 2u);
    EXPECT_EQ(first.valueParams[0].name, "_A");
    EXPECT_EQ(first.valueParams[1].name, "_Count");
    EXPECT_EQ(first.valueParams[1].baseType, 0) << "Int is Float";
    ASSERT_EQ(first.constantBuffers.size(), 1u);
    EXPECT_EQ(first.constantBuffers[0].valueParams.at(0).name, "_Color");
    ASSERT_EQ(first.textureParams.size(), 2u);
    // The text gives the textures no numbers, so they are counted in order: _TA is 0 and _TB is 1,
    // for the texture and its sampler alike.
    EXPECT_EQ(first.textureParams[1].index, 1);
    EXPECT_EQ(first.textureParams[1].samplerIndex, 1);
    EXPECT_EQ(first.textureParams[1].dimension, 4);
    EXPECT_EQ(first.bindings.targets[0], 0);
    ASSERT_TRUE(pass.programs[2]);
    // The second block is reported as a repeat, yet it is the one whose contents are found here.
    EXPECT_EQ(pass.programs[2]->subPrograms.at(0)->source, "second");

    // Without a list from the back end the renderer's own word decides.
    GetGfxCaps().shaderRendererNameCount = 0;
    ShaderErrors none;
    auto own = Parse("Shader \"S\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles \" { \"a\" } "
                     "SubProgram \"gles3 \" { \"b\" } } } } }",
                     none, 11);
    GetGfxCaps() = saved;
    ASSERT_TRUE(own);
    ASSERT_EQ(FirstPass(*own).programs[1]->subPrograms.size(), 1u);
    EXPECT_EQ(FirstPass(*own).programs[1]->subPrograms[0]->source, "b");
}

TEST(Parser, FailuresReportTheirLine)
{
    EnsureShaderWorld();
    struct Case
    {
        std::string text;
        std::string messages;
    } cases[] = {
        {"Shader \"S\" { SubShader { } }", "1: Parse error: syntax error\n"},
        {"Shader \"S\" {\nSubShader { Pass { } Cull Off\n} }", "3: Parse error: syntax error\n"},
        {"Shader \"S\" { SubShader { Pass { } } }\n#error stop\n", "2: stop\n"},
        // A byte above 0x7F ends the text: ignored after the shader, one
        // syntax error inside it.
        {"Shader \"S\" { SubShader { Pass { } } }\n\xC3\xA9\n", ""},
        {"Shader \"S\" {\nSubShader { \xC3\xA9 Pass { } } }", "2: Parse error: syntax error\n"},
    };
    for (const Case& c : cases)
    {
        ShaderErrors errors;
        // The result is ignored because some of these texts still give a shader. What matters here
        // is the exact set of messages.
        Parse(c.text, errors);
        EXPECT_EQ(Messages(errors), c.messages) << c.text;
    }
    ShaderErrors errors;
    // A syntax error gives no shader at all, besides its message. The grammar wants at least one
    // pass in a SubShader.
    EXPECT_FALSE(Parse("Shader \"S\" { SubShader { } }", errors));
}

// The parser's stack grows from 200 to 10000 entries, then gives up.
TEST(Parser, DeepNestingRunsOutOfStack)
{
    EnsureShaderWorld();
    // Opens the given number of Category blocks around one SubShader and closes each of them, so
    // the text is valid and depth is the one thing that can fail.
    auto nested = [](int depth) {
        std::string text = "Shader \"Deep\" {";
        for (int i = 0; i < depth; ++i)
            text += " Category {";
        text += " SubShader { Pass { } }";
        for (int i = 0; i < depth; ++i)
            text += " }";
        return text + " }";
    };
    ShaderErrors errors;
    // 1000 open blocks need more than the first 200 entries, so this passes only if the stack
    // grows.
    EXPECT_TRUE(Parse(nested(1000), errors)) << Messages(errors);
    // Without this, messages of the first parse could be taken for those of the second.
    errors.Clear();
    // A block takes more than one stack entry, which is why 6000 levels already go past the limit
    // of 10000.
    EXPECT_FALSE(Parse(nested(6000), errors));
    EXPECT_NE(Messages(errors).find("Parse error: memory exhausted"), std::string::npos) << Messages(errors);
}
