#include <gtest/gtest.h>

#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/core/log/StartupShutdown.h"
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
} // namespace
