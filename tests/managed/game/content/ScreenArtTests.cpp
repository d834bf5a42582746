// The art the builder draws for the screens: the splash names the game over
// its logo, and the hud's throws, hints, coins and palette item show drawn
// icons, none of them a plain box (a box is covered to its corners and of
// one grey).
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/textures/Sprite.h"
#include "Runtime/textures/Texture2D.h"
#include "managed/ui/Button.h"
#include "managed/ui/Image.h"
#include "managed/ui/Text.h"
#include "tests/managed/game/content/BuiltGameTest.h"
#include "tools/databuild/GameScreenArt.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace
{
namespace ui = VeltoEngine::UI;
using builtgame::ScriptAt;

// The defaults fail every check in ExpectDrawn, so a drawing that was never measured cannot pass
// for a drawn icon.
struct Drawing
{
    bool cornersClear = false; // the four corner texels are transparent
    size_t greys = 0;          // distinct greys among the covered texels
    double covered = 0.0;      // share of texels at least half covered
};

// What the image's sprite draws, from its texture's texels.
Drawing DrawingOf(ui::Image* image, std::string* error)
{
    // The managed image leads to its managed sprite, whose m_CachedPtr holds the engine's sprite,
    // and that one's render data names the texture. A null at any step ends in the one null
    // texture test below.
    Drawing d;
    ::Sprite* sprite = image != nullptr && image->m_Sprite != nullptr
                           ? static_cast<::Sprite*>(static_cast<::Object*>(image->m_Sprite->m_CachedPtr))
                           : nullptr;
    Texture2D* texture = sprite != nullptr ? sprite->GetRenderData().texture.Get() : nullptr;
    if (texture == nullptr)
    {
        *error = "no sprite or texture";
        return d;
    }
    // The measures take in the whole texture, not the sprite's part of it, so they describe the
    // icon only while it has a texture to itself.
    const int w = texture->GetDataWidth(), h = texture->GetDataHeight();
    std::vector<Color32> texels(size_t(w) * size_t(h));
    if (!texture->GetPixels32(0, texels.data(), int(texels.size())))
    {
        *error = "the texture's texels cannot be read";
        return d;
    }
    const auto at = [&](int x, int y) { return texels[size_t(y) * size_t(w) + size_t(x)]; };
    d.cornersClear = at(0, 0).a == 0 && at(w - 1, 0).a == 0 && at(0, h - 1).a == 0 && at(w - 1, h - 1).a == 0;
    std::set<int> greys;
    size_t covered = 0;
    for (const Color32& c : texels)
        if (c.a >= 128)
        {
            ++covered;
            // Dividing by 16 sorts the 256 levels into 16 steps, so slight shading does not count
            // as a second grey: 192 and 207 both give 12, while 208 gives 13. Only red is read,
            // which stands for the grey as long as the three channels are equal.
            greys.insert(c.r / 16);
        }
    d.greys = greys.size();
    // For a 64 x 64 texture, 820 covered texels of 4096 are the fewest that pass the 0.2 asked for
    // below.
    d.covered = double(covered) / double(texels.size());
    return d;
}

// A failed ASSERT here returns from this helper only and the calling test runs on, so a test that
// uses the image afterwards has to check the pointer again.
void ExpectDrawn(ui::Image* image, const std::string& what)
{
    SCOPED_TRACE(what);
    ASSERT_NE(image, nullptr);
    std::string error;
    const Drawing d = DrawingOf(image, &error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_TRUE(d.cornersClear) << "a shape, not a box";
    EXPECT_GE(d.greys, 2u) << "with marks of another grey on it";
    EXPECT_GT(d.covered, 0.2) << "not an empty picture";
}
} // namespace

TEST_F(BuiltGameTest, TheSplashNamesTheGameOverItsLogo)
{
    Frames(2);
    // The paths below belong to the splash scene, so the test stops here if the menu has already
    // replaced it.
    ASSERT_EQ(GetLevelLoadingState().loadedLevel, 0) << "still the splash";
    auto* name = ScriptAt<ui::Text>("Splash/Name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(ambrel::StringToUTF8(name->get_text()), databuild::kGameName);
    EXPECT_GE(name->get_fontSize(), 60) << "large enough to read on the splash";
    ExpectDrawn(ScriptAt<ui::Image>("Splash/Logo"), "the logo");
    // The logo stands above the name.
    auto* logo = ScriptAt<ui::Image>("Splash/Logo");
    ASSERT_NE(logo, nullptr);
    // Anchored positions are offsets from each rect's own anchors, with y growing upwards; they
    // compare as heights only while both rects are anchored alike.
    EXPECT_GT(logo->get_rectTransform()->get_anchoredPosition().y, name->get_rectTransform()->get_anchoredPosition().y);
}

TEST_F(BuiltGameTest, TheHudsThrowsHintsAndCoinsShowDrawnIcons)
{
    ASSERT_TRUE(RunUntilScene(1, 300)) << m_Console.ConsoleText();
    Frames(5);
    auto* play = ScriptAt<ui::Button>("Menu canvas/Title/Play");
    ASSERT_NE(play, nullptr);
    // Runs the button's listeners directly, with no touch or raycast involved.
    play->get_onClick()->Invoke();
    ASSERT_TRUE(RunUntilScene(2, 300)) << m_Console.ConsoleText();
    Frames(10);
    ExpectDrawn(ScriptAt<ui::Image>("Hud/Throws/Icon 1"), "a throw");
    ExpectDrawn(ScriptAt<ui::Image>("Hud/Menu/Bar/Hints icon"), "the hints");
    ExpectDrawn(ScriptAt<ui::Image>("Hud/Menu/Bar/Coins icon"), "the coins");
}

TEST_F(BuiltGameTest, TheHudsPaletteItemShowsADrawnPebbleAndStillTakesTouches)
{
    ASSERT_TRUE(RunUntilScene(1, 300)) << m_Console.ConsoleText();
    Frames(5);
    auto* play = ScriptAt<ui::Button>("Menu canvas/Title/Play");
    ASSERT_NE(play, nullptr);
    play->get_onClick()->Invoke();
    ASSERT_TRUE(RunUntilScene(2, 300)) << m_Console.ConsoleText();
    Frames(10);
    auto* pebble = ScriptAt<ui::Image>("Hud/Pebble");
    ExpectDrawn(pebble, "the palette's pebble");
    ASSERT_NE(pebble, nullptr);
    // Reads the flag only; no drag is played here.
    EXPECT_TRUE(pebble->m_RaycastTarget) << "the item is dragged into the level: touches must reach it";
}
