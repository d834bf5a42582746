/*
 * Gives binding tests a started object model, a script manager, managed exceptions as text and a
 * record of logged messages. LogRecorder installs Capture as the log hook while it lives, and both
 * work on one global list under gLock. Recorders therefore must not overlap: a second one would
 * clear the first one's lines.
 */
#include "tests/Mono/bindings/BindingTestSupport.h"

#include "Platform/ambrel/Ambrel.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/core/log/StartupShutdown.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/player/RegistrationLists.h"

namespace bindingtest
{
namespace
{
std::mutex gLock;
std::vector<LogLine> gLines;
LogPreprocessHook gPrevious = nullptr;

void Capture(const std::string& message, std::string&, std::string&, int, std::string&, int&, LogMode mode, int)
{
    std::lock_guard<std::mutex> lock(gLock);
    gLines.push_back(LogLine{message, mode});
}
}

void StartObjectModel()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    StartObjectModelClasses();
}

void InstallMonoManager()
{
    // Keeps a manager that is already there, so repeated calls are harmless.
    if (GetMonoManagerPtr() != nullptr)
        return;
    MonoManager* manager = NewObject<MonoManager>();
    manager->GetAssemblyNames() = {"VeltoEngine.dll"};
    manager->PostLoad(kPostLoadFromFile);
    SetManagerSlot(kMonoManagerSlot, manager);
}

std::string ExceptionMessage(const std::function<void()>& fn)
{
    try
    {
        fn();
    }
    catch (const ambrel::ManagedException& e)
    {
        auto* ex = static_cast<ambrel::Exception*>(e.GetObject());
        // An exception without a message gives "Class: ", which still differs from the empty
        // result for no exception.
        return ex->klass->name + ": " + (ex->message ? ambrel::StringToUTF8(ex->message) : std::string());
    }
    return std::string();
}

LogRecorder::LogRecorder()
{
    std::lock_guard<std::mutex> lock(gLock);
    gLines.clear();
    // The earlier hook is kept so that the destructor can put it back.
    gPrevious = SetLogPreprocessHook(&Capture);
}

LogRecorder::~LogRecorder()
{
    SetLogPreprocessHook(gPrevious);
}

std::vector<LogLine> LogRecorder::Lines() const
{
    std::lock_guard<std::mutex> lock(gLock);
    return gLines;
}

size_t LogRecorder::Count(const std::string& message) const
{
    // Counts whole-text matches, not parts of a line.
    size_t n = 0;
    for (const LogLine& line : Lines())
        n += line.message == message;
    return n;
}
}
