// The play camera at every screen shape the game supports, from 320 x 480 to
// 768 x 1024: the level's walls, floor and ceiling show whole, and no
// element of the hud (its top row, the palette's pebble, the menu's tab,
// Clear in its corner) lies over any wall, floor, ceiling, piece, force
// area, target or trigger of any of the game's levels; the level table's
// bubble at any level's target stays between the walls and off its target.
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/Objects.h"
#include "managed/game/level/LevelTable.h"
#include "managed/ui/Button.h"
#include "managed/ui/Graphic.h"
#include "managed/ui/GraphicRaycaster.h"
#include "tests/managed/game/content/BuiltGameTest.h"
#include "tests/managed/game/play/BubbleBox.h"
#include "tools/levelgen/LevelGenerator.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace VE = VeltoEngine;
namespace ui = VeltoEngine::UI;
using builtgame::ScriptAt;

constexpr int kMenuScene = 1, kGameScene = 2;

struct Box
{
    float left, bottom, right, top;
    bool Overlaps(const Box& o) const { return left < o.right && o.left < right && bottom < o.top && o.bottom < top; }
};

std::string Describe(const Box& b)
{
    return "(" + std::to_string(b.left) + ", " + std::to_string(b.bottom) + ") - (" + std::to_string(b.right) + ", " +
           std::to_string(b.top) + ")";
}

// What a player sees of a level's object: its box in world units, kept to
// the walls' outer edges (beyond them nothing is drawn over the border).
struct Seen
{
    std::string level, name, kind;
    Box box;
    float x, y, scale;
};

std::vector<Seen> LevelObjects()
{
    static const std::regex object(
        R"re(^\{"name":"(\w+)","kind":"(\w+)","position":\[([-0-9.]+),([-0-9.]+),[-0-9.]+\],)re"
        R"re("rotation":\[[^\]]*\],"scale":\[([-0-9.]+))re");
    static const std::regex point(R"re("x":([-0-9.]+),"y":([-0-9.]+),"z")re");
    std::vector<Seen> seen;
    for (int g = 1; g <= levelgen::kGroupCount; ++g)
        for (int l = 1; l <= levelgen::kLevelsPerGroup; ++l)
        {
            const std::string name = levelgen::LevelName(g, l);
            std::ifstream in(std::string(VELTO_SOURCE_DIR) + "/content/levels/" + name + ".level");
            std::string line;
            while (std::getline(in, line))
            {
                std::smatch m;
                if (!std::regex_search(line, m, object))
                    continue;
                const std::string objectName = m[1], kind = m[2];
                const float x = std::stof(m[3]), y = std::stof(m[4]), scale = std::stof(m[5]);
                // A marked spot (the launcher, a target, a trigger) by its
                // look's reach; a piece or area by its points.
                const float reach = kind == "Marker" ? 1.0f : 0.6f * scale;
                Box b{x - reach, y - reach, x + reach, y + reach};
                const size_t points = line.find("\"points\":");
                if (points != std::string::npos)
                {
                    b = {1e9f, 1e9f, -1e9f, -1e9f};
                    const std::string rest = line.substr(points);
                    for (std::sregex_iterator p(rest.begin(), rest.end(), point), end; p != end; ++p)
                    {
                        const float px = x + std::stof((*p)[1]), py = y + std::stof((*p)[2]);
                        b = {std::min(b.left, px), std::min(b.bottom, py), std::max(b.right, px), std::max(b.top, py)};
                    }
                }
                const float wide = levelgen::kHalfWidth + levelgen::kWallThickness;
                const float high = levelgen::kHalfHeight + levelgen::kWallThickness;
                b = {std::max(b.left, -wide), std::max(b.bottom, -high), std::min(b.right, wide), std::min(b.top, high)};
                seen.push_back({name, objectName, kind, b, x, y, scale});
            }
        }
    return seen;
}

class BuiltPlayFraming : public BuiltGameTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BuiltGameTest::SetUp());
        m_Width = GetScreenManager().GetWidth();
        m_Height = GetScreenManager().GetHeight();
        ASSERT_TRUE(RunUntilScene(kMenuScene, 300)) << m_Console.ConsoleText();
        Frames(5);
        auto* play = ScriptAt<ui::Button>("Menu canvas/Title/Play");
        ASSERT_NE(play, nullptr);
        play->get_onClick()->Invoke();
        ASSERT_TRUE(RunUntilScene(kGameScene, 300)) << m_Console.ConsoleText();
        Frames(30);
    }
    void TearDown() override
    {
        SetRenderingSizeFromSurface(m_Width, m_Height);
        BuiltGameTest::TearDown();
    }
    int m_Width = 0, m_Height = 0;
};

// The hud's graphics a player meets while playing, shown or waiting to be
// (Clear shows once a body is thrown); the menu, its blocker and its
// notices come over the level on purpose.
std::vector<std::pair<std::string, Box>> HudBoxes()
{
    std::vector<std::pair<std::string, Box>> boxes;
    auto* raycaster = ScriptAt<ui::GraphicRaycaster>("Hud");
    if (raycaster == nullptr)
        return boxes;
    ambrel::ArrayOf<ui::Graphic*>* graphics = raycaster->GetComponentsInChildren<ui::Graphic>(true);
    for (uintptr_t i = 0; graphics != nullptr && i < graphics->length; ++i)
    {
        ui::Graphic* graphic = (*graphics)[i];
        std::string path = ambrel::StringToUTF8(graphic->get_gameObject()->get_name());
        for (VE::Transform* p = graphic->get_transform()->get_parent(); p != nullptr; p = p->get_parent())
            path = ambrel::StringToUTF8(p->get_gameObject()->get_name()) + "/" + path;
        const bool playing = path.rfind("Hud/Throws/", 0) == 0 || path.rfind("Hud/Pebble", 0) == 0 ||
                             path.rfind("Hud/Menu tab", 0) == 0 || path.rfind("Hud/Clear bodies", 0) == 0;
        if (!playing)
            continue;
        auto* corners = static_cast<ambrel::ArrayOf<VE::Vector3>*>(ambrel::NewArray(ambrel::ClassOf<VE::Vector3>(), 4));
        graphic->get_rectTransform()->GetWorldCorners(corners);
        boxes.push_back({path, {(*corners)[0].x, (*corners)[0].y, (*corners)[2].x, (*corners)[2].y}});
    }
    return boxes;
}

TEST_F(BuiltPlayFraming, TheWallsShowAndNoHudElementLiesOverALevelAtEverySupportedSize)
{
    const std::vector<Seen> objects = LevelObjects();
    ASSERT_GT(objects.size(), 300u) << "the level files were not read";
    const struct
    {
        int width, height;
    } sizes[] = {{320, 480}, {375, 667}, {414, 736}, {640, 960}, {768, 1024}};
    for (const auto& size : sizes)
    {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        SetRenderingSizeFromSurface(size.width, size.height);
        Frames(3);
        const float w = float(size.width), h = float(size.height);
        VE::Camera* camera = VE::Camera::get_main();
        ASSERT_NE(camera, nullptr);
        auto onScreen = [&](float x, float y)
        {
            const VE::Vector3 p = camera->WorldToScreenPoint(VE::Vector3{x, y, 0.0f});
            return VE::Vector3{p.x, p.y, 0.0f};
        };
        // The walls' outer edges, the floor's and the ceiling's.
        const float wall = levelgen::kHalfWidth + levelgen::kWallThickness;
        const float high = levelgen::kHalfHeight + levelgen::kWallThickness;
        const VE::Vector3 low = onScreen(-wall, -high), top = onScreen(wall, high);
        EXPECT_TRUE(low.x >= -0.5f && low.y >= -0.5f && top.x <= w + 0.5f && top.y <= h + 0.5f)
            << "the playing area and its walls at " << Describe({low.x, low.y, top.x, top.y});

        const std::vector<std::pair<std::string, Box>> hud = HudBoxes();
        ASSERT_GE(hud.size(), 4u) << "the hud's row, pebble, tab and Clear";
        int overlaps = 0;
        for (const Seen& o : objects)
        {
            const VE::Vector3 a = onScreen(o.box.left, o.box.bottom), b = onScreen(o.box.right, o.box.top);
            const Box s{a.x, a.y, b.x, b.y};
            for (const auto& [path, box] : hud)
                if (s.Overlaps(box) && ++overlaps <= 10)
                    ADD_FAILURE() << path << " at " << Describe(box) << " lies over " << o.level << "'s " << o.name
                                  << " at " << Describe(s);
        }
        EXPECT_EQ(overlaps, 0);
    }
}

// The level table's bubble, the game's own, at every target of every level:
// inside the playing area between the walls and off the target's disc (half
// a unit in radius at scale one), at every supported size.
TEST_F(BuiltPlayFraming, ABubbleAtAnyLevelsTargetStaysBetweenTheWallsAndOffItsTarget)
{
    std::vector<Seen> targets;
    for (const Seen& o : LevelObjects())
        if (o.kind == "Target")
            targets.push_back(o);
    ASSERT_GT(targets.size(), 100u) << "the level files were not read";
    ambrel::ArrayOf<Game::LevelTable*>* tables = VE::EngineObject::FindObjectsOfType<Game::LevelTable>();
    ASSERT_TRUE(tables != nullptr && tables->length == 1);
    VE::GameObject* prefab = (*tables)[0]->bubblePrefab;
    ASSERT_NE(prefab, nullptr);
    const float wide = levelgen::kHalfWidth - Game::CommentBubble::kScreenMargin + 1e-3f;
    const float high = levelgen::kHalfHeight - Game::CommentBubble::kScreenMargin + 1e-3f;
    for (const auto& size : {std::pair{320, 480}, {375, 667}, {414, 736}, {640, 960}, {768, 1024}})
    {
        SCOPED_TRACE(std::to_string(size.first) + " x " + std::to_string(size.second));
        SetRenderingSizeFromSurface(size.first, size.second);
        Frames(3);
        int faults = 0;
        for (const Seen& t : targets)
        {
            auto* target = VE::New<VE::GameObject, &VE::GameObject::CtorWithName>(ambrel::NewString("Target"));
            target->get_transform()->set_position(VE::Vector3{t.x, t.y, 0.0f});
            target->get_transform()->set_localScale(VE::Vector3{t.scale, t.scale, t.scale});
            Game::CommentBubble* bubble = Game::CommentBubble::Spawn(prefab, ambrel::NewString("Aim for me!"), target);
            ASSERT_NE(bubble, nullptr);
            int shown = 0;
            const bubbletest::Extent e = bubbletest::ShownBubbleBox(bubble, shown);
            const Box b{e.left, e.bottom, e.right, e.top};
            const float reach = 0.5f * t.scale;
            const Box disc{t.x - reach, t.y - reach, t.x + reach, t.y + reach};
            const bool inside = b.left >= -wide && b.right <= wide && b.bottom >= -high && b.top <= high;
            if ((shown != 1 || !inside || b.Overlaps(disc)) && ++faults <= 10)
                ADD_FAILURE() << t.level << "'s " << t.name << ": " << shown << " shown, the bubble at " << Describe(b)
                              << (inside ? "" : " outside the walls") << (b.Overlaps(disc) ? " over its target" : "");
            VE::EngineObject::DestroyImmediate(bubble->get_gameObject());
            VE::EngineObject::DestroyImmediate(target);
        }
        EXPECT_EQ(faults, 0);
    }
}
} // namespace
