#pragma once
// A player started on a Data folder the data builder makes for one test
// (tools/playworld/BuiltPlayer.h), its steps checked. Call the steps from
// SetUp and TearDown (fatal failures end the step).
#include "Runtime/Mono/ScriptingRuntime.h"
#include "core/files/FileUtilities.h"
#include "core/files/PathNameUtility.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/player/PlayerStartup.h"
#include "tests/support/ScopedLogCapture.h"
#include "tools/playworld/BuiltPlayer.h"

#include <gtest/gtest.h>
#include <string>

namespace built_player
{
class BuiltDataPlayer
{
public:
    explicit BuiltDataPlayer(const playworld::LogCapture& console) : m_Player(console) {}

    // The engine without graphics and the managed runtime.
    void StartRuntime() { ASSERT_TRUE(m_Player.StartRuntime()) << m_Player.Failure(); }

    // Builds the folder and starts the player on it with its first scene.
    void StartPlayer(const databuild::DataBuildOptions& options, databuild::DataBuildReport* report = nullptr)
    {
        ASSERT_TRUE(m_Player.StartPlayer(options, report)) << m_Player.Failure();
    }

    // Shuts the player down (every object gone when expectNoObjects), or the
    // runtime when no player started, and removes both folders.
    void Stop(bool expectNoObjects)
    {
        const bool started = m_Player.Started();
        EXPECT_TRUE(m_Player.Stop()) << m_Player.Failure();
        if (started && expectNoObjects)
        {
            EXPECT_EQ(Object::GetLiveObjectCount(), 0u);
        }
    }

    bool Started() const { return m_Player.Started(); }
    const std::string& Data() const { return m_Player.Data(); }

private:
    playworld::BuiltPlayer m_Player;
};
} // namespace built_player
