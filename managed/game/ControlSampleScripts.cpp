/*
 * Builds a grid of cells under the script's own transform at Start and puts one standard control
 * in each. Every pass of the loop makes the cell first, then the control, and last sets the font
 * and layer on all that the factory created.
 */
#include "managed/game/ControlSampleScripts.h"

#include "Platform/ambrel/Strings.h"
#include "managed/ui/StandardControlFactory.h"
#include "managed/ui/Text.h"

namespace sample
{
using namespace VeltoEngine;
using L = ControlSampleLayout;
using Factory = UI::StandardControlFactory;

void ControlShowcase::Start()
{
    const UI::StandardControlSprites sprites{controlSprite,   backgroundSprite, inputFieldSprite, knobSprite,
                                             checkmarkSprite, arrowSprite,      maskSprite};
    // The position in this table decides the cell, so the order must follow the list in
    // ControlSampleLayout. It needs kControls entries, as a shorter list would leave null pointers
    // for the loop to call.
    GameObject* (*const makers[L::kControls])(UI::StandardControlSprites) = {
        &Factory::MakePanel,      &Factory::MakeButton,   &Factory::MakeText,      &Factory::MakeImage,
        &Factory::MakeRawImage,   &Factory::MakeSlider,   &Factory::MakeScrollbar, &Factory::MakeToggle,
        &Factory::MakeInputField, &Factory::MakeDropdown, &Factory::MakeScrollView};
    Transform* canvas = get_transform();
    const int32_t layer = get_gameObject()->get_layer();
    for (int i = 0; i < L::kControls; ++i)
    {
        // The cell: centred on its place in the grid, which is centred on the canvas.
        auto* cell = New<GameObject, &GameObject::CtorWithName>(ambrel::Concat("Cell ", i));
        auto* cellRect = cell->AddComponent<RectTransform>();
        cellRect->SetParent(canvas, false);
        cell->set_layer(layer);
        const float column = float(i % L::kColumns) - float(L::kColumns - 1) / 2.0f;
        // The division by kColumns is done on integers, before the cast, to get whole rows. For i
        // = 5 the column is 2 - 1 = 1 and the row 1.5 - 1 = 0.5, which puts the cell at (200,
        // 130), right of and above the centre.
        const float row = float(L::kRows - 1) / 2.0f - float(i / L::kColumns);
        cellRect->set_anchoredPosition(Vector2{column * L::kCellWidth, row * L::kCellHeight});
        // 200 - 30 by 260 - 30 gives a cell of 170 by 230.
        cellRect->set_sizeDelta(Vector2{L::kCellWidth - 2.0f * L::kCellMargin, L::kCellHeight - 2.0f * L::kCellMargin});

        GameObject* control = makers[i](sprites);
        control->get_transform()->SetParent(cellRect, false);
        // Passing true takes in inactive children too, so text that is hidden at first also gets
        // the font.
        ambrel::ArrayOf<UI::Text*>* texts = control->GetComponentsInChildren<UI::Text>(true);
        for (uintptr_t t = 0; t < texts->length; ++t)
            (*texts)[t]->set_font(font);
        // A layer is not inherited from the parent, so it is set on the control and on every
        // object below it.
        ambrel::ArrayOf<Transform*>* parts = control->GetComponentsInChildren<Transform>(true);
        for (uintptr_t p = 0; p < parts->length; ++p)
            (*parts)[p]->get_gameObject()->set_layer(layer);
    }
}
} // namespace sample

AMBREL_CLASSES(ControlSampleScripts)
{
    using namespace ambrel;
    using sample::ControlShowcase;
    DefineClass<ControlShowcase>(sample::kSampleAssembly, sample::kSampleNamespace, "ControlShowcase")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("controlSprite", &ControlShowcase::controlSprite)
        .Field("backgroundSprite", &ControlShowcase::backgroundSprite)
        .Field("inputFieldSprite", &ControlShowcase::inputFieldSprite)
        .Field("knobSprite", &ControlShowcase::knobSprite)
        .Field("checkmarkSprite", &ControlShowcase::checkmarkSprite)
        .Field("arrowSprite", &ControlShowcase::arrowSprite)
        .Field("maskSprite", &ControlShowcase::maskSprite)
        .Field("font", &ControlShowcase::font);
}
