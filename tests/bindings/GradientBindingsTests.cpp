// Gradients and culling groups own native objects through their pointer
// field; finalizers release them on the finalizer thread while the main
// thread keeps working (run under the thread sanitizer).
#include "Runtime/bindings/GradientBindings.h"
#include "managed/engine-api/Gradients.h"
#include "managed/engine-api/Input.h"
#include "managed/engine-api/Objects.h"
#include "tests/bindings/BindingTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <vector>

namespace culltest
{
std::vector<int32_t> gIndices;
VeltoEngine::CullingGroup* gGroup = nullptr;

void OnStateChanged(VeltoEngine::CullingGroupEvent e)
{
    gIndices.push_back(e.m_Index);
    if (e.m_Index == 1 && gGroup != nullptr)
        gGroup->m_OnStateChanged = nullptr; // unsubscribes itself
}
} // namespace culltest

AMBREL_REGISTER(GradientBindingTestClasses)
{
    ambrel::DefineClass("BindingTests.dll", "BindingTests", "CullingListener", sizeof(ambrel::Object))
        .Method<&culltest::OnStateChanged>("OnStateChanged");
}

namespace
{
namespace VE = VeltoEngine;

class NativeOwners : public bindingtest::ScriptBindingTest
{
protected:
    template <typename T> static T* New() { return static_cast<T*>(ambrel::NewObject(VE::ManagedClassOf<T>())); }
};

// Made in a frame of its own so that no reference stays on the stack.
__attribute__((noinline)) void MakeGarbage(int gradients, int groups, int keyboards)
{
    for (int i = 0; i < gradients; ++i)
        static_cast<VE::Gradient*>(ambrel::NewObject(VE::ManagedClassOf<VE::Gradient>()))->Ctor();
    for (int i = 0; i < groups; ++i)
        static_cast<VE::CullingGroup*>(ambrel::NewObject(VE::ManagedClassOf<VE::CullingGroup>()))->m_Ptr =
            CreateNativeCullingGroup();
    for (int i = 0; i < keyboards; ++i)
        VE::TouchScreenKeyboard::Open(ambrel::NewString("text"), VE::TouchScreenKeyboardType::Default, true, false);
}

// Overwrites the stack below the caller, where the collector (conservative,
// it scans whole frames) would find stale copies of the garbage's addresses
// in the next calls' unused slots.
__attribute__((noinline)) void ScrubStaleReferences()
{
    volatile char scratch[16384];
    for (size_t i = 0; i < sizeof(scratch); ++i)
        scratch[i] = 0;
}

TEST_F(NativeOwners, FinalizersReleaseNativeObjectsWhileTheMainThreadWorks)
{
    const int gradientsBefore = GetLiveNativeGradientCount();
    bindingtest::LogRecorder log;
    for (int round = 0; round < 5; ++round)
    {
        MakeGarbage(200, 5, 20);
        ScrubStaleReferences();
        // The main thread keeps using gradients of its own meanwhile.
        auto* kept = New<VE::Gradient>();
        kept->Ctor();
        ambrel::CollectGarbage();
        for (int i = 0; i < 100; ++i)
        {
            auto* g = New<VE::Gradient>();
            g->Ctor();
            g->Cleanup();
        }
        ambrel::WaitForPendingFinalizers();
        kept->Cleanup();
    }
    ambrel::CollectGarbage();
    ambrel::WaitForPendingFinalizers();
    // The collector is conservative: most, not necessarily all, are gone.
    EXPECT_LT(GetLiveNativeGradientCount() - gradientsBefore, 200);
    EXPECT_GT(log.Count("Culling group was not disposed. You have to call Dispose explicitly from the main thread. "
                        "This will likely result in a crash."),
              0u);
}

TEST_F(NativeOwners, DisposedCullingGroupsReachTheirFinalizerQuietly)
{
    const int before = GetLiveNativeCullingGroupCount();
    auto* group = New<VE::CullingGroup>();
    group->m_Ptr = CreateNativeCullingGroup();
    EXPECT_EQ(GetLiveNativeCullingGroupCount(), before + 1);
    group->Dispose();
    group->Dispose();
    EXPECT_EQ(group->m_Ptr, nullptr);
    EXPECT_EQ(GetLiveNativeCullingGroupCount(), before);
}

TEST_F(NativeOwners, SendEventsStopsOnceTheHandlerUnsubscribes)
{
    auto* group = New<VE::CullingGroup>();
    ambrel::Class* listener = ambrel::FindClassInAnyImage("BindingTests", "CullingListener");
    group->m_OnStateChanged = static_cast<VE::CullingGroupStateChanged*>(
        ambrel::NewDelegate(VE::ManagedClassOf<VE::CullingGroupStateChanged>(), nullptr, listener->methods[0]));
    culltest::gGroup = group;
    VE::CullingGroupEvent events[4] = {{0, 0, 1, {}}, {1, 0, 1, {}}, {2, 0, 1, {}}, {3, 0, 1, {}}};
    VE::CullingGroup::SendEvents(group, events, 4);
    EXPECT_EQ(culltest::gIndices, (std::vector<int32_t>{0, 1}));
    VE::CullingGroup::SendEvents(group, events, 4); // no handler: nothing
    VE::CullingGroup::SendEvents(group, events, 0);
    EXPECT_EQ(culltest::gIndices.size(), 2u);
    EXPECT_EQ(apitest::ManagedExceptionOf([&] { VE::CullingGroup::SendEvents(nullptr, events, 1); }),
              "NullReferenceException");
    culltest::gGroup = nullptr;

    // The keyboard's platform table: supported here, not on platform 19.
    EXPECT_TRUE(VE::TouchScreenKeyboard::get_isSupported());
    EXPECT_FALSE(VE::TouchScreenKeyboard::IsSupportedOn(19));
}
} // namespace
