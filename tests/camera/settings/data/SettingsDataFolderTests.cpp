// The graphics and quality settings as the player reads them from a Data
// folder the data builder made, and the quality level applied again when a
// scene has loaded.
#include "Runtime/camera/GraphicsSettings.h"
#include "Runtime/camera/QualitySettings.h"
#include "core/files/PathNameUtility.h"
#include "Runtime/objects/Texture.h"
#include "Runtime/player/PlayerStartup.h"
#include "Runtime/shaders/Shader.h"
#include "tests/support/ScopedLogCapture.h"
#include "tools/databuild/DataBuilder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(SettingsDataFolder, SettingsLoadAndTheQualityLevelIsAppliedAfterTheSceneLoads)
{
    // The steps build on one another: the engine starts, the data folder is made, the player loads
    // its managers from that folder, and graphics start last. The settings pointers are read only
    // after that.
    ASSERT_TRUE(InitializeEngineNoGraphics());
    const std::string data = databuild::BuildTemporaryDataFolder();
    ASSERT_FALSE(data.empty());
    // Capturing starts after the folder is built, so the text shown on a failed start comes from
    // the player and not from the builder.
    velto::test::ScopedLogCapture log;
    ASSERT_TRUE(PlayerInitEngineNoGraphics(data, std::string(GetParentDirectory(data)))) << log.ConsoleText();
    ASSERT_TRUE(PlayerInitEngineGraphics()) << log.ConsoleText();

    GraphicsSettings* graphics = GetGraphicsSettingsPointer();
    ASSERT_NE(graphics, nullptr);
    EXPECT_EQ(graphics->GetDeferred().m_Mode, 1);
    EXPECT_EQ(graphics->GetDeferredReflections().m_Mode, 1);
    EXPECT_EQ(graphics->GetLegacyDeferred().m_Mode, 1);
    // Null entries are skipped and equal names collapse in the set. Matching sizes therefore prove
    // both that the entries resolve and that no two shaders share a name.
    std::set<std::string> included;
    for (const PPtr<Shader>& shader : graphics->GetAlwaysIncludedShaders())
        if (Shader* s = shader.Get())
            included.insert(s->GetName());
    EXPECT_EQ(included.size(), graphics->GetAlwaysIncludedShaders().size()) << "every entry resolves";
    for (const char* name : {"Hidden/InternalErrorShader", "Hidden/InternalClear", "Sprites/Default"})
        EXPECT_EQ(included.count(name), 1u) << name;

    QualitySettings* quality = GetQualitySettingsPointer();
    ASSERT_NE(quality, nullptr);
    const QualitySetting& level = quality->GetCurrent();
    EXPECT_EQ(Texture::GetAnisoFilteringMode(), level.anisotropicTextures) << "applied when the manager loaded";
    // Changed behind the settings' back, the mode comes back with the scene.
    Texture::SetAnisoFilteringMode(level.anisotropicTextures == 0 ? 1 : 0);
    // The mode was just set to 1 if the level asks for 0, and to 0 otherwise, so it is sure to
    // differ from the level's value. Finding the level's value again after this call shows that
    // loading the scene applied it.
    PlayerLoadFirstScene();
    EXPECT_EQ(Texture::GetAnisoFilteringMode(), level.anisotropicTextures);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), level.textureQuality);
    databuild::RemoveTemporaryDataFolder(data);
}
