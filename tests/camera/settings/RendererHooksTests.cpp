// What the camera side hands the layers below it: LOD membership of
// renderers, the screen's lower-resolution blit texture, and the texture
// settings a quality level pushes.
#include "Runtime/camera/LODGroupRegistry.h"
#include "Runtime/camera/QualitySettings.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/meshes/RendererScene.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Texture.h"
#include "Runtime/textures/RenderTexture.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/support/ScopedService.h"

#include <gtest/gtest.h>

// Bit i of the mask is set when levelRenderers[i] lists the renderer. Renderer 11 is in levels 0,
// 1 and 7, which gives 1 + 2 + 128 = 0b10000011; its position within a level's list does not
// matter.
TEST(RendererLod, TheMaskListsTheLevelsThatNameTheRenderer)
{
    LodGroupMembership group;
    group.groupIndex = 3;
    group.levelRenderers[0] = {10, 11};
    group.levelRenderers[1] = {11};
    group.levelRenderers[7] = {12, 11};
    struct Row
    {
        InstanceID renderer;
        int32_t mask;
    };
    for (const Row& row : {Row{10, 0b1}, Row{11, 0b10000011}, Row{12, 0b10000000}, Row{99, 0}})
    {
        // Both outputs start at values the function should not produce here, so a result it failed
        // to write is noticed. Renderer 99 is in no level and gets mask 0, yet it still receives
        // the group's index 3.
        uint16_t index = 0xFFFF;
        int32_t mask = -1;
        ComputeRendererLodMask(group, row.renderer, index, mask);
        EXPECT_EQ(index, 3) << row.renderer;
        EXPECT_EQ(mask, row.mask) << row.renderer;
    }
}

// Removal does not keep the order. Taking 2 out of {1, 2, 3, 4} puts the last entry, 4, into its
// slot and shortens the list to {1, 4, 3}. An unknown ID changes nothing, and removing the last
// entry, 3, just drops it.
TEST(RendererLod, RemovalMovesTheLastRendererIntoTheHole)
{
    LodGroupMembership group;
    group.renderers = {1, 2, 3, 4};
    RemoveRendererFromGroup(group, 2);
    EXPECT_EQ(group.renderers, (std::vector<InstanceID>{1, 4, 3}));
    RemoveRendererFromGroup(group, 42);
    EXPECT_EQ(group.renderers, (std::vector<InstanceID>{1, 4, 3})) << "a renderer the group does not list";
    RemoveRendererFromGroup(group, 3);
    EXPECT_EQ(group.renderers, (std::vector<InstanceID>{1, 4}));
}

// Through a real renderer: its scene node takes the group's index and mask,
// a renderer without a group gets zeros, and a destroyed renderer leaves the
// group's list.
TEST(RendererLod, SceneNodesCarryTheGroupAndDestroyedRenderersLeaveIt)
{
    objects_test::EnsureObjectModel();
    // The hooks connect renderers to LOD groups, so they are installed before the renderers exist.
    // The scene is emptied next, so that the node count of 0 at the end speaks for these two
    // objects alone.
    InstallRendererLodHooks();
    GetRendererScene().Clear();
    Velto::GameObject& grouped = CreateGameObject("Grouped", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    Velto::GameObject& alone = CreateGameObject("Alone", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    auto* inGroup = static_cast<MeshRenderer*>(grouped.FindComponentExact(kClassMeshRenderer));
    auto* withoutGroup = static_cast<MeshRenderer*>(alone.FindComponentExact(kClassMeshRenderer));

    // The renderer is given the address of this local group, and destroying the renderer edits its
    // list. The group therefore has to outlive the renderer, which holds because the hierarchy is
    // destroyed before the test ends.
    LodGroupMembership group;
    group.groupIndex = 2;
    group.levelRenderers[1] = {inGroup->GetInstanceID()};
    group.levelRenderers[2] = {inGroup->GetInstanceID()};
    // 77 belongs to no object made here. It stands beside the real renderer to show that
    // destruction removes one entry and not the whole list.
    group.renderers = {inGroup->GetInstanceID(), 77};
    // The group is set before the pending registrations are processed, so the scene node is
    // checked with the group's data in place.
    inGroup->SetLODGroup(&group);
    Renderer::ProcessPendingSceneRegistrations(true);

    RendererScene& scene = GetRendererScene();
    ASSERT_GE(inGroup->GetSceneHandle(), 0);
    ASSERT_GE(withoutGroup->GetSceneHandle(), 0);
    const SceneNode& node = scene.GetNode(inGroup->GetSceneHandle());
    EXPECT_EQ(node.lodReserved, 0);
    EXPECT_EQ(node.lodIndex, 2);
    // Levels 1 and 2 name the renderer, so bits 1 and 2 are set: 2 + 4 = 0b110.
    EXPECT_EQ(node.lodMask, 0b110);
    const SceneNode& plain = scene.GetNode(withoutGroup->GetSceneHandle());
    EXPECT_EQ(plain.lodIndex, 0);
    EXPECT_EQ(plain.lodMask, 0);

    DestroyGameObjectHierarchy(grouped);
    // The destroyed renderer took itself out of the list; a stale ID left here would name an
    // object that no longer exists.
    EXPECT_EQ(group.renderers, (std::vector<InstanceID>{77}));
    DestroyGameObjectHierarchy(alone);
    EXPECT_EQ(scene.GetNodeCount(), 0);
}

namespace
{
// Reports a constant 320 by 240, so the blit texture can be asked for without a real display.
class FixedScreen : public ScreenManager
{
public:
    int GetWidth() const override { return 320; }
    int GetHeight() const override { return 240; }
};
} // namespace

TEST(ScreenManagerBlit, TheLowerResolutionTextureIsMadeOnceAndHidden)
{
    objects_test::EnsureObjectModel();
    FixedScreen screen;
    LowerResBlitTexture* texture = screen.GetLowerResBlitTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetHideFlags(), 61);
    EXPECT_EQ(screen.GetLowerResBlitTexture(), texture) << "made on the first call only";
    // Gone (the device went away at shutdown): the next call makes another.
    DestroyLowerResBlitTexture();
    LowerResBlitTexture* again = screen.GetLowerResBlitTexture();
    ASSERT_NE(again, nullptr);
    // The new texture may be placed at the address of the destroyed one, so comparing pointers
    // with the first would prove nothing. A nonzero instance ID shows that it is a registered
    // object.
    EXPECT_NE(again->GetInstanceID(), 0);
    DestroyLowerResBlitTexture();
}

TEST(QualityTextureHooks, ApplyingALevelSetsTheTextureFilteringAndLimit)
{
    objects_test::EnsureObjectModel();
    // The services start out empty, so the level is applied with the texture hooks installed below
    // and with neither LOD hooks nor a preference source. These guards have to stand before the
    // install call, or they would clear what it set.
    const velto::test::ScopedService<const QualityTextureHooks> savedTextures{nullptr};
    const velto::test::ScopedService<const QualityLodHooks> savedLod{nullptr};
    const velto::test::ScopedService<const QualityPreferenceSource> savedPreferences{nullptr};
    // Filtering mode and texture limit are global to Texture, so they are saved here and put back
    // as the last step for the tests that follow.
    const int savedMode = Texture::GetAnisoFilteringMode();
    const int savedLimit = Texture::GetMasterTextureLimit();
    InstallQualityTextureHooks();

    QualitySettings* settings = NewObject<QualitySettings>();
    settings->Reset();
    std::vector<QualitySetting> levels = QualitySettings::BuildDefaultLevels();
    // The two levels hold opposite values, 0 and 2 against 2 and 0. Both globals must therefore
    // change on the second pass, and mixing up the two fields would fail on either level.
    levels[kQualityFastest].anisotropicTextures = 0;
    levels[kQualityFastest].textureQuality = 2;
    levels[kQualityBeautiful].anisotropicTextures = 2;
    levels[kQualityBeautiful].textureQuality = 0;
    for (int current : {int(kQualityFastest), int(kQualityBeautiful)})
    {
        settings->SetLevels(levels, current);
        settings->ApplyCurrentLevel(-1, false);
        EXPECT_EQ(Texture::GetAnisoFilteringMode(), levels[size_t(current)].anisotropicTextures);
        EXPECT_EQ(Texture::GetMasterTextureLimit(), levels[size_t(current)].textureQuality);
    }
    int minimum = 0, maximum = 0;
    // The loop ended on the second level, whose filtering mode is 2. That mode raises the global
    // minimum to 9 as well as setting the maximum to 16.
    Texture::GetGlobalAnisoLimits(minimum, maximum);
    EXPECT_EQ(minimum, 9) << "forced anisotropy";
    EXPECT_EQ(maximum, 16);
    const QualityTextureHooks* hooks = Service<const QualityTextureHooks>::Get();
    ASSERT_NE(hooks, nullptr);
    // The hook returns whether the limit changed. The last level left it at 0, so setting 0 again
    // reports false and setting 1 reports true.
    EXPECT_FALSE(hooks->setMasterTextureLimit(0)) << "unchanged";
    EXPECT_TRUE(hooks->setMasterTextureLimit(1));

    DestroySingleObject(settings);
    // Needed even if the levels had matched the saved state, because the hook call above has just
    // left the limit at 1.
    Texture::SetMasterTextureLimit(savedLimit);
    Texture::SetAnisoFilteringMode(savedMode, true);
}
