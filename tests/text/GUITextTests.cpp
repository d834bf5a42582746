// GUIText: its defaults, and where its block lands on the screen by anchor,
// pixel correction and scale; on a static font of fixed records (letters
// advance 5, lines 12 high) with a material of its own.
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/GUIText.h"
#include "Runtime/text/TextMeshCache.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

namespace
{
class GUITextTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ReleaseTextMeshCache();
        font = NewObject<Font>();
        font->Reset();
        font->SetFontSize(10);
        font->SetLineSpacing(12.0f);
        font->SetPixelScale(1.0f);
        std::vector<CharacterInfo> records;
        for (unsigned c = 32; c < 127; ++c)
        {
            CharacterInfo r;
            r.index = c;
            r.width = 5.0f;
            r.vert = Rectf(0.0f, 0.0f, 4.0f, -10.0f);
            records.push_back(r);
        }
        font->SetCharacterRects(records);
        material = NewObject<Material>();
        font->SetMaterial(PPtr<Material>(material));
        go = &objects_test::NewGameObject("label");
        text = &objects_test::AddTestComponent<GUIText>(*go);
        text->SetFont(font);
    }
    void TearDown() override
    {
        ReleaseTextMeshCache();
        objects_test::DestroyNow(go);
        DestroySingleObject(material);
        DestroySingleObject(font);
    }
    // The screen's size, or a 320 x 480 camera when there is no screen.
    Rectf Screen() const
    {
        ScreenManager* s = GetScreenManagerPtr();
        return s != nullptr ? Rectf(0, 0, float(s->GetWidth()), float(s->GetHeight())) : Rectf(0, 0, 320, 480);
    }

    Font* font = nullptr;
    Material* material = nullptr;
    Velto::GameObject* go = nullptr;
    GUIText* text = nullptr;
};
} // namespace

TEST_F(GUITextTest, ResetGivesTheStoredDefaults)
{
    EXPECT_EQ(text->GetAnchor(), 0);
    EXPECT_EQ(text->GetAlignment(), 0);
    EXPECT_FLOAT_EQ(text->GetLineSpacing(), 1.0f);
    EXPECT_FLOAT_EQ(text->GetTabSize(), 4.0f);
    EXPECT_TRUE(text->GetPixelCorrect());
    EXPECT_TRUE(text->GetRichText());
    EXPECT_EQ(text->GetColor().GetWord(), 0xFFFFFFFFu);
    EXPECT_EQ(text->GetFontSize(), 0);
    EXPECT_EQ(text->GetClassID(), kClassGUIText);
    EXPECT_TRUE(text->Is<GUIElement>());
}

TEST_F(GUITextTest, EmptyTextMeasuresNothing)
{
    const Rectf r = text->GetScreenRect(Screen());
    EXPECT_EQ(r, Rectf(0, 0, 0, 0));
    EXPECT_EQ(GetTextMeshCacheSize(), 0u);
}

TEST_F(GUITextTest, TheAnchorPutsTheBlockAgainstThePosition)
{
    const Rectf screen = Screen();
    text->SetText("abcd");
    // Anchor 8 at (1, 0): the lower right corner at the screen's (W, 0).
    text->SetAnchor(8);
    objects_test::TransformOf(*go).SetPosition(Vector3f(1.0f, 0.0f, 0.0f));
    Rectf r = text->GetScreenRect(screen);
    EXPECT_FLOAT_EQ(r.x + r.width, screen.width);
    EXPECT_FLOAT_EQ(r.y, 0.0f);
    EXPECT_FLOAT_EQ(r.width, 20.0f);
    EXPECT_FLOAT_EQ(r.height, 12.0f);

    // Anchor 0 at (0.5, 0.5) with a pixel offset: the upper left corner there.
    text->SetAnchor(0);
    text->SetPixelOffset(Vector2f(3.0f, -2.0f));
    objects_test::TransformOf(*go).SetPosition(Vector3f(0.5f, 0.5f, 0.0f));
    r = text->GetScreenRect(screen);
    EXPECT_FLOAT_EQ(r.x, std::floor(screen.width * 0.5f + 3.0f + 0.5f));
    EXPECT_FLOAT_EQ(r.y + r.height, std::floor(screen.height * 0.5f - 2.0f + 0.5f));

    // The alignment moves lines inside the block, not the block.
    text->SetAlignment(1);
    EXPECT_FLOAT_EQ(text->GetScreenRect(screen).x, r.x);

    // Without pixel correction the block scales with the transform.
    text->SetPixelCorrect(false);
    const float unscaled = text->GetScreenRect(screen).width;
    objects_test::TransformOf(*go).SetLocalScale(Vector3f(2.0f, 2.0f, 1.0f));
    EXPECT_FLOAT_EQ(text->GetScreenRect(screen).width, 2.0f * unscaled);
    EXPECT_FLOAT_EQ(unscaled, 20.0f * 0.05f * screen.width);
}

TEST_F(GUITextTest, AFontWithoutItsOwnMaterialTakesTheDefaultFontsOrNothing)
{
    font->SetMaterial(PPtr<Material>());
    Font* f = nullptr;
    Material* m = nullptr;
    velto::test::ScopedLogCapture log;
    text->GetFontAndMaterial(f, m);
    if (GetBuiltinResource(kClassFont, "Arial.ttf") == nullptr)
    {
        EXPECT_EQ(f, nullptr);
        EXPECT_EQ(m, nullptr);
        EXPECT_EQ(log.Count("Couldn't load default font!"), 1u);
    }
    else
        EXPECT_EQ(f, font) << "its own glyphs, the default font's material";
}
