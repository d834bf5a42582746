#pragma once
// An on-screen log for devices without a debugger, in development builds
// only: it collects the log's messages ("<type>: <message>", no stack
// traces) while the application runs, survives scene loads and draws the
// lines with the immediate-mode GUI in a scroll view that buttons show, hide
// and clear. It keeps the newest kMaxLines lines; in other builds it
// subscribes to nothing and draws nothing.
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/MathTypes.h"

#include <cstdint>

namespace Game
{
struct LogConsole : VeltoEngine::MonoBehaviour
{
    static constexpr int32_t kMaxLines = 200;
    static constexpr const char* kSeparator = ": ";
    static constexpr const char* kShowText = "Show log";
    static constexpr const char* kHideText = "Hide log";
    static constexpr const char* kClearText = "Clear log";
    static constexpr const char* kGroupStyle = "box";

    ambrel::List* lines; // of String, oldest first
    VeltoEngine::Vector2 scroll;
    bool visible;
    VeltoEngine::LogCallback* handler;

    void Ctor();
    void Start();
    void OnDestroy();
    void OnGUI();
    void HandleLog(ambrel::String* message, ambrel::String* stackTrace, VeltoEngine::LogType type);
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::LogConsole, "Game", "LogConsole")
