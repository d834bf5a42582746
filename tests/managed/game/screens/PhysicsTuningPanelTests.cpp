// The physics tuning panel in a playing world: its sliders start from the
// thrown body, write the body's gravity scale, the bounciness of its shared
// material (seen on the fixtures of every collider of that material) and the
// throw force back every frame, and the labels show the values in their
// scene formats, with or without a body.
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/physics/Collider2D.h"
#include "Runtime/physics/Physics2DSettings.h"
#include "Runtime/physics/Rigidbody2D.h"
#include "managed/game/play/ThrownBody.h"
#include "managed/game/screens/PhysicsTuningPanel.h"
#include "managed/ui/Slider.h"
#include "managed/ui/Text.h"
#include "tests/managed/game/play/BodyTestSupport.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>
#include <string>

namespace
{
using namespace bodytest;
using Game::PhysicsTuningPanel;
using Game::ThrownBody;
using VE::UI::Slider;
using VE::UI::Text;

std::string TextOf(Text* text)
{
    return text->get_text() != nullptr ? ambrel::StringToUTF8(text->get_text()) : "<null>";
}

class PhysicsTuningPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        native = NewObject<PhysicsMaterial2D>();
        native->SetBounciness(0.25f);
        material = reinterpret_cast<VE::PhysicsMaterial2D*>(GetOrCreateScriptingObject(native));
    }
    void TearDown() override { DestroySingleObject(native); }

    // The thrown body: gravity scale 0.5, the shared material, force 7.
    ThrownBody* NewBody(float x = 0.0f)
    {
        VE::GameObject* go = world.NewGameObject("Body");
        VE::Rigidbody2D* body = world.NewBall(go, x, 3.0f, 0.5f);
        body->set_gravityScale(0.5f);
        go->GetComponent<VE::Collider2D>()->set_sharedMaterial(material);
        auto* thrown = world.Add<ThrownBody>(go);
        thrown->throwForce = 7.0f;
        return thrown;
    }
    Slider* NewSlider(const char* name, float max)
    {
        Slider* slider = world.Add<Slider>(world.NewGameObject(name));
        slider->set_maxValue(max);
        return slider;
    }
    Text* NewLabel(const char* name, const char* format)
    {
        Text* text = world.Add<Text>(world.NewGameObject(name));
        text->set_text(ambrel::NewString(format));
        return text;
    }
    PhysicsTuningPanel* NewPanel(VE::GameObject* target = nullptr)
    {
        VE::GameObject* go = world.NewGameObject("Panel");
        go->SetActive(false);
        auto* panel = world.Add<PhysicsTuningPanel>(go);
        panel->target = target;
        panel->gravityLabel = NewLabel("GravityLabel", "Gravity {0:0.00}");
        panel->gravitySlider = NewSlider("GravitySlider", 2.0f);
        panel->bounceLabel = NewLabel("BounceLabel", "Bounce {0:0.00}");
        panel->bounceSlider = NewSlider("BounceSlider", 1.0f);
        panel->forceLabel = NewLabel("ForceLabel", "Force {0}");
        panel->forceSlider = NewSlider("ForceSlider", 20.0f);
        go->SetActive(true);
        return panel;
    }
    static float Restitution(VE::Collider2D* collider)
    {
        const dynamic_array<b2Fixture*>& fixtures = NativeOf<Collider2D>(collider).GetFixtures();
        return fixtures.empty() ? -1.0f : fixtures[0]->GetRestitution();
    }

    // Labels without a canvas or font log when the UI rebuilds them.
    LogRecorder quiet;
    BodyWorld world;
    PhysicsMaterial2D* native = nullptr;
    VE::PhysicsMaterial2D* material = nullptr;
};

TEST_F(PhysicsTuningPanelTest, TheSlidersStartFromTheBodyAndWriteItBackEveryFrame)
{
    ThrownBody* body = NewBody();
    VE::GameObject* wall = world.NewWall("Wall", 0.0f, -3.0f, 4.0f, 1.0f);
    auto* wallCollider = wall->GetComponent<VE::Collider2D>();
    wallCollider->set_sharedMaterial(material);
    PhysicsTuningPanel* panel = NewPanel();
    world.Frame();
    EXPECT_EQ(panel->target, body->get_gameObject()) << "found in the scene";
    EXPECT_FLOAT_EQ(panel->gravitySlider->get_value(), 0.5f);
    EXPECT_FLOAT_EQ(panel->bounceSlider->get_value(), 0.25f);
    EXPECT_FLOAT_EQ(panel->forceSlider->get_value(), 7.0f);
    EXPECT_EQ(TextOf(panel->gravityLabel), "Gravity 0.50");
    EXPECT_EQ(TextOf(panel->bounceLabel), "Bounce 0.25");
    EXPECT_EQ(TextOf(panel->forceLabel), "Force 7");

    panel->gravitySlider->set_value(1.5f);
    panel->bounceSlider->set_value(0.8f);
    panel->forceSlider->set_value(12.5f);
    world.Frame();
    EXPECT_FLOAT_EQ(body->get_gameObject()->GetComponent<VE::Rigidbody2D>()->get_gravityScale(), 1.5f);
    EXPECT_FLOAT_EQ(material->get_bounciness(), 0.8f);
    EXPECT_FLOAT_EQ(body->throwForce, 12.5f);
    // Every collider of the shared material bounces with the new value.
    EXPECT_FLOAT_EQ(Restitution(body->get_gameObject()->GetComponent<VE::Collider2D>()), 0.8f);
    EXPECT_FLOAT_EQ(Restitution(wallCollider), 0.8f);
    EXPECT_EQ(TextOf(panel->gravityLabel), "Gravity 1.50");
    EXPECT_EQ(TextOf(panel->bounceLabel), "Bounce 0.80");
    EXPECT_EQ(TextOf(panel->forceLabel), "Force 12.5");
}

TEST_F(PhysicsTuningPanelTest, WithoutABodyTheLabelsFollowTheSlidersUntilOneAppears)
{
    PhysicsTuningPanel* panel = NewPanel();
    world.Frame();
    EXPECT_EQ(panel->target, nullptr);
    panel->gravitySlider->set_value(0.5f);
    panel->forceSlider->set_value(3.0f);
    world.Frame();
    EXPECT_EQ(TextOf(panel->gravityLabel), "Gravity 0.50");
    EXPECT_EQ(TextOf(panel->bounceLabel), "Bounce 0.00");
    EXPECT_EQ(TextOf(panel->forceLabel), "Force 3");
    EXPECT_FLOAT_EQ(native->GetBounciness(), 0.25f) << "nothing else changes";

    // A body that arrives later is found, and the sliders start from it once.
    ThrownBody* body = NewBody();
    world.Frame();
    EXPECT_EQ(panel->target, body->get_gameObject());
    EXPECT_FLOAT_EQ(panel->forceSlider->get_value(), 7.0f);
    EXPECT_FLOAT_EQ(panel->bounceSlider->get_value(), 0.25f);
    EXPECT_EQ(TextOf(panel->forceLabel), "Force 7");

    // Once it is gone the next body is found but keeps the sliders' values.
    VE::EngineObject::DestroyImmediate(body->get_gameObject());
    ThrownBody* next = NewBody(5.0f);
    next->throwForce = 2.0f;
    world.Frame();
    EXPECT_EQ(panel->target, next->get_gameObject());
    EXPECT_FLOAT_EQ(panel->forceSlider->get_value(), 7.0f);
    EXPECT_FLOAT_EQ(next->throwForce, 7.0f);
}
} // namespace
