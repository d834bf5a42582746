#pragma once
// Shared helpers of the UI tests: a screen of 800 x 600, game objects with a
// rect transform and canvas components, and clean-up of what a test made.
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/RectTransform.h"
#include "Runtime/ui/Canvas.h"
#include "Runtime/ui/CanvasGroup.h"
#include "Runtime/ui/CanvasModule.h"
#include "Runtime/ui/CanvasRenderer.h"
#include "tests/objects/ObjectTestSupport.h"

#include <gtest/gtest.h>
#include <vector>

namespace ui_test
{
class UITest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        objects_test::EnsureObjectModel();
        InitializeScreenManager();
        SetRenderingSizeFromSurface(800, 600);
    }
    void TearDown() override
    {
        for (Velto::GameObject* go : m_Roots)
            DestroyGameObjectHierarchy(*go);
        m_Roots.clear();
    }

    // A game object with a rect transform, under parent when given.
    Velto::GameObject& MakeRect(const char* name, Velto::GameObject* parent = nullptr)
    {
        Velto::GameObject& go = CreateGameObject(name, "RectTransform", nullptr);
        if (parent != nullptr)
            go.GetTransform().SetParent(parent->GetTransformPtr(), kWorldPositionStays);
        else
            m_Roots.push_back(&go);
        return go;
    }
    template <class T> T& Add(Velto::GameObject& go)
    {
        return *static_cast<T*>(AddComponent(go, T::kClassID, nullptr, nullptr));
    }
    UI::Canvas& MakeCanvas(const char* name, Velto::GameObject* parent = nullptr)
    {
        return Add<UI::Canvas>(MakeRect(name, parent));
    }
    UI::CanvasRenderer& MakeRenderer(const char* name, Velto::GameObject& parent)
    {
        return Add<UI::CanvasRenderer>(MakeRect(name, &parent));
    }
    Camera& MakeCamera(const char* name = "Camera")
    {
        Velto::GameObject& go = CreateGameObject(name, "Transform", "Camera", nullptr);
        m_Roots.push_back(&go);
        return *static_cast<Camera*>(go.FindComponentExact(kClassCamera));
    }
    static UI::CanvasRegistry& Registry() { return UI::GetCanvasRegistry(); }
    static uint16_t ListFlags(UI::Canvas& canvas) { return UI::GetInstructionListFlags(canvas.GetInstructionList()); }
    // Runs the canvas update of the frame so that every flag and dirty bit
    // starts clear.
    static void SettleCanvases() { UI::PrepareCanvasesForRendering(); }

    std::vector<Velto::GameObject*> m_Roots;
};
} // namespace ui_test
