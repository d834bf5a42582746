// Sprites, sprite renderers, resources by path and text assets through the
// managed API: creation defaults and refusals, renderer state, the path search
// with its folder rule, and the argument errors scripts see.
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/meshes/SpriteRenderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/player/ResourceManager.h"
#include "Runtime/textures/Sprite.h"
#include "Runtime/textures/Texture2D.h"
#include "managed/engine-api/Resources.h"
#include "managed/engine-api/Sprites.h"
#include "tests/bindings/rendering/RenderingApiTestSupport.h"

#include <cmath>
#include <functional>

namespace
{
namespace VE = VeltoEngine;
using bindingtest::ExceptionMessage;

// Every test gets one 64x32 texture with its wrapper, from which Create cuts sprites.
// ResourceBindings builds on this fixture and registers the same texture as a resource.
class SpriteBindings : public renderingtest::RenderingApiTest
{
protected:
    void SetUp() override
    {
        RenderingApiTest::SetUp();
        // The unequal sides make a mix-up of width and height visible in rectangles, uvs and
        // messages.
        native = CreateTexture2DForScript(64, 32, 4, false, false, 0);
        texture = Wrap<VE::Texture2D>(native);
    }
    void TearDown() override
    {
        // Renderers go with their game objects first, then the sprites, and last the texture the
        // sprites were cut from.
        for (Velto::GameObject* go : objects)
            DestroyObjectImmediate(go, true);
        objects.clear();
        made.DestroyAll();
        DestroySingleObject(native);
        RenderingApiTest::TearDown();
    }
    // Calls the full internal form with fixed pivot, scale and mesh type, so tests vary just the
    // rectangle and border. A refused rectangle leaves this function as an exception, before
    // anything is recorded; the null check covers calls that return without a sprite.
    VE::Sprite* Create(VE::Rect rect, VE::Vector4 border = {0, 0, 0, 0})
    {
        VE::Vector2 pivot{0.5f, 0.5f};
        VE::Sprite* sprite =
            VE::Sprite::INTERNAL_CALL_Create(texture, rect, pivot, 100.0f, 0, VE::SpriteMeshType::FullRect, border);
        if (sprite != nullptr)
            made.push_back(NativeOf<Sprite>(sprite));
        return sprite;
    }
    Texture2D* native = nullptr;
    VE::Texture2D* texture = nullptr;
    std::vector<Velto::GameObject*> objects;
    renderingtest::MadeObjects made;
};

TEST_F(SpriteBindings, CreationDefaultsAndWhatTheSpriteReports)
{
    // The short form leaves out scale, border and mesh type, so the checks below show its
    // defaults: 100 pixels per unit, no border and a tight mesh.
    VE::Sprite* sprite = VE::Sprite::Create(texture, VE::Rect{0, 0, 64, 32}, VE::Vector2{0.5f, 0.5f});
    ASSERT_NE(sprite, nullptr);
    made.push_back(NativeOf<Sprite>(sprite));
    EXPECT_EQ(sprite->get_pixelsPerUnit(), 100.0f);
    const VE::Vector4 border = sprite->get_border();
    EXPECT_EQ(border.x + border.y + border.z + border.w, 0.0f);
    EXPECT_EQ(sprite->get_rect().width, 64.0f);
    EXPECT_EQ(sprite->get_texture(), texture);
    EXPECT_EQ(sprite->get_textureRect().height, 32.0f);
    EXPECT_EQ(NativeOf<Sprite>(sprite)->GetRenderData().IsTightMesh(), true) << "mesh type 1";

    VE::Sprite* bordered = Create(VE::Rect{0, 0, 16, 16}, VE::Vector4{1, 2, 3, 4});
    // The smallest size is what the borders take up: 1 + 3 = 4 across and 2 + 4 = 6 in height.
    const VE::Vector2 minSize = VE::Sprites::DataUtility::GetMinSize(bordered);
    EXPECT_EQ(minSize.x, 4.0f);
    EXPECT_EQ(minSize.y, 6.0f);
    // z is the right edge as a fraction of the texture width: 16 / 64 = 0.25.
    EXPECT_EQ(VE::Sprites::DataUtility::GetOuterUV(bordered).z, 0.25f);

    // Packed without rectangle packing: no texture rectangle to give.
    NativeOf<Sprite>(bordered)->GetRenderData().settingsRaw |= 1u;
    // The unpacked sprite above answered the same getter; here the changed packing settings turn
    // it into an exception.
    EXPECT_EQ(ExceptionMessage([&] { bordered->get_textureRect(); }),
              "VeltoException: Sprite is not rectangle-packed. TextureRect is invalid.");
}

TEST_F(SpriteBindings, RectanglesOutsideTheTextureAreRefusedWithoutASprite)
{
    // Comparisons with NaN are false, so a bounds test that only asks whether an edge lies outside
    // would let it through. The last row requires that it is refused.
    const float nan = std::nanf("");
    const struct
    {
        const char* what;
        // Position plus size has to stay within 64x32: 1 + 64 = 65 is one too many across, and 1 +
        // 32 = 33 upwards. The negative sizes need a check of their own, since 10 - 8 = 2 puts
        // both edges inside the texture.
        VE::Rect rect;
        const char* message;
    } rows[] = {
        {"one pixel past the right edge",
         {1, 0, 64, 32},
         "Could not create sprite (1.000000, 0.000000, 64.000000, 32.000000) from a 64x32 texture."},
        {"one pixel past the top edge",
         {0, 1, 8, 32},
         "Could not create sprite (0.000000, 1.000000, 8.000000, 32.000000) from a 64x32 texture."},
        {"a negative x",
         {-1, 0, 8, 8},
         "Could not create sprite (-1.000000, 0.000000, 8.000000, 8.000000) from a 64x32 texture."},
        {"a negative y",
         {0, -4, 8, 8},
         "Could not create sprite (0.000000, -4.000000, 8.000000, 8.000000) from a 64x32 texture."},
        {"a negative width",
         {10, 0, -8, 8},
         "Could not create sprite (10.000000, 0.000000, -8.000000, 8.000000) from a 64x32 texture."},
        {"a negative height",
         {0, 10, 8, -8},
         "Could not create sprite (0.000000, 10.000000, 8.000000, -8.000000) from a 64x32 texture."},
        {"not a number",
         {nan, 0, 8, 8},
         "Could not create sprite (nan, 0.000000, 8.000000, 8.000000) from a 64x32 texture."},
    };
    const size_t before = Object::GetLiveObjectCount();
    for (const auto& row : rows)
    {
        EXPECT_EQ(ExceptionMessage([&] { Create(row.rect); }), std::string("ArgumentException: ") + row.message)
            << row.what;
        // Counted after every row, so a native sprite left behind by a refused creation is blamed
        // on the right rectangle.
        EXPECT_EQ(Object::GetLiveObjectCount(), before) << row.what;
    }
    // 32 + 32 = 64 and 16 + 16 = 32: the far edges themselves still belong to the valid range.
    EXPECT_NE(Create(VE::Rect{32, 16, 32, 16}), nullptr) << "ending exactly at the far edges is fine";

    VE::Rect rect{0, 0, 8, 8};
    VE::Vector2 pivot{0, 0};
    VE::Vector4 border{0, 0, 0, 0};
    // A missing texture gives null without an exception, unlike a bad rectangle. The rectangle
    // here is a good one, so the texture alone decides.
    EXPECT_EQ(VE::Sprite::INTERNAL_CALL_Create(nullptr, rect, pivot, 100, 0, VE::SpriteMeshType::Tight, border),
              nullptr);
    Texture2D* doomed = CreateTexture2DForScript(8, 8, 4, false, false, 0);
    // Wrapped before the texture is destroyed, so the call receives a real wrapper whose native
    // object is gone. It is treated just like null.
    auto* dead = Wrap<VE::Texture2D>(doomed);
    DestroySingleObject(doomed);
    EXPECT_EQ(VE::Sprite::INTERNAL_CALL_Create(dead, rect, pivot, 100, 0, VE::SpriteMeshType::Tight, border), nullptr);
}

TEST_F(SpriteBindings, RenderersHoldASpriteAndATint)
{
    Velto::GameObject& go = CreateGameObject("Sprite", "Transform", nullptr);
    objects.push_back(&go);
    auto* renderer = Wrap<VE::SpriteRenderer>(AddComponent(go, kClassSpriteRenderer, nullptr, nullptr));
    VE::Sprite* sprite = Create(VE::Rect{0, 0, 16, 16});
    renderer->set_sprite(sprite);
    EXPECT_EQ(renderer->get_sprite(), sprite);
    renderer->set_color(VE::Color{0.25f, 0.5f, 1, 0.75f});
    const VE::Color color = renderer->get_color();
    EXPECT_EQ(color.r, 0.25f);
    EXPECT_EQ(color.a, 0.75f);
    renderer->set_sprite(nullptr);
    EXPECT_EQ(renderer->get_sprite(), nullptr);
    // With the sprite cleared, the native side holds ID 0 and no leftover reference.
    EXPECT_EQ(NativeOf<SpriteRenderer>(renderer)->GetSpriteID(), 0);

    // The sprite's ID stays in `made`, which is harmless: the cleanup finds no object for it and
    // moves on.
    DestroySingleObject(NativeOf<Sprite>(sprite));
    EXPECT_EQ(ExceptionMessage([&] { sprite->get_pixelsPerUnit(); }), "NullReferenceException: ");
    EXPECT_EQ(ExceptionMessage([&] { VE::Sprites::DataUtility::GetPadding(sprite); }), "NullReferenceException: ");
}

class ResourceBindings : public SpriteBindings
{
protected:
    void SetUp() override
    {
        SpriteBindings::SetUp();
        // A manager is created only when the slot is empty; one that is already there is used as
        // it is.
        if (GetResourceManagerPtr() == nullptr)
            SetManagerSlot(kResourceManagerSlot, NewObject<ResourceManager>());
        manager = GetResourceManagerPtr();
    }
    TextAsset* AddText(const char* path, const std::string& text)
    {
        TextAsset* asset = NewObject<TextAsset>();
        // The length is passed along with the data, so text after an embedded zero byte still
        // reaches the asset.
        asset->SetScriptText(EngineString(text.data(), text.size()));
        made.push_back(asset);
        manager->AddResource(path, PPtr<Object>(asset));
        return asset;
    }
    // Passes null through as a null managed string, for tests of missing paths. It is static, so
    // lambdas without a capture can use it.
    static ambrel::String* S(const char* text) { return text ? ambrel::NewString(text) : nullptr; }
    ResourceManager* manager = nullptr;
};

TEST_F(ResourceBindings, PathsCompareInLowerCaseAndFoldersHoldWhatIsBelowThem)
{
    manager->AddResource("textures/logo", PPtr<Object>(native));
    TextAsset* a = AddText("ui/a", "first");
    // 6 + 1 + 5 = 12 characters. The length has to be given, because building the string from the
    // literal alone would stop at the zero byte.
    AddText("ui/b/c", std::string("before\0after", 12));
    AddText("uix/d", "elsewhere");

    // Registered in lower case and asked for in mixed case: the lookup must still find it and
    // return the texture's existing wrapper.
    VE::EngineObject* logo = VE::Resources::Load(S("Textures/Logo"));
    EXPECT_EQ(logo, Wrap<VE::EngineObject>(native));
    // The type acts as a filter that accepts base classes: EngineObject matches the texture,
    // TextAsset does not.
    EXPECT_EQ(VE::Resources::Load(S("textures/logo"), VE::TypeOf<VE::EngineObject>()), logo);
    EXPECT_EQ(VE::Resources::Load(S("textures/logo"), VE::TypeOf<VE::TextAsset>()), nullptr) << "not of that type";
    EXPECT_EQ(VE::Resources::Load(S("textures/none")), nullptr);

    // A folder matches whole path parts, at any depth. "uix/d" also begins with "ui", but the next
    // character is not a slash, so it stays out.
    ambrel::ArrayOf<VE::EngineObject*>* ui = VE::Resources::LoadAll(S("ui"), VE::TypeOf<VE::TextAsset>());
    ASSERT_EQ(ui->length, 2u) << "ui/a and ui/b/c, not uix/d";
    EXPECT_EQ((*ui)[0], Wrap<VE::EngineObject>(a));
    // The cast is unchecked and relies on the TextAsset filter above, and on ui/b/c coming second.
    auto* text = static_cast<VE::TextAsset*>((*ui)[1]);
    EXPECT_EQ(ambrel::StringToUTF8(text->get_text()), "before") << "the text ends at the first zero byte";
    EXPECT_EQ(ambrel::StringToUTF8(text->ToString()), "before");
    EXPECT_EQ(VE::Resources::LoadAll(S(""), VE::TypeOf<VE::TextAsset>())->length, 3u);
    // The folder name is lowered as well, and ui/b holds just ui/b/c; ui/a lies beside it, not
    // below.
    EXPECT_EQ(VE::Resources::LoadAll(S("UI/B"), VE::TypeOf<VE::EngineObject>())->length, 1u);
}

TEST_F(ResourceBindings, APrefabPathGivesTheComponentAskedFor)
{
    Velto::GameObject& go = CreateGameObject("Prefab", "Transform", nullptr);
    objects.push_back(&go);
    Velto::Component* renderer = AddComponent(go, kClassSpriteRenderer, nullptr, nullptr);
    manager->AddResource("prefabs/hero", PPtr<Object>(&go));
    // The resource is the game object, but asking for a component type gives the matching
    // component on it. Asking for GameObject gives the object itself.
    EXPECT_EQ(VE::Resources::Load(S("prefabs/hero"), VE::TypeOf<VE::SpriteRenderer>()),
              Wrap<VE::EngineObject>(renderer));
    EXPECT_EQ(VE::Resources::Load(S("prefabs/hero"), VE::TypeOf<VE::GameObject>()), Wrap<VE::EngineObject>(&go));
    // Renderer is a base of the sprite renderer, so a component is found by its base type too, and
    // the folder yields a single result.
    EXPECT_EQ(VE::Resources::LoadAll(S("prefabs"), VE::TypeOf<VE::Renderer>())->length, 1u);
}

TEST_F(ResourceBindings, NullPathsAndTypes)
{
    // The path exists, so the exceptions below come from the null type and not from a failed
    // lookup.
    AddText("notes", "text");
    EXPECT_EQ(ExceptionMessage([] { VE::Resources::Load(S("notes"), nullptr); }), "NullReferenceException: (null)");
    EXPECT_EQ(ExceptionMessage([] { VE::Resources::LoadAll(S("notes"), nullptr); }), "NullReferenceException: (null)");
    // LoadAll refuses a null path with an exception, whereas Load below accepts one and simply
    // finds nothing.
    EXPECT_EQ(ExceptionMessage([] { VE::Resources::LoadAll(nullptr, VE::TypeOf<VE::EngineObject>()); }),
              "ArgumentException: Input path is null.");
    EXPECT_EQ(VE::Resources::Load(nullptr), nullptr) << "a null path searches the empty path";
}
} // namespace
