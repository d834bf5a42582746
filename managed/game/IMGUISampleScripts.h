#pragma once
// The immediate-mode GUI sample's script: from OnGUI it declares a window
// whose contents, laid out automatically, are a button that counts its
// clicks, a slider, a scroll view of labels and a toggle. Each change of a
// value is logged as one "imgui-sample:" line, and the first repaint logs
// where each control was placed ("imgui-rect:"), for the tests that drive it
// with touches.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/MathTypes.h"
#include "managed/game/SampleScripts.h"

namespace sample
{
struct IMGUIDebugPanel : VeltoEngine::MonoBehaviour
{
    VeltoEngine::Rect windowRect;
    int32_t clicks;
    float sliderValue;
    bool toggleOn;
    VeltoEngine::Vector2 scroll;
    int32_t repaints;

    void Awake();
    void OnGUI();
    void DoWindow(int32_t id);
    void Report();
};
} // namespace sample

AMBREL_MANAGED_NAME(sample::IMGUIDebugPanel, "Sample", "IMGUIDebugPanel")
