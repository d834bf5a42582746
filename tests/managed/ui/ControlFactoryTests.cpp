// The standard control factory: each operation's hierarchy with its names,
// rects, graphics (sprite, slicing, colour) and wired references, its roots
// unparented on the default layer, and the made controls working under a
// canvas: the slider's handle follows its value, the dropdown opens its
// template's list and takes a choice, the input field shows its text, the
// scroll view's bar follows its content, the toggle and the button answer
// clicks. The operations are reached through the runtime as well.
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/ui/Dropdown.h"
#include "managed/ui/InputField.h"
#include "managed/ui/Mask.h"
#include "managed/ui/RawImage.h"
#include "managed/ui/Slider.h"
#include "managed/ui/StandardControlFactory.h"
#include "tests/managed/ui/ScrollTestSupport.h"
#include "tests/managed/ui/SelectableTestSupport.h"
#include "tests/managed/ui/TextTestSupport.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
namespace VE = VeltoEngine;
using namespace VeltoEngine::UI;
using uitest::Journal;
using uitest::NameOf;
using VE::RectTransform;
using VE::Vector2;
using Lines = std::vector<std::string>;
using F = StandardControlFactory;
using Maker = VE::GameObject* (*)(StandardControlSprites);

// Turns a null string into the word "null", so a string that is missing and one that is empty stay
// apart in a comparison: the input field's text must give "", not "null".
std::string Str(ambrel::String* s)
{
    return s == nullptr ? std::string("null") : ambrel::StringToUTF8(s);
}

// Gives null for an object without a rect transform. Most callers here use the result at once, so
// they rely on the hierarchy test, which checks that the root and each descendant have one.
RectTransform* RectOf(VE::GameObject* go)
{
    return go->GetComponent<RectTransform>();
}

// The descendant at that path ("" is the object itself).
VE::GameObject* At(VE::GameObject* root, const std::string& path)
{
    if (path.empty())
        return root;
    // The path is looked up from the root's own transform, so it leaves out the root's name: "Fill
    // Area/Fill", not "Slider/Fill Area/Fill". A path that leads nowhere gives null.
    VE::Transform* t = root->get_transform()->Find(ambrel::NewString(path.c_str()));
    return t != nullptr ? t->get_gameObject() : nullptr;
}

// Every descendant's path, depth first, children in order.
void Paths(VE::Transform* t, const std::string& prefix, Lines& out)
{
    // The prefix is empty or ends in a slash. For the slider this adds "Fill Area", then goes down
    // with "Fill Area/" and adds "Fill Area/Fill" before it turns to the next sibling, "Handle
    // Slide Area". A parent thus comes right before its descendants, in the order the expected
    // lists use.
    for (int32_t i = 0; i < t->get_childCount(); ++i)
    {
        VE::Transform* child = t->GetChild(i);
        const std::string path = prefix + NameOf(child->get_gameObject());
        out.push_back(path);
        Paths(child, path + "/", out);
    }
}

// Ties a factory operation to the name its root object must carry. The same name, with "Make" in
// front and its blanks taken out, is also the method's name in the runtime.
struct Operation
{
    const char* name;
    Maker make;
};
// The tests look rows up by name, so their order here doesn't matter. A name must match the root's
// name to the letter, as with the blank in "Scroll View".
const Operation kOperations[] = {
    {"Panel", &F::MakePanel},         {"Button", &F::MakeButton},          {"Text", &F::MakeText},
    {"Image", &F::MakeImage},         {"RawImage", &F::MakeRawImage},      {"Slider", &F::MakeSlider},
    {"Scrollbar", &F::MakeScrollbar}, {"Toggle", &F::MakeToggle},          {"InputField", &F::MakeInputField},
    {"Dropdown", &F::MakeDropdown},   {"Scroll View", &F::MakeScrollView},
};

// Finds the operation by its exact name. An unknown name records a failure that does not stop the
// test by itself, and the caller gets null.
Maker MakerOf(const std::string& name)
{
    for (const Operation& op : kOperations)
        if (name == op.name)
            return op.make;
    ADD_FAILURE() << "no operation " << name;
    return nullptr;
}

// Sets up seven named sprites, a canvas of 600 x 600 and a font for each test. A control comes
// from Make, which leaves it unparented for checks on its structure, or from MakeOnCanvas, which
// places it where it is laid out and can be clicked. Members are built from top to bottom and
// destroyed in reverse, so their order matters: the scene refers to the world, and the font comes
// from the fonts.
class ControlFactoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto* texture = static_cast<VE::Texture2D*>(ambrel::NewObject(VE::ManagedClassOf<VE::Texture2D>()));
        texture->Ctor(8, 8, VE::TextureFormat::RGBA32, false);
        // The slots and the names below run in parallel: the sprite in slot i gets name i. A new
        // sprite needs an entry in both and a higher loop count, or the graphics test can't tell
        // it by name.
        VE::Ref<VE::Sprite>* slots[] = {&sprites.controlSprite, &sprites.backgroundSprite, &sprites.inputFieldSprite,
                                        &sprites.knobSprite,    &sprites.checkmarkSprite,  &sprites.arrowSprite,
                                        &sprites.maskSprite};
        const char* names[] = {"control", "background", "input field", "knob", "checkmark", "arrow", "mask"};
        for (int i = 0; i < 7; ++i)
        {
            *slots[i] = VE::Sprite::Create(texture, VE::Rect{0, 0, 8, 8}, Vector2{0.5f, 0.5f});
            // A failure here ends the set-up, and GoogleTest then skips the test's body, so no
            // test runs with half of its sprites.
            ASSERT_NE(*slots[i], nullptr);
            (*slots[i])->set_name(ambrel::NewString(names[i]));
        }
        Journal().clear();
    }
    void TearDown() override
    {
        for (VE::GameObject* root : {scene.canvas})
        {
            // Passing true takes in inactive objects too, so texts under the dropdown's hidden
            // template are found as well. Controls from Make are not under the canvas and are not
            // reached here. The generators go while the objects still exist, since TearDown runs
            // before the fixture's members are destroyed.
            ambrel::ArrayOf<Text*>* texts = root->GetComponentsInChildren<Text>(true);
            for (uintptr_t i = 0; i < texts->length; ++i)
                texttest::DisposeGenerators((*texts)[i]);
        }
    }

    // Made, kept by the world and left unparented.
    VE::GameObject* Make(Maker make)
    {
        // The null check is not fatal, so a null result still reaches the caller, whose own
        // assertion can stop the test. It is kept from the world, which gets real objects only.
        VE::GameObject* root = make(sprites);
        EXPECT_NE(root, nullptr);
        if (root != nullptr)
            world.Own(root);
        return root;
    }
    // Made under the canvas, its texts in the test font.
    VE::GameObject* MakeOnCanvas(Maker make, Vector2 at = {0, 0})
    {
        VE::GameObject* root = make(sprites);
        // With false the control keeps its local rect as the factory set it, rather than having it
        // recomputed to hold its place in the world. The position set next is measured from the
        // anchors: for a control anchored at the middle of the canvas, (0, 100) lands at (300,
        // 400).
        RectOf(root)->SetParent(scene.canvas->get_transform(), false);
        RectOf(root)->set_anchoredPosition(at);
        // Inactive objects are included, so the label in the dropdown's hidden template has its
        // font before the list is opened from that template.
        ambrel::ArrayOf<Text*>* texts = root->GetComponentsInChildren<Text>(true);
        for (uintptr_t i = 0; i < texts->length; ++i)
            (*texts)[i]->set_font(font);
        return root;
    }
    // A full click at a screen point. The move, the press and the release are each followed by a
    // frame of their own, so that they are handled one after the other and not merged into one
    // update.
    void Click(Vector2 at)
    {
        scene.MouseTo(at);
        scene.Frame();
        scene.Press();
        scene.Frame();
        scene.Release();
        scene.Frame();
    }

    // The test shaders have no stencil: masks say so.
    uitest::LogRecorder quiet;
    texttest::TestFonts fonts; // outlives the world: texts leave their fonts first
    uitest::UIWorld world;
    scrolltest::PointerScene scene{world, Vector2{600, 600}};
    StandardControlSprites sprites{};
    VE::Font* font = fonts.Bitmap(16);
};

// Compares the list of paths as a whole, so a child that is missing, extra, renamed or in another
// place among its siblings fails the case.
TEST_F(ControlFactoryTest, EachOperationMakesItsHierarchyUnderAnUnparentedRootOfItsSize)
{
    struct Case
    {
        const char* op;
        Vector2 size;
        Lines children;
    } cases[] = {
        {"Panel", {0, 0}, {}}, // stretched over its parent
        {"Button", {160, 30}, {"Text"}},
        {"Text", {160, 30}, {}},
        {"Image", {100, 100}, {}},
        {"RawImage", {100, 100}, {}},
        {"Slider",
         {160, 20},
         {"Background", "Fill Area", "Fill Area/Fill", "Handle Slide Area", "Handle Slide Area/Handle"}},
        {"Scrollbar", {160, 20}, {"Sliding Area", "Sliding Area/Handle"}},
        {"Toggle", {160, 20}, {"Background", "Background/Checkmark", "Label"}},
        {"InputField", {160, 30}, {"Placeholder", "Text"}},
        {"Dropdown",
         {160, 30},
         {"Label", "Arrow", "Template", "Template/Viewport", "Template/Viewport/Content",
          "Template/Viewport/Content/Item", "Template/Viewport/Content/Item/Item Background",
          "Template/Viewport/Content/Item/Item Checkmark", "Template/Viewport/Content/Item/Item Label",
          "Template/Scrollbar", "Template/Scrollbar/Sliding Area", "Template/Scrollbar/Sliding Area/Handle"}},
        {"Scroll View",
         {200, 200},
         {"Viewport", "Viewport/Content", "Scrollbar Horizontal", "Scrollbar Horizontal/Sliding Area",
          "Scrollbar Horizontal/Sliding Area/Handle", "Scrollbar Vertical", "Scrollbar Vertical/Sliding Area",
          "Scrollbar Vertical/Sliding Area/Handle"}},
    };
    // An operation added to the table above without a case here fails at once. Only the counts are
    // compared; the names are matched when MakerOf looks them up.
    ASSERT_EQ(std::size(cases), std::size(kOperations));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.op);
        VE::GameObject* root = Make(MakerOf(c.op));
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(NameOf(root), c.op);
        EXPECT_EQ(root->get_transform()->get_parent(), nullptr);
        EXPECT_TRUE(root->get_activeSelf());
        ASSERT_NE(RectOf(root), nullptr);
        // The size delta is the size itself where both anchors are at one point. The panel's
        // anchors are apart, so its zero delta means exactly as large as its parent.
        EXPECT_EQ(RectOf(root)->get_sizeDelta(), c.size);
        Lines paths;
        Paths(root->get_transform(), "", paths);
        EXPECT_EQ(paths, c.children);
        // Every object has a rect transform and the layer of a new game object.
        for (const std::string& path : paths)
        {
            VE::GameObject* go = At(root, path);
            ASSERT_NE(go, nullptr) << path;
            EXPECT_NE(RectOf(go), nullptr) << path;
            EXPECT_EQ(go->get_layer(), 0) << path;
        }
        EXPECT_EQ(root->get_layer(), 0);
    }
}

// Each row gives the anchors and the pivot, then one of two equal ways to state the rest,
// whichever reads better for that part.
TEST_F(ControlFactoryTest, TheRectsAreTheLookOfAFreshControl)
{
    struct Case
    {
        const char* op;
        const char* path;
        Vector2 anchorMin, anchorMax, pivot;
        // Position and size, or, when byOffsets, the offsets from the anchors.
        Vector2 a, b;
        // Offsets run from the lower anchor to the lower left corner and from the upper anchor to
        // the upper right one. The toggle's label has (23, 1) and (-5, -2) in a root of 160 x 20,
        // so it is 160 - 23 - 5 = 132 wide and 20 - 1 - 2 = 17 high. The same rect stated the
        // other way would be position (9, -0.5) and size delta (-28, -3).
        bool byOffsets = false;
    };
    const Vector2 mid{0.5f, 0.5f}, zero{0, 0}, one{1, 1};
    // Sizes of stretched parts add to the space between their anchors. The slider's handle area is
    // 160 - 20 = 140 wide, from 10 to 150, so a handle of 20 centred on its ends reaches exactly 0
    // and 160. The scrollbar's handle spans 0.2 of an area 140 wide and 0 high, and its (20, 20)
    // makes it 0.2 * 140 + 20 = 48 wide and 20 high.
    const Case cases[] = {
        {"Panel", "", zero, one, mid, zero, zero},
        {"Button", "", mid, mid, mid, zero, {160, 30}},
        {"Button", "Text", zero, one, mid, zero, zero},
        {"Text", "", mid, mid, mid, zero, {160, 30}},
        {"Image", "", mid, mid, mid, zero, {100, 100}},
        {"RawImage", "", mid, mid, mid, zero, {100, 100}},
        {"Slider", "Background", {0, 0.25f}, {1, 0.75f}, mid, zero, zero},
        {"Slider", "Fill Area", {0, 0.25f}, {1, 0.75f}, mid, {-5, 0}, {-20, 0}},
        // The value (0) places the fill's and the handle's anchors.
        {"Slider", "Fill Area/Fill", zero, {0, 1}, mid, zero, {10, 0}},
        {"Slider", "Handle Slide Area", zero, one, mid, zero, {-20, 0}},
        {"Slider", "Handle Slide Area/Handle", zero, {0, 1}, mid, zero, {20, 0}},
        {"Scrollbar", "Sliding Area", zero, one, mid, zero, {-20, -20}},
        {"Scrollbar", "Sliding Area/Handle", zero, {0.2f, 1}, mid, zero, {20, 20}},
        {"Toggle", "Background", {0, 1}, {0, 1}, mid, {10, -10}, {20, 20}},
        {"Toggle", "Background/Checkmark", mid, mid, mid, zero, {20, 20}},
        {"Toggle", "Label", zero, one, mid, {23, 1}, {-5, -2}, true},
        {"InputField", "Text", zero, one, mid, {10, 6}, {-10, -7}, true},
        {"InputField", "Placeholder", zero, one, mid, {10, 6}, {-10, -7}, true},
        {"Dropdown", "Label", zero, one, mid, {10, 6}, {-25, -7}, true},
        {"Dropdown", "Arrow", {1, 0.5f}, {1, 0.5f}, mid, {-15, 0}, {20, 20}},
        {"Dropdown", "Template", zero, {1, 0}, {0.5f, 1}, {0, 2}, {0, 150}},
        {"Dropdown", "Template/Viewport", zero, one, {0, 1}, zero, {-18, 0}},
        {"Dropdown", "Template/Viewport/Content", {0, 1}, one, {0.5f, 1}, zero, {0, 28}},
        {"Dropdown", "Template/Viewport/Content/Item", {0, 0.5f}, {1, 0.5f}, mid, zero, {0, 20}},
        {"Dropdown", "Template/Viewport/Content/Item/Item Background", zero, one, mid, zero, zero},
        {"Dropdown", "Template/Viewport/Content/Item/Item Checkmark", {0, 0.5f}, {0, 0.5f}, mid, {10, 0}, {20, 20}},
        {"Dropdown", "Template/Viewport/Content/Item/Item Label", zero, one, mid, {20, 1}, {-10, -2}, true},
        // Turned to run bottom to top: as wide as it was high.
        {"Dropdown", "Template/Scrollbar", {1, 0}, one, one, zero, {20, 0}},
        {"Scroll View", "", mid, mid, mid, zero, {200, 200}},
        {"Scroll View", "Viewport", zero, one, {0, 1}, zero, zero},
        {"Scroll View", "Viewport/Content", {0, 1}, one, {0, 1}, zero, {0, 300}},
        {"Scroll View", "Scrollbar Horizontal", zero, {1, 0}, zero, zero, {0, 20}},
        {"Scroll View", "Scrollbar Vertical", {1, 0}, one, one, zero, {20, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.op) + " " + c.path);
        // Every row makes a control of its own, so no row sees what another did to an object. The
        // empty path checks the root itself.
        VE::GameObject* go = At(Make(MakerOf(c.op)), c.path);
        ASSERT_NE(go, nullptr);
        RectTransform* rect = RectOf(go);
        EXPECT_EQ(rect->get_anchorMin(), c.anchorMin);
        EXPECT_EQ(rect->get_anchorMax(), c.anchorMax);
        EXPECT_EQ(rect->get_pivot(), c.pivot);
        if (c.byOffsets)
        {
            EXPECT_EQ(rect->get_offsetMin(), c.a);
            EXPECT_EQ(rect->get_offsetMax(), c.b);
        }
        else
        {
            EXPECT_EQ(rect->get_anchoredPosition(), c.a);
            EXPECT_EQ(rect->get_sizeDelta(), c.b);
        }
    }
}

// Finds each part's graphic through the base type first and then asks for the exact kind, so a
// text where an image belongs fails, and the other way round.
TEST_F(ControlFactoryTest, TheGraphicsHaveTheirSpritesSlicingAndColours)
{
    const VE::Color white{1, 1, 1, 1};
    const VE::Color panel{1, 1, 1, 0.392f};
    // The divisors are floats on purpose: 50 / 255 in whole numbers would be 0, and the expected
    // colour would be black.
    const VE::Color text{50 / 255.0f, 50 / 255.0f, 50 / 255.0f, 1};
    const VE::Color item{245 / 255.0f, 245 / 255.0f, 245 / 255.0f, 1};
    struct Case
    {
        const char* op;
        const char* path;
        const char* sprite; // the sprite's name, "null", or the text of a text graphic
        // Read for images only; rows for texts leave the loop's body before it is compared.
        bool sliced;
        VE::Color color;
        bool isText = false;
    };
    // The raw image has no row, because it is not an Image and would fail the cast below. It is
    // checked by itself after the loop.
    const Case cases[] = {
        {"Panel", "", "background", true, panel},
        {"Button", "", "control", true, white},
        {"Button", "Text", "Button", false, text, true},
        {"Text", "", "New Text", false, text, true},
        {"Image", "", "null", false, white},
        {"Slider", "Background", "background", true, white},
        {"Slider", "Fill Area/Fill", "control", true, white},
        {"Slider", "Handle Slide Area/Handle", "knob", false, white},
        {"Scrollbar", "", "background", true, white},
        {"Scrollbar", "Sliding Area/Handle", "control", true, white},
        {"Toggle", "Background", "control", true, white},
        {"Toggle", "Background/Checkmark", "checkmark", false, white},
        {"Toggle", "Label", "Toggle", false, text, true},
        {"InputField", "", "input field", true, white},
        {"InputField", "Text", "", false, text, true},
        {"InputField", "Placeholder", "Enter text...", false, {text.r, text.g, text.b, 0.5f}, true},
        {"Dropdown", "", "control", true, white},
        {"Dropdown", "Label", "Option A", false, text, true},
        {"Dropdown", "Arrow", "arrow", false, white},
        {"Dropdown", "Template", "control", true, white},
        {"Dropdown", "Template/Viewport", "mask", true, white},
        {"Dropdown", "Template/Viewport/Content/Item/Item Background", "null", false, item},
        {"Dropdown", "Template/Viewport/Content/Item/Item Checkmark", "checkmark", false, white},
        {"Dropdown", "Template/Viewport/Content/Item/Item Label", "Option A", false, text, true},
        {"Dropdown", "Template/Scrollbar", "background", true, white},
        {"Dropdown", "Template/Scrollbar/Sliding Area/Handle", "control", true, white},
        {"Scroll View", "", "background", true, panel},
        {"Scroll View", "Viewport", "mask", true, white},
        {"Scroll View", "Scrollbar Vertical/Sliding Area/Handle", "control", true, white},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.op) + " " + c.path);
        VE::GameObject* go = At(Make(MakerOf(c.op)), c.path);
        ASSERT_NE(go, nullptr);
        // Asking for the base type finds a Text as well as an Image. The casts below give null
        // when the graphic is of the other kind.
        auto* graphic = go->GetComponent<Graphic>();
        ASSERT_NE(graphic, nullptr);
        EXPECT_NE(go->GetComponent<VE::CanvasRenderer>(), nullptr) << "a graphic draws through its renderer";
        EXPECT_EQ(graphic->get_color(), c.color);
        if (c.isText)
        {
            auto* t = VE::As<Text>(graphic);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(Str(t->get_text()), c.sprite);
            EXPECT_EQ(t->get_font(), nullptr) << "the caller gives the font";
            continue;
        }
        auto* image = VE::As<Image>(graphic);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(NameOf(image->get_sprite()), c.sprite);
        EXPECT_EQ(image->get_type(), c.sliced ? ImageType::Sliced : ImageType::Simple);
    }
    // The raw image draws no sprite.
    VE::GameObject* raw = Make(&F::MakeRawImage);
    ASSERT_NE(raw->GetComponent<RawImage>(), nullptr);
    EXPECT_EQ(raw->GetComponent<RawImage>()->get_color(), white);
    EXPECT_EQ(raw->GetComponent<RawImage>()->get_texture(), nullptr);

    // Text settings beside the colour.
    EXPECT_EQ(At(Make(&F::MakeButton), "Text")->GetComponent<Text>()->get_alignment(), VE::TextAnchor::MiddleCenter);
    VE::GameObject* field = Make(&F::MakeInputField);
    // With rich text off, markup in the field's value shows as the characters that were entered.
    EXPECT_FALSE(At(field, "Text")->GetComponent<Text>()->get_richText());
    EXPECT_EQ(At(field, "Placeholder")->GetComponent<Text>()->get_fontStyle(), VE::FontStyle::Italic);
    VE::GameObject* dropdown = Make(&F::MakeDropdown);
    EXPECT_EQ(At(dropdown, "Label")->GetComponent<Text>()->get_alignment(), VE::TextAnchor::MiddleLeft);
    EXPECT_EQ(At(dropdown, "Template/Viewport/Content/Item/Item Label")->GetComponent<Text>()->get_alignment(),
              VE::TextAnchor::MiddleLeft);
    // The viewports clip without drawing their shape.
    for (VE::GameObject* viewport : {At(dropdown, "Template/Viewport"), At(Make(&F::MakeScrollView), "Viewport")})
    {
        // The mask still needs its image, which the rows above check for the "mask" sprite. Here
        // it is only made sure that this shape is not drawn itself.
        auto* mask = viewport->GetComponent<Mask>();
        ASSERT_NE(mask, nullptr);
        EXPECT_FALSE(mask->get_showGraphic());
    }
}

// The references are compared by identity with the components found by path, so a reference to an
// equal part in the wrong place fails too.
TEST_F(ControlFactoryTest, TheControlsAreWiredToTheirParts)
{
    // Both helpers use the object that At finds without a check, so the path given must exist. An
    // empty path means the control's root.
    auto image = [](VE::GameObject* root, const char* path) { return At(root, path)->GetComponent<Image>(); };
    auto rect = [](VE::GameObject* root, const char* path) { return RectOf(At(root, path)); };

    VE::GameObject* button = Make(&F::MakeButton);
    ASSERT_NE(button->GetComponent<Button>(), nullptr);
    EXPECT_EQ(button->GetComponent<Button>()->get_tintTarget(), image(button, ""));

    VE::GameObject* sliderRoot = Make(&F::MakeSlider);
    auto* slider = sliderRoot->GetComponent<Slider>();
    ASSERT_NE(slider, nullptr);
    // Despite their names, these two give the rects that move, "Fill" and "Handle", not the
    // parents called "Fill Area" and "Handle Slide Area". Those parents stay fixed and set the
    // range of the movement.
    EXPECT_EQ(slider->get_fillArea(), rect(sliderRoot, "Fill Area/Fill"));
    EXPECT_EQ(slider->get_knobArea(), rect(sliderRoot, "Handle Slide Area/Handle"));
    EXPECT_EQ(slider->get_tintTarget(), image(sliderRoot, "Handle Slide Area/Handle"));
    EXPECT_EQ(slider->get_direction(), SliderDirection::LeftToRight);

    VE::GameObject* barRoot = Make(&F::MakeScrollbar);
    auto* bar = barRoot->GetComponent<Scrollbar>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->get_knobArea(), rect(barRoot, "Sliding Area/Handle"));
    EXPECT_EQ(bar->get_tintTarget(), image(barRoot, "Sliding Area/Handle"));
    EXPECT_EQ(bar->get_direction(), ScrollbarDirection::LeftToRight);

    VE::GameObject* toggleRoot = Make(&F::MakeToggle);
    auto* toggle = toggleRoot->GetComponent<Toggle>();
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->get_isOn());
    EXPECT_EQ(toggle->checkGraphic, image(toggleRoot, "Background/Checkmark"));
    EXPECT_EQ(toggle->get_tintTarget(), image(toggleRoot, "Background"));

    VE::GameObject* fieldRoot = Make(&F::MakeInputField);
    auto* field = fieldRoot->GetComponent<InputField>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->get_textGraphic(), At(fieldRoot, "Text")->GetComponent<Text>());
    // The placeholder is held as a Graphic, so it is looked up by that base type, although the
    // object carries a Text.
    EXPECT_EQ(field->get_placeholder(), At(fieldRoot, "Placeholder")->GetComponent<Graphic>());
    EXPECT_EQ(field->get_tintTarget(), image(fieldRoot, ""));

    VE::GameObject* dropdownRoot = Make(&F::MakeDropdown);
    auto* dropdown = dropdownRoot->GetComponent<Dropdown>();
    ASSERT_NE(dropdown, nullptr);
    EXPECT_EQ(dropdown->get_tintTarget(), image(dropdownRoot, ""));
    EXPECT_EQ(dropdown->get_listTemplate(), rect(dropdownRoot, "Template"));
    EXPECT_EQ(dropdown->get_captionLabel(), At(dropdownRoot, "Label")->GetComponent<Text>());
    const char* item = "Template/Viewport/Content/Item";
    EXPECT_EQ(dropdown->get_entryLabel(),
              At(dropdownRoot, "Template/Viewport/Content/Item/Item Label")->GetComponent<Text>());
    Lines options;
    // The list hands out plain objects, so each is cast to an option before its text is read. The
    // order counts as well: index 0 is the choice the caption starts with.
    for (int32_t i = 0; i < dropdown->get_options()->size; ++i)
        options.push_back(Str(static_cast<DropdownOption*>(ambrel::ListGet(dropdown->get_options(), i))->get_text()));
    EXPECT_EQ(options, (Lines{"Option A", "Option B", "Option C"}));
    EXPECT_EQ(dropdown->get_selectedIndex(), 0);
    EXPECT_FALSE(At(dropdownRoot, "Template")->get_activeSelf()) << "the template waits for the list to open";
    // The entry sits under the inactive template. The lookup by path and the lookup of a component
    // still reach it, so the template can be checked without opening the list.
    auto* entry = At(dropdownRoot, item)->GetComponent<Toggle>();
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->get_isOn());
    EXPECT_EQ(entry->get_tintTarget(), image(dropdownRoot, "Template/Viewport/Content/Item/Item Background"));
    EXPECT_EQ(entry->checkGraphic, image(dropdownRoot, "Template/Viewport/Content/Item/Item Checkmark"));
    auto* list = At(dropdownRoot, "Template")->GetComponent<ScrollRect>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->get_content(), rect(dropdownRoot, "Template/Viewport/Content"));
    EXPECT_EQ(list->get_viewArea(), rect(dropdownRoot, "Template/Viewport"));
    EXPECT_FALSE(list->get_horizontal());
    EXPECT_TRUE(list->get_vertical());
    EXPECT_EQ(list->get_boundsMode(), ScrollBoundsMode::HardLimit);
    // The list scrolls up and down only, so the bar for the other axis must stay null and not
    // refer to some leftover part.
    EXPECT_EQ(list->get_horizontalBar(), nullptr);
    EXPECT_EQ(list->get_verticalBar(), At(dropdownRoot, "Template/Scrollbar")->GetComponent<Scrollbar>());
    EXPECT_EQ(list->get_verticalBarMode(), ScrollbarVisibility::HideWhenFitsAndGrowView);
    EXPECT_EQ(list->get_verticalBarGap(), -3.0f);
    // Running from bottom to top makes a value of 1 the top of the content, which is where a fresh
    // scroll view is expected to stand further down.
    EXPECT_EQ(list->get_verticalBar()->get_direction(), ScrollbarDirection::BottomToTop);

    VE::GameObject* viewRoot = Make(&F::MakeScrollView);
    auto* view = viewRoot->GetComponent<ScrollRect>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->get_content(), rect(viewRoot, "Viewport/Content"));
    EXPECT_EQ(view->get_viewArea(), rect(viewRoot, "Viewport"));
    EXPECT_TRUE(view->get_horizontal());
    EXPECT_TRUE(view->get_vertical());
    EXPECT_EQ(view->get_horizontalBar(), At(viewRoot, "Scrollbar Horizontal")->GetComponent<Scrollbar>());
    EXPECT_EQ(view->get_verticalBar(), At(viewRoot, "Scrollbar Vertical")->GetComponent<Scrollbar>());
    EXPECT_EQ(view->get_horizontalBar()->get_direction(), ScrollbarDirection::LeftToRight);
    EXPECT_EQ(view->get_verticalBar()->get_direction(), ScrollbarDirection::BottomToTop);
    EXPECT_EQ(view->get_horizontalBarMode(), ScrollbarVisibility::HideWhenFitsAndGrowView);
    EXPECT_EQ(view->get_verticalBarMode(), ScrollbarVisibility::HideWhenFitsAndGrowView);
    EXPECT_EQ(view->get_horizontalBarGap(), -3.0f);
    EXPECT_EQ(view->get_verticalBarGap(), -3.0f);
}

// First follows the anchors, which change as soon as the value is set, then the position that
// results once frames have run. The values go down as well as up and end at the upper limit.
TEST_F(ControlFactoryTest, TheMadeSliderMovesItsHandleAndFillWithItsValue)
{
    VE::GameObject* root = MakeOnCanvas(&F::MakeSlider);
    auto* slider = root->GetComponent<Slider>();
    RectTransform* handle = RectOf(At(root, "Handle Slide Area/Handle"));
    RectTransform* fill = RectOf(At(root, "Fill Area/Fill"));
    for (float value : {0.75f, 0.2f, 1.0f})
    {
        SCOPED_TRACE(value);
        slider->set_value(value);
        // The handle's two anchors share the same x, so its width comes from its size delta alone
        // and stays the same as it moves. The fill moves just its upper anchor and therefore grows
        // with the value.
        EXPECT_EQ(handle->get_anchorMin(), (Vector2{value, 0}));
        EXPECT_EQ(handle->get_anchorMax(), (Vector2{value, 1}));
        EXPECT_EQ(fill->get_anchorMax(), (Vector2{value, 1}));
    }
    // Laid out: the handle's centre runs along the 140 units of its area.
    scene.Frame();
    slider->set_value(0.5f);
    scene.Frame();
    // The position is relative to the middle of the handle's area, which gives (value - 0.5) *
    // 140: 0 at a value of 0.5 and 70 at a value of 1.
    VE::Vector3 centre = handle->get_localPosition();
    EXPECT_NEAR(centre.x, 0.0f, 1e-4f);
    slider->set_value(1.0f);
    scene.Frame();
    EXPECT_NEAR(handle->get_localPosition().x, 70.0f, 1e-4f);
}

// Goes through a whole round by pointer: open the list, read its entries, choose one, and wait for
// the list to go.
TEST_F(ControlFactoryTest, TheMadeDropdownOpensItsTemplatesListAndTakesAChoice)
{
    // The caption at (300, 400) of the 600 x 600 screen.
    VE::GameObject* root = MakeOnCanvas(&F::MakeDropdown, Vector2{0, 100});
    auto* dropdown = root->GetComponent<Dropdown>();
    EXPECT_EQ(Str(dropdown->get_captionLabel()->get_text()), "Option A");
    scene.Frame();
    Click(Vector2{300, 400});
    // The list is tested with op_Implicit rather than against nullptr, because what counts here
    // and at the end is whether the object is alive. It is fatal, as the rest reads from the list.
    ASSERT_TRUE(VE::EngineObject::op_Implicit(dropdown->m_OpenList));
    EXPECT_FALSE(At(root, "Template")->get_activeSelf()) << "the template itself stays hidden";
    // This has to stop the test on failure, since the loop and the later click read entries by
    // index up to 2.
    ASSERT_EQ(dropdown->m_Entries->size, 3);
    Lines labels;
    for (int32_t i = 0; i < 3; ++i)
    {
        auto* entry = static_cast<DropdownEntry*>(ambrel::ListGet(dropdown->m_Entries, i));
        labels.push_back(Str(entry->get_label()->get_text()));
        // Just the entry of the current choice is switched on, and the dropdown starts at index 0.
        EXPECT_EQ(entry->get_toggle()->get_isOn(), i == 0);
    }
    EXPECT_EQ(labels, (Lines{"Option A", "Option B", "Option C"}));

    // Three entries of 20 fit: the scrollbar hides and the list shrinks.
    for (int i = 0; i < 10; ++i)
        scene.Frame();
    RectTransform* list = RectOf(dropdown->m_OpenList);
    // The template's content is 28 high around an item of 20, which leaves 8 beside the entries.
    // Three entries make 3 * 20 + 8 = 68, less than the template's height of 150, so the list
    // takes 68.
    EXPECT_EQ(list->get_rect().get_height(), 68.0f);
    // Unlike the lookups that pass true, this one skips inactive objects. Null therefore means the
    // bar is switched off, not that the list was made without one.
    auto* bar = dropdown->m_OpenList->GetComponentInChildren<Scrollbar>();
    EXPECT_EQ(bar, nullptr) << "hidden while the entries fit";

    // A click on the third entry chooses it and closes the list.
    auto* third = static_cast<DropdownEntry*>(ambrel::ListGet(dropdown->m_Entries, 2));
    // The call below fills this array and needs room for all four corners. Corners 0 and 2 are
    // opposite each other, lower left and upper right, so their mean is the entry's centre, which
    // serves directly as the point to click.
    auto* corners = static_cast<ambrel::ArrayOf<VE::Vector3>*>(ambrel::NewArray(VE::ManagedClassOf<VE::Vector3>(), 4));
    third->get_rectTransform()->GetWorldCorners(corners);
    const Vector2 centre{((*corners)[0].x + (*corners)[2].x) / 2, ((*corners)[0].y + (*corners)[2].y) / 2};
    Click(centre);
    EXPECT_EQ(dropdown->get_selectedIndex(), 2);
    EXPECT_EQ(Str(dropdown->get_captionLabel()->get_text()), "Option C");
    for (int i = 0; i < 15; ++i)
        scene.Frame();
    // The choice is checked right after the click, but the list gets fifteen more frames first,
    // because it fades before it is destroyed.
    EXPECT_FALSE(VE::EngineObject::op_Implicit(dropdown->m_OpenList)) << "gone after its fade";
}

// The prompt is hidden by disabling its graphic, not by switching its object off, so the checks
// read the enabled flag.
TEST_F(ControlFactoryTest, TheMadeInputFieldShowsItsTextInPlaceOfThePrompt)
{
    VE::GameObject* root = MakeOnCanvas(&F::MakeInputField);
    auto* field = root->GetComponent<InputField>();
    Text* text = At(root, "Text")->GetComponent<Text>();
    Graphic* prompt = At(root, "Placeholder")->GetComponent<Graphic>();
    scene.Frame();
    EXPECT_TRUE(prompt->get_enabled()) << "the prompt shows while there is no text";
    field->set_text(ambrel::NewString("HELLO"));
    scene.Frame();
    EXPECT_EQ(Str(field->get_text()), "HELLO");
    EXPECT_EQ(Str(text->get_text()), "HELLO");
    EXPECT_FALSE(prompt->get_enabled());
    field->set_text(ambrel::NewString(""));
    // No frame runs after the text is cleared, so the prompt has to come back within set_text
    // itself.
    EXPECT_TRUE(prompt->get_enabled());
}

// The field follows its text graphic from the start: given a value before
// the caller gives its texts a font, it shows the value once the font is
// there, as a field whose parts were wired before it was enabled does.
TEST_F(ControlFactoryTest, TheMadeInputFieldShowsAValueGivenBeforeItsFontOnceTheFontArrives)
{
    // Calls the operation directly, since MakeOnCanvas would give the texts their font at once and
    // the state under test would never occur.
    VE::GameObject* root = F::MakeInputField(sprites);
    RectOf(root)->SetParent(scene.canvas->get_transform(), false);
    auto* field = root->GetComponent<InputField>();
    Text* text = At(root, "Text")->GetComponent<Text>();
    Graphic* prompt = At(root, "Placeholder")->GetComponent<Graphic>();
    // The field takes the value now, while its text graphic stays empty. Setting the font and
    // running a frame must bring the value across without a second set_text.
    field->set_text(ambrel::NewString("HELLO"));
    EXPECT_EQ(Str(text->get_text()), "") << "nothing is laid out without a font";
    text->set_font(font);
    At(root, "Placeholder")->GetComponent<Text>()->set_font(font);
    scene.Frame();
    EXPECT_EQ(Str(text->get_text()), "HELLO");
    EXPECT_FALSE(prompt->get_enabled());
}

// Checks the link between bar and content both ways: first the view is scrolled and the bar must
// follow, then the bar is set and the content must follow.
TEST_F(ControlFactoryTest, TheMadeScrollViewKeepsItsVerticalBarWithTheContent)
{
    VE::GameObject* root = MakeOnCanvas(&F::MakeScrollView);
    auto* view = root->GetComponent<ScrollRect>();
    // Two frames pass before anything is read, so that the bar that hides and the view that grows
    // into its place have both settled.
    scene.Frame();
    scene.Frame();
    // 300 of content in a view of 200: the vertical bar shows two thirds;
    // the content's width fits, so the horizontal bar hides and the view
    // grows down over its place.
    Scrollbar* vertical = view->get_verticalBar();
    EXPECT_TRUE(vertical->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(view->get_horizontalBar()->get_gameObject()->get_activeSelf());
    // The ratio depends on the hidden horizontal bar. If that bar still took its place, the view
    // would be 183 high and the ratio 0.61 instead of about 0.667.
    EXPECT_NEAR(vertical->get_size(), 200.0f / 300.0f, 1e-4f);
    EXPECT_NEAR(vertical->get_value(), 1.0f, 1e-4f) << "at the top";
    EXPECT_EQ(RectOf(At(root, "Viewport"))->get_rect().get_height(), 200.0f);
    // The bar is 20 wide and its gap of -3 lets the view run 3 units under it: 200 - 20 + 3 = 183.
    EXPECT_EQ(RectOf(At(root, "Viewport"))->get_rect().get_width(), 183.0f) << "less the bar, less its -3 gap";

    // The fraction counts from the bottom, while the content's y counts from the top. The content
    // can move 300 - 200 = 100 units, so 0.25 gives (1 - 0.25) * 100 = 75, and the 0 set on the
    // bar below gives the full 100.
    view->set_verticalScrollFraction(0.25f);
    scene.Frame();
    EXPECT_NEAR(RectOf(At(root, "Viewport/Content"))->get_anchoredPosition().y, 75.0f, 1e-3f);
    EXPECT_NEAR(vertical->get_value(), 0.25f, 1e-4f);
    vertical->set_value(0.0f);
    scene.Frame();
    EXPECT_NEAR(RectOf(At(root, "Viewport/Content"))->get_anchoredPosition().y, 100.0f, 1e-3f);
}

// Both controls are on the canvas together, 200 units apart, so the clicks must also reach the
// right one of the two.
TEST_F(ControlFactoryTest, TheMadeToggleAndButtonAnswerClicks)
{
    VE::GameObject* toggleRoot = MakeOnCanvas(&F::MakeToggle, Vector2{0, 100});
    VE::GameObject* buttonRoot = MakeOnCanvas(&F::MakeButton, Vector2{0, -100});
    auto* toggle = toggleRoot->GetComponent<Toggle>();
    // The counter is static and outlives a test, so it starts from zero here whatever ran before.
    selectabletest::ClickListener::s_Clicks = 0;
    buttonRoot->GetComponent<Button>()->get_onClick()->AddListener(selectabletest::ClickListener::Action());
    // Lets the new controls be laid out before the first click is aimed at them.
    scene.Frame();
    // The toggle's box sits at its left end: (220 to 240, 390 to 410).
    Click(Vector2{230, 400});
    EXPECT_FALSE(toggle->get_isOn());
    Click(Vector2{300, 400}); // its label
    // The label is part of the toggle, so a click on it counts as one on the toggle and switches
    // it on again.
    EXPECT_TRUE(toggle->get_isOn());
    Click(Vector2{300, 200});
    // Exactly one: the two clicks on the toggle must not have reached the button's listener.
    EXPECT_EQ(selectabletest::ClickListener::s_Clicks, 1);
}

// Looks up the factory by name and invokes its methods through their runtime records, so an
// operation that works when called directly but is not registered properly fails here.
TEST_F(ControlFactoryTest, TheOperationsAreReachedThroughTheRuntime)
{
    ambrel::Class* factory = ambrel::FindClass(ambrel::FindImage(kUIAssembly), kUINamespace, "StandardControlFactory");
    ASSERT_NE(factory, nullptr);
    for (const Operation& op : kOperations)
    {
        std::string name = std::string("Make") + op.name;
        // Takes out the blanks, so "Scroll View" leads to "MakeScrollView". The root's name is
        // still compared with the blank in it.
        name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
        SCOPED_TRACE(name);
        // The 1 is the number of parameters: the record of sprites and nothing else.
        const ambrel::Method* method = DeclaredMethod(factory, name.c_str(), 1);
        ASSERT_NE(method, nullptr);
        // Each argument is passed as a pointer to its value. The record is a value type, so its
        // own address goes in, and the null target in the call fits a static method.
        void* args[] = {&sprites};
        auto* root = static_cast<VE::GameObject*>(ambrel::detail::InvokeOrRaise(method, nullptr, args));
        ASSERT_NE(root, nullptr);
        // The root has no parent, so it is handed to the world just as Make does.
        world.Own(root);
        EXPECT_EQ(NameOf(root), op.name);
    }
    // The sprites record as the runtime lays it out.
    ambrel::Class* record = ambrel::FindClass(ambrel::FindImage(kUIAssembly), kUINamespace, "StandardControlSprites");
    ASSERT_NE(record, nullptr);
    // This must hold for the calls above to be right: a reference type would be passed as the
    // object, not as the address of a struct.
    EXPECT_TRUE(record->valueType);
}
} // namespace
