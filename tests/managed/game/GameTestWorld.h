#pragma once
// The playing world of the game's and the kits' script tests: the playing
// world of tools/playworld/PlayWorld.h, with what only the tests use of it.
// A folder's world derives from this one and adds its own objects; input
// scripts play on a TouchScreen.
#include "Platform/uikit/InputTouch.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/support/ScopedLogCapture.h"
#include "tools/playworld/PlayWorld.h"

#include <gtest/gtest.h>
#include <string>

class InputManager;
class BuildSettings;
class Mesh;

namespace gameworld
{
namespace VE = VeltoEngine;

using playworld::NativeOf;
using playworld::ResetTweens;
using playworld::WorldOptions;
class GameTestWorld : public playworld::PlayWorld
{
public:
    using PlayWorld::PlayWorld;
};

// Touches the way the player gets them, for input scripts played before
// frames: a 640 x 960 screen seen through a 320 x 480 view (a device point is
// two pixels, y turned down) and the player's input host; replays and
// injected touches end with it.
class TouchScreen
{
public:
    TouchScreen();
    ~TouchScreen();
    TouchScreen(const TouchScreen&) = delete;
    TouchScreen& operator=(const TouchScreen&) = delete;

private:
    InputManager* m_Input = nullptr;
    InputView m_View;
};

// Entries from the log callback, kept out of the console.
class LogRecorder : public velto::test::ScopedLogCapture
{
public:
    LogRecorder() : ScopedLogCapture(Source::kCallback, Console::kSilence) {}
};

// The game object's name, or "null" / "destroyed".
std::string NameOf(VE::EngineObject* object);

// The input manager (its input reset) and the build settings (a release
// build) that key-driven scripts read, made when the process has none yet.
InputManager* ResetInputManager();
BuildSettings* ResetBuildSettings();

// A triangle with two blend-shape channels, "First" and "Second", for faces.
Mesh* NewTwoShapeMesh();
} // namespace gameworld
