#include <gtest/gtest.h>

#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "core/log/StartupShutdown.h"
#include "Runtime/loop/PlayerLoopOrder.h"
#include "Runtime/player/EngineRegistration.h"

namespace
{
// The test program's entry has registered the engine once already.
TEST(EngineRegistration, RegistersOnlyOnce)
{
    const int32_t entries = GetStartupShutdownEntryCount();
    const size_t calls = GetInternalCallStubCount();
    RegisterEngineModules();
    RegisterEngineModules();
    EXPECT_EQ(GetStartupShutdownEntryCount(), entries);
    EXPECT_EQ(GetInternalCallStubCount(), calls);
}

// One call of each binding file: a file left out of the bindings' registration
// loses all of its calls.
TEST(EngineRegistration, EveryBindingFileReachesTheRegistry)
{
    RegisterAllInternalCalls();
    const char* const kOnePerFile[] = {
        "VeltoEngine.Advertisements.VeltoAdsInternal::Init",
        "VeltoEngine.Application::Quit",
        "VeltoEngine.Gizmos::INTERNAL_CALL_DrawLine",
        "VeltoEngine.Input::GetKeyInt",
        "VeltoEngine.LayerMask::NameToLayer",
        "VeltoEngine.Mathf::LinearToGammaSpace",
        "VeltoEngine.MonoBehaviour::StartCoroutine_Auto",
        "VeltoEngine.Object::ToString",
        "VeltoEngine.SystemInfo::get_deviceModel",
        "VeltoEngine.Time::get_time",
        "VeltoEngine.RectTransform::INTERNAL_set_pivot",
    };
    for (const char* name : kOnePerFile)
        EXPECT_NE(LookupInternalCall(name), nullptr) << name;
}
// The modules add their own player-loop steps from their registration.
TEST(EngineRegistration, ModulesAddTheirPlayerLoopSteps)
{
    const PlayerLoopCallbackEntry kAdded[] = {
        {kStagePreUpdate, kOrderWind, nullptr},
        {kStageFixedPhysics, kOrderPhysics2D, nullptr},
        {kStageInterpolate, kOrderPhysics2D, nullptr},
    };
    for (const PlayerLoopCallbackEntry& step : kAdded)
        EXPECT_NE(FindPlayerLoopCallback(step.stage, step.order), nullptr) << step.stage << " " << step.order;
}

// One class of each assembly the engine's registration lists: a list left out
// of it loses its whole assembly.
TEST(EngineRegistration, EveryManagedAssemblyReachesTheRegistry)
{
    const struct
    {
        const char* image;
        const char* nameSpace;
        const char* name;
    } kOnePerAssembly[] = {
        {"mscorlib.dll", "System", "Object"},
        {"VeltoEngine.dll", "VeltoEngine", "MonoBehaviour"},
        {"Assembly - Sample.dll", "Sample", "Launcher"},
    };
    for (const auto& entry : kOnePerAssembly)
    {
        ambrel::Image* image = ambrel::FindImage(entry.image);
        ASSERT_NE(image, nullptr) << entry.image;
        EXPECT_NE(ambrel::FindClass(image, entry.nameSpace, entry.name), nullptr) << entry.name;
    }
}

void DefineLateClass()
{
    ambrel::DefineClass("Late.dll", "Late", "Late", sizeof(ambrel::Object));
}

// Once the registry is built, listing the same blocks again does nothing and
// a new block stops the process instead of going missing.
TEST(EngineRegistrationDeathTest, ClassesAddedAfterTheRegistryIsBuiltStopTheProcess)
{
    ASSERT_NE(ambrel::FindImage("VeltoEngine.dll"), nullptr);
    ambrel::RegisterClassLibrary();
    EXPECT_DEATH(ambrel::AddRegistrationFunction(&DefineLateClass),
                 "classes registered after the class registry was built");
}
} // namespace
