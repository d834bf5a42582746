// The aiming aids: while a scripted finger pulls the body, the dots lie
// along the throw, straight when nothing is near and bent about the first
// wall within reach, and hide once the finger lifts; the sprites go out in
// runs; a pull of 0.5 or less shows no dots; the arrow turns with the pull
// and fills with its length.
#include "Platform/ambrel/ClassLibrary.h"
#include "Platform/uikit/InputScript.h"
#include "Runtime/ios/PlayerEntryPoints.h"
#include "managed/engine-api/Sprites.h"
#include "managed/engine-api/Textures.h"
#include "managed/game/play/AimAids.h"
#include "managed/game/play/ThrownBody.h"
#include "managed/ui/Image.h"
#include "tests/managed/game/play/BodyTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using namespace bodytest;
using Game::AimArrow;
using Game::AimDots;
using Game::ThrownBody;

constexpr int32_t kBodyLayer = 8;

VE::Sprite* NewSprite(int size)
{
    auto* texture = static_cast<VE::Texture2D*>(ambrel::NewObject(VE::ManagedClassOf<VE::Texture2D>()));
    texture->Ctor(8, 8, VE::TextureFormat::RGBA32, false);
    return VE::Sprite::Create(texture, VE::Rect{0, 0, float(size), float(size)}, VE::Vector2{0.5f, 0.5f});
}

// A waiting body at the origin on its own layer, with the dots on a child
// that turns with it; the dot prefab keeps its sprite renderer on a child.
class AimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        body = world.NewGameObject("Body");
        world.NewBall(body, 0.0f, 0.0f, 0.5f);
        body->set_layer(kBodyLayer);
        thrown = world.Add<ThrownBody>(body);
        world.Add<Game::BodyLives>(body);
        prefab = world.NewGameObject("Dot");
        world.Add<VE::SpriteRenderer>(world.NewGameObject("Look", prefab));
        world.SetPosition(prefab, 50.0f, 50.0f);
        aim = world.NewGameObject("Aim", body);
    }
    AimDots* NewDots(int32_t count, std::vector<VE::Sprite*> sprites)
    {
        auto* dots = world.Add<AimDots>(aim);
        dots->thrownBody = thrown;
        dots->dotPrefab = prefab;
        dots->dotCount = count;
        dots->hitMask.set_value(~(1 << kBodyLayer));
        dots->dotSprites = ambrel::NewList(VE::ManagedClassOf<VE::Sprite>());
        for (VE::Sprite* s : sprites)
            ambrel::ListAdd(dots->dotSprites, s);
        return dots;
    }
    VE::GameObject* Dot(AimDots* dots, int i) { return (*dots->dots)[size_t(i)]; }
    VE::Vector3 At(AimDots* dots, int i) { return Dot(dots, i)->get_transform()->get_position(); }
    std::vector<bool> Shown(AimDots* dots)
    {
        std::vector<bool> shown;
        for (uintptr_t i = 0; i < dots->dots->length; ++i)
            shown.push_back((*dots->dots)[i]->get_activeSelf());
        return shown;
    }

    BodyWorld world;
    VE::GameObject* body = nullptr;
    ThrownBody* thrown = nullptr;
    VE::GameObject* prefab = nullptr;
    VE::GameObject* aim = nullptr;
};

TEST_F(AimTest, TheDotsAreMadeAtStartWithTheirSpritesInRuns)
{
    const std::vector<VE::Sprite*> sprites = {NewSprite(8), NewSprite(4), NewSprite(2)};
    struct Case
    {
        int32_t count;
        std::vector<int> spriteOfDot;
    } cases[] = {
        {9, {0, 0, 0, 1, 1, 1, 2, 2, 2}},
        {10, {0, 0, 0, 0, 1, 1, 1, 1, 2, 2}},
        {2, {0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        AimDots* dots = NewDots(c.count, sprites);
        world.Frame();
        ASSERT_NE(dots->dots, nullptr);
        ASSERT_EQ(dots->dots->length, c.spriteOfDot.size());
        EXPECT_FLOAT_EQ(dots->spacingScale, 1.0f);
        for (int i = 0; i < c.count; ++i)
        {
            VE::GameObject* dot = Dot(dots, i);
            EXPECT_EQ(dot->get_transform()->get_parent(), aim->get_transform());
            EXPECT_FALSE(dot->get_activeSelf());
            EXPECT_FLOAT_EQ((*dots->spacing)[size_t(i)], 2.0f / float(c.count));
            ambrel::ArrayOf<VE::SpriteRenderer*>* renderers = dot->GetComponentsInChildren<VE::SpriteRenderer>(true);
            ASSERT_EQ(renderers->length, 1u);
            EXPECT_EQ((*renderers)[0]->get_sprite(), sprites[size_t(c.spriteOfDot[size_t(i)])]) << "dot " << i;
        }
        VE::EngineObject::DestroyImmediate(dots);
    }
}

// Pulling the body down from its centre aims it straight up.
TEST_F(AimTest, WhilePulledTheDotsFollowThePathAndBendAtAWallThenHideOnRelease)
{
    TouchRig rig(world);
    AimDots* dots = NewDots(9, {NewSprite(8), NewSprite(4), NewSprite(2)});
    world.Frame();
    const std::string press = "0 down 1 " + TouchRig::Point(0.0f, 0.0f) + "\n1 move 1 " + TouchRig::Point(0.0f, -0.6f) +
                              "\n2 move 1 " + TouchRig::Point(0.0f, -1.2f) + "\n";
    const float step = 2.0f / 9.0f;

    // Nothing within reach: a straight line, dot 0 at the body.
    rig.Play(press, 4);
    ASSERT_TRUE(thrown->aiming);
    ASSERT_NEAR(thrown->pull.y, 1.2f, 0.02f);
    EXPECT_EQ(Shown(dots), std::vector<bool>(9, true));
    EXPECT_NEAR(At(dots, 0).y, 0.0f, 1e-4f);
    for (int k = 1; k < 9; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_NEAR(At(dots, k).x, 0.0f, 1e-3f);
        EXPECT_NEAR(At(dots, k).y, 0.6f + float(k) * step, 1e-3f);
        EXPECT_NEAR(At(dots, k).z, -4.0f, 1e-4f);
    }
    // A wall whose face is 1 unit above, while the finger still holds: dots 1
    // and 2 start within reach, dot 2 sits on the wall, dots 3 to 8 come back
    // down from it.
    world.NewWall("Ceiling", 0.0f, 1.5f, 4.0f, 1.0f);
    rig.Play("", 1);
    ASSERT_TRUE(thrown->aiming);
    EXPECT_EQ(Shown(dots), std::vector<bool>(9, true));
    EXPECT_NEAR(At(dots, 1).y, 0.6f + step, 1e-3f);
    EXPECT_NEAR(At(dots, 1).z, -4.0f, 1e-4f);
    EXPECT_NEAR(At(dots, 2).y, 1.0f, 1e-3f);
    EXPECT_NEAR(At(dots, 2).z, 0.0f, 1e-4f) << "the wall dot lies at depth 0";
    for (int j = 3; j < 9; ++j)
    {
        SCOPED_TRACE(j);
        EXPECT_NEAR(At(dots, j).x, 0.0f, 1e-3f);
        EXPECT_NEAR(At(dots, j).y, 1.0f - float(j - 2) * step, 1e-3f);
        EXPECT_NEAR(At(dots, j).z, 0.0f, 1e-4f);
    }

    rig.Play("0 up 1\n", 2);
    EXPECT_TRUE(thrown->thrown);
    EXPECT_EQ(Shown(dots), std::vector<bool>(9, false)) << "hidden after the release";
}

TEST_F(AimTest, APullOfHalfAUnitOrLessShowsNoDots)
{
    AimDots* dots = NewDots(9, {NewSprite(8)});
    world.Frame();
    struct Case
    {
        bool aiming;
        float pull;
        bool shown;
    } cases[] = {{true, 0.5f, false}, {true, 0.51f, true}, {false, 2.0f, false}, {true, 3.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pull);
        thrown->aiming = c.aiming;
        thrown->pull = VE::Vector3{0.0f, c.pull, 0.0f};
        world.Frame();
        EXPECT_EQ(Shown(dots), std::vector<bool>(9, c.shown));
    }
}

TEST_F(AimTest, TheArrowTurnsWithThePullAndFillsWithItsLength)
{
    VE::GameObject* arrowObject = world.NewGameObject("Arrow");
    auto* image = world.Add<VE::UI::Image>(arrowObject);
    auto* arrow = world.Add<AimArrow>(arrowObject);
    arrow->thrownBody = thrown;
    arrow->arrowImage = image;
    world.Frame();
    EXPECT_FALSE(image->get_enabled()) << "hidden while nobody aims";

    thrown->aiming = true;
    thrown->pull = VE::Vector3{1.2f, -1.6f, 0.0f}; // length 2 of 3
    world.Frame();
    EXPECT_TRUE(image->get_enabled());
    const VE::Vector3 up = arrowObject->get_transform()->get_up();
    EXPECT_NEAR(up.x, 0.6f, 1e-4f);
    EXPECT_NEAR(up.y, -0.8f, 1e-4f);
    EXPECT_NEAR(image->get_fillAmount(), 2.0f / 3.0f, 1e-5f);

    thrown->aiming = false;
    world.Frame();
    EXPECT_FALSE(image->get_enabled());

    // Hidden, the arrow is left alone until the next aim; an image put in
    // its place is hidden at once.
    image->set_enabled(true);
    world.Frame();
    EXPECT_TRUE(image->get_enabled()) << "left alone while hidden";
    auto* other = world.Add<VE::UI::Image>(world.NewGameObject("Other arrow"));
    ASSERT_TRUE(other->get_enabled());
    arrow->arrowImage = other;
    world.Frame();
    EXPECT_FALSE(other->get_enabled()) << "a new image is hidden";
}
} // namespace
