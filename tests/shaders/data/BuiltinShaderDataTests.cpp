// The built-in shaders as the player finds them in a Data folder the data
// builder made: the error shader at start-up, the clear shader with its 8
// passes, "Standard" through the ScriptMapper and the default material, the
// sprite material, and the hidden shaders of the render loops.
#include "core/files/PathNameUtility.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/player/PlayerStartup.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderRuntime.h"
#include "tests/support/ScopedLogCapture.h"
#include "tools/databuild/DataBuilder.h"

#include <gtest/gtest.h>

TEST(BuiltinShaderData, TheShadersLoadFromTheDataFolder)
{
    // Start-up goes in three steps: the engine's modules here, then the player's engine on the
    // folder just built, then its graphics. Each step is an ASSERT, since the lines after it use
    // what it set up.
    ASSERT_TRUE(InitializeEngineNoGraphics());
    const std::string data = databuild::BuildTemporaryDataFolder();
    ASSERT_FALSE(data.empty());
    velto::test::ScopedLogCapture log;
    ASSERT_TRUE(PlayerInitEngineNoGraphics(data, std::string(GetParentDirectory(data)))) << log.ConsoleText();
    ASSERT_TRUE(PlayerInitEngineGraphics()) << log.ConsoleText();

    Shader* error = Shader::GetErrorShader();
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error->GetName(), "Hidden/InternalErrorShader");
    Shader* clear = Shader::GetClearShader();
    ASSERT_NE(clear, nullptr);
    ASSERT_TRUE(clear->IsSupported()) << log.ConsoleText();
    // The runtime is dereferenced here, which is why support is asserted above and not merely
    // expected.
    EXPECT_EQ(clear->GetRuntime()->GetActiveSubShader().passes.size(), 8u);

    ScriptMapper* mapper = GetScriptMapper();
    ASSERT_NE(mapper, nullptr);
    // The mapper is asked by shader name. GetBuiltinResource further down takes a file name
    // instead: "Hidden/Internal-GUITexture" here is "Internal-GUITexture.shader" there.
    for (const char* name : {"Standard", "Sprites/Default", "Hidden/Camera-DepthNormalTexture",
                             "Hidden/Internal-CombineDepthNormals", "Hidden/Internal-GUITexture", "Hidden/InternalClear"})
    {
        Shader* shader = mapper->FindShader(name);
        // A missing shader ends the whole test, not just this turn of the loop, so the name is
        // printed to tell which one it was.
        ASSERT_NE(shader, nullptr) << name;
        EXPECT_TRUE(shader->IsSupported()) << name;
        EXPECT_STREQ(shader->GetName(), name);
    }
    Material* standard = Material::GetDefaultMaterial();
    ASSERT_NE(standard, nullptr);
    EXPECT_STREQ(standard->GetShader()->GetName(), "Standard");
    // A null pass here would mean that the default material has no pass to cast shadows with.
    EXPECT_NE(standard->GetShader()->GetShadowCasterPass(), nullptr);

    Material* sprites = dynamic_instanceid_cast<Material>(GetBuiltinResource(kClassMaterial, "Sprites-Default.mat"));
    ASSERT_NE(sprites, nullptr);
    EXPECT_STREQ(sprites->GetShader()->GetName(), "Sprites/Default");
    EXPECT_EQ(sprites->GetActualRenderQueue(), 3000);
    // Properties are looked up by index, so the name is first turned into one.
    EXPECT_TRUE(sprites->HasProperty(FastPropertyName::IndexForName("_MainTex")));
    Shader* gui = dynamic_instanceid_cast<Shader>(GetBuiltinResource(kClassShader, "Internal-GUITexture.shader"));
    ASSERT_NE(gui, nullptr);
    EXPECT_TRUE(gui->IsSupported());
    // The folder goes last, after everything loaded from it has been checked.
    databuild::RemoveTemporaryDataFolder(data);
}
