/*
 * Brings up the engine, the managed runtime and then a player, and takes them down again. The
 * calls go StartRuntime, StartPlayer, Stop; a start step returns false through Fail at its first
 * problem, and Stop picks its shutdown by whether m_Started was reached.
 */
#include "tools/playworld/BuiltPlayer.h"

#include "Runtime/Mono/ScriptingRuntime.h"
#include "core/files/FileUtilities.h"
#include "core/files/PathNameUtility.h"
#include "Runtime/player/PlayerStartup.h"

namespace playworld
{
// Returns false so that a caller can fail and record the reason in one expression.
bool BuiltPlayer::Fail(const char* step)
{
    m_Failure = std::string(step) + "\n" + m_Console.ConsoleText();
    return false;
}

bool BuiltPlayer::StartRuntime()
{
    if (!InitializeEngineNoGraphics())
        return Fail("the engine did not start");
    m_Plain = databuild::BuildTemporaryDataFolder();
    if (m_Plain.empty())
        return Fail("the plain Data folder was not built");
    const std::string managed = m_Plain + "/Managed";
    const char* argv[] = {"velto"};
    if (!InitializeScriptingRuntime(managed.c_str(), managed.c_str(), 1, argv))
        return Fail("the managed runtime did not start");
    return true;
}

bool BuiltPlayer::StartPlayer(const databuild::DataBuildOptions& options, databuild::DataBuildReport* report)
{
    m_Data = databuild::BuildTemporaryDataFolder(options, report);
    if (m_Data.empty())
        return Fail("the Data folder was not built");
    if (!PlayerInitEngineNoGraphics(m_Data, std::string(GetParentDirectory(m_Data))))
        return Fail("the player did not start on the Data folder");
    if (!PlayerInitEngineGraphics())
        return Fail("the player's graphics did not start");
    PlayerLoadFirstScene();
    // Set only after the first scene loads; an earlier failure makes Stop shut down just the
    // runtime.
    m_Started = true;
    return true;
}

bool BuiltPlayer::Stop()
{
    bool cleaned = true;
    // Fail runs only when the clean-up returns false, and its own false becomes the result.
    if (m_Started)
        cleaned = PlayerCleanup(true) || Fail("the player's clean-up failed");
    else if (IsScriptingRuntimeInitialized())
        ShutdownScriptingRuntime();
    ResetCurrentDirectory();
    // The folders go last, after whatever ran on them is shut down.
    databuild::RemoveTemporaryDataFolder(m_Data);
    databuild::RemoveTemporaryDataFolder(m_Plain);
    return cleaned;
}
} // namespace playworld
