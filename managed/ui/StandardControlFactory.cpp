/*
 * Builds UI controls as trees of game objects, then describes the factory and its sprite struct to
 * the managed class library. A Make function creates its root with Root and its children with
 * Child, gives them graphics through AddImage, AddText or AddGraphic, sets their rects, and adds
 * and wires the control component where there is one. MakeDropdown and MakeScrollView also call
 * MakeScrollbar and turn the upright bars with TurnVertical. A rect's size is the span between its
 * anchors plus sizeDelta, so a zero delta on stretched anchors fills the parent.
 */
#include "managed/ui/StandardControlFactory.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "core/log/Assert.h"
#include "managed/engine-api/Canvas.h"
#include "managed/ui/Button.h"
#include "managed/ui/Dropdown.h"
#include "managed/ui/InputField.h"
#include "managed/ui/Mask.h"
#include "managed/ui/RawImage.h"
#include "managed/ui/ScrollRect.h"
#include "managed/ui/Slider.h"
#include "managed/ui/Text.h"
#include "managed/ui/Toggle.h"

namespace VeltoEngine::UI
{
namespace
{
using F = StandardControlFactory;

// The default texts.
constexpr const char* kTextControlText = "New Text";
constexpr const char* kInputPrompt = "Enter text...";
constexpr const char* kDropdownOptions[] = {"Option A", "Option B", "Option C"};
constexpr Color kItemBackgroundColor{245.0f / 255.0f, 245.0f / 255.0f, 245.0f / 255.0f, 1.0f};

// A component that could not be made is caught here, so callers use the result without testing it.
template <typename T> T* Add(GameObject* go)
{
    VELTO_ASSERT(go != nullptr);
    T* component = go->AddComponent<T>();
    if (component == nullptr)
        RaiseNullReference();
    return component;
}

// As yields null when the transform is not a RectTransform, which ends in the same exception as a
// failed Add. Objects from NewRectObject pass, because it adds the rect transform first.
RectTransform* RectOf(GameObject* go)
{
    VELTO_ASSERT(go != nullptr);
    auto* rect = As<RectTransform>(go->get_transform());
    if (rect == nullptr)
        RaiseNullReference();
    return rect;
}

GameObject* NewRectObject(const char* name)
{
    auto* go = New<GameObject, &GameObject::CtorWithName>(ambrel::NewString(name));
    Add<RectTransform>(go);
    return go;
}

// Walks the whole subtree, so a finished control can be put under a parent on another layer: for a
// scrollbar it reaches the bar, its sliding area and the handle.
void SetLayerRecursively(GameObject* go, int32_t layer)
{
    VELTO_ASSERT(go != nullptr);
    go->set_layer(layer);
    Transform* t = go->get_transform();
    for (int32_t i = 0; i < t->get_childCount(); ++i)
        SetLayerRecursively(t->GetChild(i)->get_gameObject(), layer);
}

// With a null parent the child is left as it is, layer included. Passing false to SetParent keeps
// the local values, so a rect laid out before it is attached holds the same anchors and size delta
// under the new parent.
void SetParentAndAlign(GameObject* child, GameObject* parent)
{
    if (parent == nullptr)
        return;
    child->get_transform()->SetParent(parent->get_transform(), false);
    SetLayerRecursively(child, parent->get_layer());
}

// The size is written as sizeDelta, which equals the real size only while the two anchors
// coincide. A root that is stretched afterwards, as in MakePanel, has to reset it.
GameObject* Root(const char* name, Vector2 size)
{
    GameObject* go = NewRectObject(name);
    RectOf(go)->set_sizeDelta(size);
    return go;
}

GameObject* Child(const char* name, GameObject* parent)
{
    GameObject* go = NewRectObject(name);
    SetParentAndAlign(go, parent);
    return go;
}

// A graphic draws through a canvas renderer, which nothing adds for it.
template <typename T> T* AddGraphic(GameObject* go)
{
    if (go->GetComponent<CanvasRenderer>() == nullptr)
        Add<CanvasRenderer>(go);
    return Add<T>(go);
}

// With sliced false the image keeps its default type, and with controlColor false its default
// colour, which the caller may then replace, as MakePanel does.
Image* AddImage(GameObject* go, Sprite* sprite, bool sliced, bool controlColor)
{
    auto* image = AddGraphic<Image>(go);
    image->set_sprite(sprite);
    if (sliced)
        image->set_type(ImageType::Sliced);
    if (controlColor)
        image->set_color(F::kControlColor);
    return image;
}

Text* AddText(GameObject* go, const char* value)
{
    auto* text = AddGraphic<Text>(go);
    text->set_text(ambrel::NewString(value));
    text->set_color(F::kTextColor);
    return text;
}

struct Place
{
    Vector2 anchorMin, anchorMax;
};
constexpr Place kStretch{{0.0f, 0.0f}, {1.0f, 1.0f}};

// Sets the anchors alone; callers also set sizeDelta or the offsets, because an old value changes
// meaning. A delta of 160 is a width on coinciding anchors, but 160 more than the parent on
// stretched ones.
void SetAnchors(RectTransform* rect, Place place)
{
    VELTO_ASSERT(rect != nullptr);
    rect->set_anchorMin(place.anchorMin);
    rect->set_anchorMax(place.anchorMax);
}

// A mask that only clips, its shape the mask sprite.
void MakeViewport(GameObject* viewport, const StandardControlSprites& sprites)
{
    auto* mask = Add<Mask>(viewport);
    AddImage(viewport, sprites.maskSprite, true, false);
    mask->set_showGraphic(false);
}

// A scrollbar made horizontal, turned to run bottom to top along its
// parent's right edge, as wide as it was high.
void TurnVertical(GameObject* bar)
{
    VELTO_ASSERT(bar != nullptr);
    // The flip has to come before the size is read: it swaps 160 by 20 into 20 by 160, so
    // sizeDelta.x below is the old height, 20. The zero height delta then makes the bar follow its
    // parent's full height.
    bar->GetComponent<Scrollbar>()->SetDirectionAndFlip(ScrollbarDirection::BottomToTop, true);
    RectTransform* rect = RectOf(bar);
    rect->set_anchorMin(Vector2{1.0f, 0.0f});
    rect->set_anchorMax(Vector2{1.0f, 1.0f});
    rect->set_pivot(Vector2{1.0f, 1.0f});
    rect->set_sizeDelta(Vector2{rect->get_sizeDelta().x, 0.0f});
}
} // namespace

GameObject* StandardControlFactory::MakePanel(StandardControlSprites sprites)
{
    GameObject* root = Root("Panel", kThickSize);
    RectTransform* rect = RectOf(root);
    SetAnchors(rect, kStretch);
    // Root gave a delta of 160 by 30, which on stretched anchors would make the panel that much
    // larger than its parent. Zero position and delta make it cover the parent exactly.
    rect->set_anchoredPosition(Vector2::get_zero());
    rect->set_sizeDelta(Vector2::get_zero());
    AddImage(root, sprites.backgroundSprite, true, false)->set_color(kPanelColor);
    return root;
}

GameObject* StandardControlFactory::MakeButton(StandardControlSprites sprites)
{
    GameObject* root = Root("Button", kThickSize);
    GameObject* label = Child("Text", root);
    AddImage(root, sprites.controlSprite, true, true);
    Add<Button>(root);

    Text* text = AddText(label, "Button");
    text->set_alignment(TextAnchor::MiddleCenter);
    RectTransform* rect = RectOf(label);
    SetAnchors(rect, kStretch);
    rect->set_sizeDelta(Vector2::get_zero());
    return root;
}

GameObject* StandardControlFactory::MakeText(StandardControlSprites)
{
    GameObject* root = Root("Text", kThickSize);
    AddText(root, kTextControlText);
    return root;
}

// None of the sprites is used: the image keeps its defaults, and the picture is left to the
// caller.
GameObject* StandardControlFactory::MakeImage(StandardControlSprites)
{
    GameObject* root = Root("Image", kImageSize);
    AddGraphic<Image>(root);
    return root;
}

GameObject* StandardControlFactory::MakeRawImage(StandardControlSprites)
{
    GameObject* root = Root("RawImage", kImageSize);
    AddGraphic<RawImage>(root);
    return root;
}

GameObject* StandardControlFactory::MakeSlider(StandardControlSprites sprites)
{
    GameObject* root = Root("Slider", kThinSize);
    GameObject* background = Child("Background", root);
    GameObject* fillArea = Child("Fill Area", root);
    GameObject* fill = Child("Fill", fillArea);
    GameObject* handleArea = Child("Handle Slide Area", root);
    GameObject* handle = Child("Handle", handleArea);

    AddImage(background, sprites.backgroundSprite, true, true);
    RectTransform* backgroundRect = RectOf(background);
    SetAnchors(backgroundRect, {{0.0f, 0.25f}, {1.0f, 0.75f}});
    backgroundRect->set_sizeDelta(Vector2::get_zero());

    RectTransform* fillAreaRect = RectOf(fillArea);
    SetAnchors(fillAreaRect, {{0.0f, 0.25f}, {1.0f, 0.75f}});
    // With centred pivots on the 160 wide root, the area is 140 wide and sits 5 left of the
    // middle, from 5 to 145. The fill is 10 wider than its anchors, 5 on each side, so at full
    // length it spans 0 to 150.
    fillAreaRect->set_anchoredPosition(Vector2{-5.0f, 0.0f});
    fillAreaRect->set_sizeDelta(Vector2{-20.0f, 0.0f});

    AddImage(fill, sprites.controlSprite, true, true);
    RectTransform* fillRect = RectOf(fill);
    fillRect->set_sizeDelta(Vector2{10.0f, 0.0f});

    RectTransform* handleAreaRect = RectOf(handleArea);
    // Inset by 10 at each end, the area runs from 10 to 150. The handle is 20 wide, so centred on
    // either end it reaches 0 or 160 and stays within the root.
    handleAreaRect->set_sizeDelta(Vector2{-20.0f, 0.0f});
    SetAnchors(handleAreaRect, kStretch);

    Image* handleImage = AddImage(handle, sprites.knobSprite, false, true);
    RectTransform* handleRect = RectOf(handle);
    handleRect->set_sizeDelta(Vector2{20.0f, 0.0f});

    auto* slider = Add<Slider>(root);
    slider->set_fillArea(fillRect);
    slider->set_knobArea(handleRect);
    slider->set_tintTarget(handleImage);
    slider->set_direction(SliderDirection::LeftToRight);
    return root;
}

GameObject* StandardControlFactory::MakeScrollbar(StandardControlSprites sprites)
{
    GameObject* root = Root("Scrollbar", kThinSize);
    GameObject* slidingArea = Child("Sliding Area", root);
    GameObject* handle = Child("Handle", slidingArea);

    AddImage(root, sprites.backgroundSprite, true, true);
    Image* handleImage = AddImage(handle, sprites.controlSprite, true, true);

    RectTransform* areaRect = RectOf(slidingArea);
    // The area is 20 smaller each way, 140 by 0 on the 160 by 20 root, and the handle is 20 larger
    // than its anchors. A handle spanning the whole area is thus 160 by 20, and one whose anchors
    // meet is still 20 long.
    areaRect->set_sizeDelta(Vector2{-20.0f, -20.0f});
    SetAnchors(areaRect, kStretch);
    RectTransform* handleRect = RectOf(handle);
    handleRect->set_sizeDelta(Vector2{20.0f, 20.0f});

    auto* bar = Add<Scrollbar>(root);
    bar->set_knobArea(handleRect);
    bar->set_tintTarget(handleImage);
    return root;
}

GameObject* StandardControlFactory::MakeToggle(StandardControlSprites sprites)
{
    GameObject* root = Root("Toggle", kThinSize);
    GameObject* background = Child("Background", root);
    GameObject* checkmark = Child("Checkmark", background);
    GameObject* label = Child("Label", root);

    Image* backgroundImage = AddImage(background, sprites.controlSprite, true, true);
    RectTransform* backgroundRect = RectOf(background);
    // Both anchors sit on the top left corner, so the box keeps its 20 by 20 whatever the root's
    // size. With its centre 10 right and 10 down, it fills 0 to 20 both ways.
    SetAnchors(backgroundRect, {{0.0f, 1.0f}, {0.0f, 1.0f}});
    backgroundRect->set_anchoredPosition(Vector2{10.0f, -10.0f});
    backgroundRect->set_sizeDelta(Vector2{20.0f, 20.0f});

    Image* checkImage = AddImage(checkmark, sprites.checkmarkSprite, false, false);
    RectTransform* checkRect = RectOf(checkmark);
    SetAnchors(checkRect, {{0.5f, 0.5f}, {0.5f, 0.5f}});
    checkRect->set_anchoredPosition(Vector2::get_zero());
    checkRect->set_sizeDelta(Vector2{20.0f, 20.0f});

    AddText(label, "Toggle");
    RectTransform* labelRect = RectOf(label);
    SetAnchors(labelRect, kStretch);
    // The offsets are insets from the parent's edges: on the 160 by 20 root the label runs from 23
    // to 155 across, 3 clear of the box, and from 1 to 18 upwards.
    labelRect->set_offsetMin(Vector2{23.0f, 1.0f});
    labelRect->set_offsetMax(Vector2{-5.0f, -2.0f});

    auto* toggle = Add<Toggle>(root);
    toggle->checkGraphic = checkImage;
    toggle->set_tintTarget(backgroundImage);
    toggle->set_isOn(true);
    return root;
}

GameObject* StandardControlFactory::MakeInputField(StandardControlSprites sprites)
{
    GameObject* root = Root("InputField", kThickSize);
    GameObject* placeholder = Child("Placeholder", root);
    GameObject* textObject = Child("Text", root);

    AddImage(root, sprites.inputFieldSprite, true, true);
    // A field listens to its text graphic from when it is enabled: it is
    // wired while off, so that a font or size given to the text later still
    // reaches its label.
    auto* field = Add<InputField>(root);
    field->set_enabled(false);

    Text* text = AddText(textObject, "");
    text->set_richText(false);
    RectTransform* textRect = RectOf(textObject);
    SetAnchors(textRect, kStretch);
    textRect->set_sizeDelta(Vector2::get_zero());
    // Insets of 10 at the sides, 6 at the bottom and 7 at the top leave 140 by 17 of the 160 by 30
    // root. The prompt gets the same rect, so it sits where the typed text will appear; change
    // both together.
    textRect->set_offsetMin(Vector2{10.0f, 6.0f});
    textRect->set_offsetMax(Vector2{-10.0f, -7.0f});

    Text* prompt = AddText(placeholder, kInputPrompt);
    prompt->set_fontStyle(FontStyle::Italic);
    // Derived from the typed text's colour, so a change of kTextColor carries over to the prompt:
    // alpha 1 becomes 0.5.
    Color faded = text->get_color();
    faded.a *= 0.5f;
    prompt->set_color(faded);
    RectTransform* promptRect = RectOf(placeholder);
    SetAnchors(promptRect, kStretch);
    promptRect->set_sizeDelta(Vector2::get_zero());
    promptRect->set_offsetMin(Vector2{10.0f, 6.0f});
    promptRect->set_offsetMax(Vector2{-10.0f, -7.0f});

    field->set_textGraphic(text);
    field->set_placeholder(prompt);
    field->set_enabled(true);
    return root;
}

// The Template child is a scroll list of its own, nested as Template, Viewport, Content and Item,
// with one sample item. The dropdown is handed only the template's rect and the sample's label, so
// the rest of that nesting reaches it through the hierarchy.
GameObject* StandardControlFactory::MakeDropdown(StandardControlSprites sprites)
{
    GameObject* root = Root("Dropdown", kThickSize);
    GameObject* label = Child("Label", root);
    GameObject* arrow = Child("Arrow", root);
    GameObject* listTemplate = Child("Template", root);
    GameObject* viewport = Child("Viewport", listTemplate);
    GameObject* content = Child("Content", viewport);
    GameObject* item = Child("Item", content);
    GameObject* itemBackground = Child("Item Background", item);
    GameObject* itemCheckmark = Child("Item Checkmark", item);
    GameObject* itemLabel = Child("Item Label", item);
    GameObject* scrollbar = MakeScrollbar(sprites);
    scrollbar->set_name(ambrel::NewString("Scrollbar"));
    SetParentAndAlign(scrollbar, listTemplate);

    TurnVertical(scrollbar);

    Text* itemText = AddText(itemLabel, kDropdownOptions[0]);
    itemText->set_alignment(TextAnchor::MiddleLeft);
    RectTransform* itemLabelRect = RectOf(itemLabel);
    SetAnchors(itemLabelRect, kStretch);
    // The left inset of 20 leaves room for the checkmark, which is placed below with its centre 10
    // from the left edge and so covers 0 to 20.
    itemLabelRect->set_offsetMin(Vector2{20.0f, 1.0f});
    itemLabelRect->set_offsetMax(Vector2{-10.0f, -2.0f});

    Image* itemBackgroundImage = AddGraphic<Image>(itemBackground);
    itemBackgroundImage->set_color(kItemBackgroundColor);
    RectTransform* itemBackgroundRect = RectOf(itemBackground);
    SetAnchors(itemBackgroundRect, kStretch);
    itemBackgroundRect->set_sizeDelta(Vector2::get_zero());

    Image* itemCheckImage = AddImage(itemCheckmark, sprites.checkmarkSprite, false, false);
    RectTransform* itemCheckRect = RectOf(itemCheckmark);
    SetAnchors(itemCheckRect, {{0.0f, 0.5f}, {0.0f, 0.5f}});
    itemCheckRect->set_sizeDelta(Vector2{20.0f, 20.0f});
    itemCheckRect->set_anchoredPosition(Vector2{10.0f, 0.0f});

    auto* itemToggle = Add<Toggle>(item);
    itemToggle->set_tintTarget(itemBackgroundImage);
    itemToggle->checkGraphic = itemCheckImage;
    itemToggle->set_isOn(true);
    RectTransform* itemRect = RectOf(item);
    // The item spans the content's width and is 20 high about its middle. The content is 28 high,
    // which leaves 4 above and below.
    SetAnchors(itemRect, {{0.0f, 0.5f}, {1.0f, 0.5f}});
    itemRect->set_sizeDelta(Vector2{0.0f, 20.0f});

    AddImage(listTemplate, sprites.controlSprite, true, false);
    auto* scroll = Add<ScrollRect>(listTemplate);
    RectTransform* contentRect = RectOf(content);
    RectTransform* viewportRect = RectOf(viewport);
    scroll->set_content(contentRect);
    scroll->set_viewArea(viewportRect);
    scroll->set_horizontal(false);
    scroll->set_boundsMode(ScrollBoundsMode::HardLimit);
    scroll->set_verticalBar(scrollbar->GetComponent<Scrollbar>());
    scroll->set_verticalBarMode(ScrollbarVisibility::HideWhenFitsAndGrowView);
    scroll->set_verticalBarGap(-3.0f);
    RectTransform* templateRect = RectOf(listTemplate);
    SetAnchors(templateRect, {{0.0f, 0.0f}, {1.0f, 0.0f}});
    // The top pivot hangs the list from the root's bottom edge, raised by 2 so that the two
    // overlap, and the 150 of height extends downwards.
    templateRect->set_pivot(Vector2{0.5f, 1.0f});
    templateRect->set_anchoredPosition(Vector2{0.0f, 2.0f});
    templateRect->set_sizeDelta(Vector2{0.0f, 150.0f});

    MakeViewport(viewport, sprites);
    SetAnchors(viewportRect, kStretch);
    // With the pivot on the left, the whole 18 comes off the right side, where the 20 wide
    // scrollbar stands.
    viewportRect->set_sizeDelta(Vector2{-18.0f, 0.0f});
    viewportRect->set_pivot(Vector2{0.0f, 1.0f});

    SetAnchors(contentRect, {{0.0f, 1.0f}, {1.0f, 1.0f}});
    contentRect->set_pivot(Vector2{0.5f, 1.0f});
    contentRect->set_anchoredPosition(Vector2::get_zero());
    contentRect->set_sizeDelta(Vector2{0.0f, 28.0f});

    Text* caption = AddText(label, kDropdownOptions[0]);
    caption->set_alignment(TextAnchor::MiddleLeft);
    RectTransform* labelRect = RectOf(label);
    SetAnchors(labelRect, kStretch);
    // The right inset of 25 ends the caption at 135 on the 160 wide root, just where the arrow
    // begins: 20 wide with its centre 15 from the right edge, it covers 135 to 155.
    labelRect->set_offsetMin(Vector2{10.0f, 6.0f});
    labelRect->set_offsetMax(Vector2{-25.0f, -7.0f});

    AddImage(arrow, sprites.arrowSprite, false, false);
    RectTransform* arrowRect = RectOf(arrow);
    SetAnchors(arrowRect, {{1.0f, 0.5f}, {1.0f, 0.5f}});
    arrowRect->set_sizeDelta(Vector2{20.0f, 20.0f});
    arrowRect->set_anchoredPosition(Vector2{-15.0f, 0.0f});

    Image* rootImage = AddImage(root, sprites.controlSprite, true, true);
    auto* dropdown = Add<Dropdown>(root);
    dropdown->set_tintTarget(rootImage);
    dropdown->set_listTemplate(templateRect);
    dropdown->set_captionLabel(caption);
    dropdown->set_entryLabel(itemText);
    // The entries are appended to the list the dropdown hands out, and that list then goes back
    // through the setter, which so receives all three at once. The first is the text the caption
    // already shows.
    ambrel::List* options = dropdown->get_options();
    for (const char* option : kDropdownOptions)
        ambrel::ListAdd(options, New<DropdownOption, &DropdownOption::CtorWithText>(ambrel::NewString(option)));
    dropdown->set_options(options);

    // The template stays under the root as an inactive object, so a new dropdown shows only its
    // caption and arrow.
    listTemplate->SetActive(false);
    return root;
}

GameObject* StandardControlFactory::MakeScrollView(StandardControlSprites sprites)
{
    GameObject* root = Root("Scroll View", kScrollViewSize);
    GameObject* viewport = Child("Viewport", root);
    GameObject* content = Child("Content", viewport);

    GameObject* horizontal = MakeScrollbar(sprites);
    horizontal->set_name(ambrel::NewString("Scrollbar Horizontal"));
    SetParentAndAlign(horizontal, root);
    RectTransform* horizontalRect = RectOf(horizontal);
    SetAnchors(horizontalRect, {{0.0f, 0.0f}, {1.0f, 0.0f}});
    horizontalRect->set_pivot(Vector2::get_zero());
    // The zero width delta stretches the bar along the whole bottom edge, while its height, 20, is
    // read back from what MakeScrollbar gave it.
    horizontalRect->set_sizeDelta(Vector2{0.0f, horizontalRect->get_sizeDelta().y});

    GameObject* vertical = MakeScrollbar(sprites);
    vertical->set_name(ambrel::NewString("Scrollbar Vertical"));
    SetParentAndAlign(vertical, root);
    TurnVertical(vertical);

    RectTransform* viewportRect = RectOf(viewport);
    SetAnchors(viewportRect, kStretch);
    viewportRect->set_sizeDelta(Vector2::get_zero());
    viewportRect->set_pivot(Vector2{0.0f, 1.0f});
    MakeViewport(viewport, sprites);

    RectTransform* contentRect = RectOf(content);
    SetAnchors(contentRect, {{0.0f, 1.0f}, {1.0f, 1.0f}});
    // The content is as wide as the viewport but 300 high against a view of 200, so a new scroll
    // view can scroll vertically and has nothing to scroll sideways.
    contentRect->set_sizeDelta(Vector2{0.0f, 300.0f});
    contentRect->set_pivot(Vector2{0.0f, 1.0f});

    AddImage(root, sprites.backgroundSprite, true, false)->set_color(kPanelColor);
    auto* scroll = Add<ScrollRect>(root);
    scroll->set_content(contentRect);
    scroll->set_viewArea(viewportRect);
    scroll->set_horizontalBar(horizontal->GetComponent<Scrollbar>());
    scroll->set_verticalBar(vertical->GetComponent<Scrollbar>());
    scroll->set_horizontalBarMode(ScrollbarVisibility::HideWhenFitsAndGrowView);
    scroll->set_verticalBarMode(ScrollbarVisibility::HideWhenFitsAndGrowView);
    scroll->set_horizontalBarGap(-3.0f);
    scroll->set_verticalBarGap(-3.0f);
    return root;
}
} // namespace VeltoEngine::UI

AMBREL_CLASSES(VeltoUIStandardControlFactory)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    const char* ns = kUINamespace;
    using S = StandardControlSprites;
    // A sprite added to the struct needs a line here too, and a new size in the header's
    // assertion, where 56 bytes are seven references of 8.
    DefineValueType<S>(kUIAssembly, ns, "StandardControlSprites")
        .Flags(kTypePublic)
        .Field("controlSprite", &S::controlSprite)
        .Field("backgroundSprite", &S::backgroundSprite)
        .Field("inputFieldSprite", &S::inputFieldSprite)
        .Field("knobSprite", &S::knobSprite)
        .Field("checkmarkSprite", &S::checkmarkSprite)
        .Field("arrowSprite", &S::arrowSprite)
        .Field("maskSprite", &S::maskSprite);
    using F = StandardControlFactory;
    constexpr uint16_t kStatic = kMethodPublic | kMethodStatic;
    // Sealed and abstract together mark a static class in managed metadata, and the size is that
    // of a bare object because there are no instance fields. A new Make function has to be listed
    // here for managed code to find it by name.
    DefineClass(kUIAssembly, ns, "StandardControlFactory", sizeof(Object))
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract)
        .Method<&F::MakePanel>("MakePanel", kStatic)
        .Method<&F::MakeButton>("MakeButton", kStatic)
        .Method<&F::MakeText>("MakeText", kStatic)
        .Method<&F::MakeImage>("MakeImage", kStatic)
        .Method<&F::MakeRawImage>("MakeRawImage", kStatic)
        .Method<&F::MakeSlider>("MakeSlider", kStatic)
        .Method<&F::MakeScrollbar>("MakeScrollbar", kStatic)
        .Method<&F::MakeToggle>("MakeToggle", kStatic)
        .Method<&F::MakeInputField>("MakeInputField", kStatic)
        .Method<&F::MakeDropdown>("MakeDropdown", kStatic)
        .Method<&F::MakeScrollView>("MakeScrollView", kStatic);
}
