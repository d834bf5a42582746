#pragma once
// Engine start-up and shutdown in the stages the player entry points drive:
// runtime, engine without graphics (data folder known), engine graphics, the
// first scene, then the quit path. Also the small player services that hang
// on the same state: pause and focus, the target frame rate, the loaded-level
// queries, the built-in resource path remaps and the native plug-in registry.
// Everything here runs on the main thread; a false result means the caller
// ends the process with exit code 1 (the stage has printed why).
#include "core/base/Service.h"
#include "core/memory/EngineString.h"

#include <cstdint>
#include <string>

class WWW;

enum PlayerPauseState : int32_t
{
    kPlayerRunning = 0,
    kPlayerPaused = 1,
    kPlayerPausedForQuit = 2, // quitting, or paused by the system
};

struct PlayerState
{
    WWW* hardwareStatisticsRequest = nullptr; // owned; released by PlayerCleanup
    int32_t pauseState = kPlayerRunning;
    int8_t focusMessagesEnabled = -1; // -1 until first computed
};
PlayerState& GetPlayerState();

void RuntimeInitialize(int argc, const char* const* argv);
bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& appPath);
bool InitializeEngineNoGraphics();
bool PlayerInitEngineGraphics();
bool InitializeEngineGraphics();
void PlayerLoadFirstScene();

void SetPlayerPause(int32_t state);
int32_t GetPlayerPause();
void SetPlayerFocus(bool focused);

// True when the quit goes ahead.
bool NotifyPlayerQuit(bool force);
bool PlayerCleanup(bool force);
void CleanupEngine();
void CleanupEngineGraphics();
void DestroyAllObjectsAtShutdown();
void RuntimeCleanup();

bool IsRuntimeInitialized();
bool IsEngineGraphicsInitialized();

// Initial -1. The setter passes the value on to the shell.
int32_t GetTargetFrameRate();
void SetTargetFrameRate(int32_t frameRate);
// The shell's frame-rate listener (its ShellNotifyFramerateChange),
// Service<const TargetFrameRateListener>: the platform layer fills it at
// engine start.
struct TargetFrameRateListener
{
    void (*changed)(int32_t frameRate);
};

EngineString GetLoadedLevelName();
int32_t GetLevelCount();

// The pause between the steps of a forced load completion.
void SleepForLoadingStep();

// The built-in resources file is "velto default resources" of the data
// folder: <appPath>/Data, or the data folder given, whatever its name.
void SetupBuiltinResourcePaths(const std::string& appPath, const std::string& dataFolder = std::string());

// Native plug-ins: nothing in this program adds one.
typedef void (*PluginRenderEventFunc)(int eventId);
struct AudioEffectDefinition;
typedef int (*PluginAudioEffectQueryFunc)(AudioEffectDefinition*** definitions);
struct NativePluginRecord
{
    EngineString name;
    PluginRenderEventFunc renderEvent = nullptr;
    PluginAudioEffectQueryFunc audioEffects = nullptr;
};
void InvokePluginRenderEvent(int eventId);
int GetPluginCount();
int GetPluginAudioEffectDefinitions(int index, AudioEffectDefinition*** definitions);
