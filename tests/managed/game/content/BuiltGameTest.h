#pragma once
// The built game in the player, for the tests of its scenes: a Data folder
// with the game content, the player started on it as a new game (no saves),
// frames on a manual clock; the game's services of a player shut down
// earlier in the process are forgotten first.
#include "tests/managed/game/ScriptLookup.h"
#include "tests/player/BuiltDataPlayer.h"
#include "tests/player/LoadingTestSupport.h"
#include "tests/player/PlayerTestSupport.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/Transform.h"

#include <gtest/gtest.h>

#include <string>

namespace builtgame
{
// The instance of the script of T's class on the object at path (its root
// active), or null.
template <typename T> T* ScriptAt(const std::string& path)
{
    ::Transform* t = FindGameObjectByPath(path.c_str());
    Velto::GameObject* go = t != nullptr ? &t->GetGameObject() : nullptr;
    return gametest::ScriptOn<T>(go);
}
} // namespace builtgame

class BuiltGameTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // One frame of the player loop, the clock moved by frameStep first.
    virtual void Frame();
    void Frames(int count);
    // Frames until the scene of that build index is loaded (at most limit).
    bool RunUntilScene(int scene, int limit);

    // The clock's step per frame.
    double frameStep = 1.0 / 30.0;
    loading_test::ConsoleCapture m_Console;
    built_player::BuiltDataPlayer m_Player{m_Console};
    player_test::ManualClock m_Clock;
    // What the player said while it started (cleared from the console).
    std::string m_StartText;
};
