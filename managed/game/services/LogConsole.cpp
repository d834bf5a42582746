/*
 * Turns logged messages into an on-screen list. Start subscribes a delegate bound to HandleLog,
 * HandleLog appends one formatted line per message to the shared list, and OnGUI draws that list
 * and lets buttons hide or empty it. OnDestroy removes the subscription with the same delegate
 * object that Start kept in handler.
 */
#include "managed/game/services/LogConsole.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Screen.h"
#include "managed/engine-api/imgui/GUIControls.h"
#include "managed/engine-api/imgui/GUILayout.h"
#include "managed/engine-api/imgui/GUIStyles.h"
#include "managed/game/common/GameAssembly.h"

#include <string>

namespace Game
{
using namespace VeltoEngine;

namespace
{
const char* TypeName(LogType type)
{
    switch (type)
    {
    case LogType::Error:
        return "Error";
    case LogType::Assert:
        return "Assert";
    case LogType::Warning:
        return "Warning";
    case LogType::Log:
        return "Log";
    case LogType::Exception:
        return "Exception";
    }
    return "Log";
}

// Searches the registered methods of the class by name and keeps the hit in a static, so later
// calls skip the search. The name must match the registration at the end of the file, or the
// result is null.
const ambrel::Method* HandlerMethod()
{
    static const ambrel::Method* m = nullptr;
    if (m == nullptr)
        for (const ambrel::Method* candidate : ambrel::ClassOf<LogConsole>()->methods)
            if (candidate->name == "HandleLog")
                m = candidate;
    return m;
}
} // namespace

void LogConsole::Ctor()
{
    // HandleLog and OnGUI use the list without a null check, so it has to exist from construction
    // on.
    lines = ambrel::NewList(ambrel::FindClass(ambrel::GetCorlib(), "System", "String"));
}

void LogConsole::Start()
{
    // A console of every log line is a development tool.
    if (!Debug::get_isDebugBuild())
    {
        // On this path handler stays null, which tells OnDestroy that there is nothing to
        // unsubscribe.
        set_enabled(false);
        return;
    }
    handler = static_cast<LogCallback*>(ambrel::NewDelegate(ambrel::ClassOf<LogCallback>(), this, HandlerMethod()));
    Application::add_logMessageReceived(handler);
    DontDestroyOnLoad(get_gameObject());
}

void LogConsole::OnDestroy()
{
    if (handler != nullptr)
        Application::remove_logMessageReceived(handler);
    handler = nullptr;
}

void LogConsole::HandleLog(ambrel::String* message, ambrel::String*, LogType type)
{
    // Room is made before the add: at 200 lines the oldest goes, leaving 199, and the new line
    // brings the count back to 200.
    while (lines->size >= kMaxLines)
        ambrel::ListRemoveAt(lines, 0);
    ambrel::ListAdd(lines, ambrel::Concat(TypeName(type), kSeparator, message));
}

void LogConsole::OnGUI()
{
    // Without a skin (no built-in resources) there is nothing to draw with.
    GUISkin* skin = GUI::get_skin();
    if (skin == nullptr)
        return;
    if (!visible)
    {
        // The collapsed state draws this one button and returns, so the list appears from the next
        // GUI call on.
        if (GUIAutoLayout::Button(ambrel::NewString(kShowText), nullptr))
            visible = true;
        return;
    }
    if (GUIAutoLayout::Button(ambrel::NewString(kHideText), nullptr))
        visible = false;
    if (GUIAutoLayout::Button(ambrel::NewString(kClearText), nullptr))
        ambrel::ListClear(lines);
    GUIAutoLayout::BeginVertical(skin->GetStyle(ambrel::NewString(kGroupStyle)), nullptr);
    // The returned position is stored and passed in again on the next call; without that the view
    // would not keep its scroll position.
    scroll = GUIAutoLayout::BeginScrollView(
        scroll, GUIAutoLayout::Requests(GUIAutoLayout::Width(static_cast<float>(Screen::get_width()))));
    for (int32_t i = 0; i < lines->size; ++i)
        GUIAutoLayout::Label(static_cast<ambrel::String*>(ambrel::ListGet(lines, i)), nullptr);
    // The groups close in the reverse order of their opening.
    GUIAutoLayout::EndScrollView();
    GUIAutoLayout::EndVertical();
}
} // namespace Game

AMBREL_CLASSES(GameLogConsole)
{
    using namespace ambrel;
    using namespace Game;
    DefineClass<LogConsole>(kGameAssembly, kGameNamespace, "LogConsole")
        .Parent("VeltoEngine", "MonoBehaviour")
        .FieldOfGenericType("lines", TypeRef{"System.Collections.Generic", "List`1"}, {TypeRef{"System", "String"}},
                            detail::MemberOffset(&LogConsole::lines))
        .Field("scroll", &LogConsole::scroll)
        .Field("visible", &LogConsole::visible)
        .Field("handler", &LogConsole::handler, kFieldPrivate | kFieldNotSerialized)
        .Method<&LogConsole::Ctor>(".ctor")
        .Method<&LogConsole::HandleLog>("HandleLog");
}
