/*
 * Brings up what a binding test needs to call scripts, and turns managed exceptions into text that
 * a test can compare. The engine API starts first, then the object model, then the MonoManager.
 * Test worlds go on to choose their script assemblies, whose images and common classes are kept
 * here between calls and lent to the scripting manager.
 */
#include "tests/bindings/BindingTestSupport.h"

#include "Platform/ambrel/Ambrel.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "core/log/StartupShutdown.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/player/RegistrationLists.h"

namespace bindingtest
{
namespace
{
}

void StartScriptBindings()
{
    apitest::StartEngineApi();
    StartObjectModel();
    InstallMonoManager();
}

void UseScriptAssemblies(std::initializer_list<const char*> assemblies)
{
    // The scripting manager is given pointers to images and common, so both must outlive the call.
    // Later calls change them in place.
    static std::vector<ScriptingImagePtr> images;
    static CommonScriptingClasses common;
    static std::vector<std::string> filledFor;
    {
        // The manager's look-ups of engine classes not built yet log.
        velto::test::ScopedLogCapture quiet(velto::test::ScopedLogCapture::Source::kCallback,
                                            velto::test::ScopedLogCapture::Console::kSilence);
        InstallMonoManager();
    }
    images.clear();
    const std::vector<std::string> names(assemblies.begin(), assemblies.end());
    // An assembly that does not open is left out without an error.
    for (const std::string& name : names)
        if (ScriptingImagePtr image = ScriptingOpenAssembly(GetScriptingDomain(), name.c_str()))
            images.push_back(image);
    SetScriptingManagerTables(&images, &common);
    // Order counts in this comparison, so the same names in another order fill the classes again.
    if (filledFor != names)
    {
        // Entries of the managed API not built yet log; they do not matter here.
        velto::test::ScopedLogCapture quiet(velto::test::ScopedLogCapture::Source::kCallback,
                                            velto::test::ScopedLogCapture::Console::kSilence);
        common = CommonScriptingClasses();
        FillCommonScriptingClasses(common);
        filledFor = names;
    }
    if (GetTagManagerPtr() == nullptr)
    {
        TagManager* tags = NewObject<TagManager>();
        tags->Reset();
        SetManagerSlot(kTagManagerSlot, tags);
    }
}

std::string ExceptionMessage(const std::function<void()>& fn)
{
    try
    {
        fn();
    }
    catch (const ambrel::ManagedException& e)
    {
        // Other C++ exceptions pass through to the caller. A null message still leaves the class
        // name, colon and space, as in "NullReferenceException: ".
        auto* ex = static_cast<ambrel::Exception*>(e.GetObject());
        return ex->klass->name + ": " + (ex->message ? ambrel::StringToUTF8(ex->message) : std::string());
    }
    return std::string();
}

}
