#include "tests/bindings/BindingTestSupport.h"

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
        return ex->klass->name + ": " + (ex->message ? ambrel::StringToUTF8(ex->message) : std::string());
    }
    return std::string();
}

}
