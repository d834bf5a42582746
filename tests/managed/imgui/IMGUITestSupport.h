#pragma once
// A playing world with the GUI module running, a screen, a skin whose
// styles have sizes but no textures, and helpers that queue input events
// and run the GUI's two hooks the way the player loop does.
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/objects/GUIStyleData.h"
#include "Runtime/objects/GUIEventManager.h"
#include "managed/engine-api/imgui/GUIControls.h"
#include "managed/engine-api/imgui/GUIEvent.h"
#include "tests/managed/ui/UITestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace imguitest
{
namespace VE = VeltoEngine;

// The skin every test script makes current at the start of its OnGUI.
VE::GUISkin* TestSkin();
std::vector<std::string>& Seen();

class GUIWorld : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    static EventData Pointer(int64_t type, float x, float y, int button = 0);
    void Queue(const EventData& e) { GetGUIEventManager().QueueEvent(e); }
    // Hook 41 then hook 40, then the frame's end.
    void Frame();

    uitest::UIWorld world;
};

// A script that records every event type its OnGUI sees.
struct Recorder : VE::MonoBehaviour
{
    void OnGUI();
};
} // namespace imguitest

AMBREL_MANAGED_NAME(imguitest::Recorder, "Tests", "GUIRecorder")
