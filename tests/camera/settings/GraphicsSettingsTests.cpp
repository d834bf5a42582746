// Graphics settings: the stored form, and the material the render loops get
// for a custom render-path shader.
#include "Runtime/camera/GraphicsSettings.h"
#include "Runtime/objects/serialize/SerializedFile.h"
#include "Runtime/shaders/Material.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/shaders/ShaderTestSupport.h"

#include <gtest/gtest.h>

using namespace shaders_test;

namespace
{
// A shader with the given number of passes, each with both programs.
std::string ShaderWithPasses(const char* name, int passes)
{
    // Builds the ShaderLab text by repeating one fixed pass, so the shaders made here differ in
    // name and pass count and in nothing else. A count of 2 yields one SubShader holding two Pass
    // blocks; a count of 0 would leave the SubShader empty.
    std::string text = std::string("Shader \"") + name + "\" { SubShader {\n";
    for (int i = 0; i < passes; ++i)
        text += "Pass { Program \"vp\" { SubProgram \"gles3 \" { \"!!GLES3 vertex\" } }\n"
                "Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } } }\n";
    return text + "} }\n";
}

// The stored form of a file written before the reflections slot existed.
struct GraphicsSettingsWithoutReflections
{
    BuiltinShaderSettings deferred;
    BuiltinShaderSettings legacy;
    std::vector<PPtr<Shader>> always;
    std::vector<PPtr<ShaderVariantCollection>> preloaded;
    // Writes the fields under the same names the type tree test looks for, leaving out
    // m_DeferredReflections. A reader that looks for that slot finds nothing in such a file, which
    // is the case the old-file check needs.
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(4);
        transfer.Transfer(deferred, "m_Deferred");
        transfer.Transfer(legacy, "m_LegacyDeferred");
        transfer.Transfer(always, "m_AlwaysIncludedShaders");
        transfer.Transfer(preloaded, "m_PreloadedShaders");
    }
};

class GraphicsSettingsTest : public ShaderTest
{
protected:
    // The base fixture goes first and is torn down last, so the settings object lives entirely
    // inside its set-up. Reset gives the slots the default mode of 1 that the tests start from.
    void SetUp() override
    {
        ShaderTest::SetUp();
        settings = NewObject<GraphicsSettings>();
        settings->Reset();
    }
    void TearDown() override
    {
        DestroySingleObject(settings);
        ShaderTest::TearDown();
    }
    GraphicsSettings* settings = nullptr;
};
} // namespace

TEST_F(GraphicsSettingsTest, StoredFormRoundTripsAndOldFilesKeepTheDefaultMode)
{
    EXPECT_EQ(settings->GetDeferred().m_Mode, 1);
    EXPECT_EQ(settings->GetDeferredReflections().m_Mode, 1);
    EXPECT_EQ(settings->GetLegacyDeferred().m_Mode, 1);

    TypeTree tree;
    GenerateTypeTree(*settings, tree, kReadWriteFromSerializedFile);
    // The searched names end in a space so that one name cannot match the start of a longer one:
    // "m_Deferred " is not found inside "m_DeferredReflections ". The order checks on the dump
    // depend on this, since find returns the first match.
    const std::string dump = tree.Dump();
    for (const char* line : {"BuiltinShaderSettings m_Deferred ", "int m_Mode ", "PPtr<Shader> m_Shader ",
                             "BuiltinShaderSettings m_DeferredReflections ", "BuiltinShaderSettings m_LegacyDeferred ",
                             "vector m_AlwaysIncludedShaders ", "vector m_PreloadedShaders ",
                             "PPtr<ShaderVariantCollection> data "})
        EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
    EXPECT_LT(dump.find("m_Deferred "), dump.find("m_DeferredReflections "));
    EXPECT_LT(dump.find("m_LegacyDeferred "), dump.find("m_AlwaysIncludedShaders "));

    // Three different values, none of them the default 1, so a slot that was swapped with another
    // or never read shows up. The 7 also has to come back as it is, without being clamped.
    settings->GetDeferred().m_Mode = 2;
    settings->GetDeferredReflections().m_Mode = 0;
    settings->GetLegacyDeferred().m_Mode = 7;
    for (bool bigEndian : {false, true})
        for (bool typeTrees : {false, true})
        {
            // A fresh object for each of the four combinations of byte order and type trees.
            // Reusing one would let values from an earlier round hide a read that did nothing.
            GraphicsSettings* read = NewObject<GraphicsSettings>();
            read->Reset();
            ASSERT_TRUE(player_test::RoundTrip(*settings, *read, bigEndian, typeTrees));
            EXPECT_EQ(read->GetDeferred().m_Mode, 2);
            EXPECT_EQ(read->GetDeferredReflections().m_Mode, 0);
            EXPECT_EQ(read->GetLegacyDeferred().m_Mode, 7);
            DestroySingleObject(read);
        }

    // The file holds deferred mode 0, legacy mode 2 and two empty shader pointers. The pointers
    // still count as entries, so the list read back has size 2 although neither names a shader.
    GraphicsSettingsWithoutReflections old;
    old.deferred.m_Mode = 0;
    old.legacy.m_Mode = 2;
    old.always.resize(2);
    GraphicsSettings* read = NewObject<GraphicsSettings>();
    // Reset has to come before the read: a slot the file lacks keeps what the object already held,
    // so the reflections mode of 1 expected below comes from here.
    read->Reset();
    ASSERT_TRUE(player_test::ReadFromFile(player_test::FileWithLayout(kClassGraphicsSettings, old), *read));
    EXPECT_EQ(read->GetDeferred().m_Mode, 0);
    EXPECT_EQ(read->GetDeferredReflections().m_Mode, 1) << "absent from the file";
    EXPECT_EQ(read->GetLegacyDeferred().m_Mode, 2);
    EXPECT_EQ(read->GetAlwaysIncludedShaders().size(), 2u);
    // Moves the mode away from its default, so that the 1 seen after ContextReset can only come
    // from the reset and not from the file, which stored 0.
    read->GetDeferred().m_Mode = 5;
    read->ContextReset();
    EXPECT_EQ(read->GetDeferred().m_Mode, 1);
    DestroySingleObject(read);
}

TEST_F(GraphicsSettingsTest, CustomRenderPathMaterialNeedsEnoughPassesAndFollowsTheSetting)
{
    // The caller owns the cache pointer and passes it to each call. The function fills it when it
    // makes a material and leaves it empty when it returns null.
    PPtr<Material> cache;
    EXPECT_EQ(GetCustomRenderPathMaterial(PPtr<Shader>(), cache, 2), nullptr) << "no shader";
    EXPECT_TRUE(cache.IsNull());

    Shader* onePass = MakeShader(ShaderWithPasses("Test/OnePass", 1));
    Shader* twoPasses = MakeShader(ShaderWithPasses("Test/TwoPasses", 2));
    Shader* threePasses = MakeShader(ShaderWithPasses("Test/ThreePasses", 3));
    {
        velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kPreprocess);
        // One pass against a minimum of two: the call returns null, logs a single message that
        // carries the shader's instance ID, and makes no material.
        EXPECT_EQ(GetCustomRenderPathMaterial(PPtr<Shader>(onePass), cache, 2), nullptr);
        ASSERT_EQ(log.Entries().size(), 1u);
        const velto::test::LogEntry entry = log.Single();
        EXPECT_EQ(entry.message, "This custom render path shader needs to have at least 2 passes.");
        EXPECT_EQ(entry.instanceID, onePass->GetInstanceID());
        EXPECT_TRUE(cache.IsNull()) << "nothing made for a refused shader";
        // The reflections slot asks for one pass only.
        Material* single = GetCustomRenderPathMaterial(PPtr<Shader>(onePass), cache, 1);
        ASSERT_NE(single, nullptr);
        // Still the one entry from the refusal, so the accepted call logged nothing.
        EXPECT_EQ(log.Entries().size(), 1u);
        // The material is destroyed by hand and the cache cleared after it, because the cache
        // would otherwise go on naming a destroyed object when the two-pass shader is tried.
        DestroySingleObject(single);
        cache = PPtr<Material>();
    }

    Material* material = GetCustomRenderPathMaterial(PPtr<Shader>(twoPasses), cache, 2);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetShader(), twoPasses);
    EXPECT_EQ(material->GetHideFlags(), 61) << "hidden and never saved";
    EXPECT_EQ(cache.Get(), material);
    EXPECT_EQ(GetCustomRenderPathMaterial(PPtr<Shader>(twoPasses), cache, 2), material) << "cached";
    // The setting changed between frames: the same material takes the new shader.
    EXPECT_EQ(GetCustomRenderPathMaterial(PPtr<Shader>(threePasses), cache, 2), material);
    // The material is kept and only its shader is exchanged, so a pointer taken in an earlier
    // frame stays valid after the setting changes. Code holding that pointer must not assume that
    // the shader stays the same.
    EXPECT_EQ(material->GetShader(), threePasses);

    // The material still refers to the three-pass shader, so it goes before the shaders do.
    DestroySingleObject(material);
    for (Shader* s : {onePass, twoPasses, threePasses})
        DestroySingleObject(s);
}
