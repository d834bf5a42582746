// Threaded log handlers: CallLogCallback runs on whichever thread logged while
// the main thread adds, removes and replaces the handlers (run under the
// thread sanitizer, this checks the handler fields are published safely).
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Objects.h"
#include "tests/bindings/BindingTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace logthreadtest
{
// The handlers run on several threads at once, so the counters are atomic. Relaxed increments are
// enough, because the totals are checked after the threads are joined and the joins supply the
// ordering.
std::atomic<int> gFirst{0};
std::atomic<int> gSecond{0};

// A call counts only if its message arrived non-empty, so a lost string shows up as a missing
// count and not as a crash.
void OnFirst(ambrel::String* condition, ambrel::String*, VeltoEngine::LogType)
{
    if (condition != nullptr && condition->length > 0)
        gFirst.fetch_add(1, std::memory_order_relaxed);
}
void OnSecond(ambrel::String* condition, ambrel::String*, VeltoEngine::LogType)
{
    if (condition != nullptr && condition->length > 0)
        gSecond.fetch_add(1, std::memory_order_relaxed);
}
} // namespace logthreadtest

// The handlers are registered as methods of a managed class so that Handler can find them by name
// and wrap them in delegates.
AMBREL_REGISTER(LogCallbackThreadTestClasses)
{
    ambrel::DefineClass("BindingTests.dll", "BindingTests", "ThreadedLogListener", sizeof(ambrel::Object))
        .Method<&logthreadtest::OnFirst>("OnFirst")
        .Method<&logthreadtest::OnSecond>("OnSecond");
}

namespace
{
namespace VE = VeltoEngine;
using namespace logthreadtest;

// Builds a delegate with no target object, since the handlers are plain functions. An unknown
// method name gives null, which the test asserts against before using the result.
VE::LogCallback* Handler(const char* method)
{
    ambrel::Class* listener = ambrel::FindClassInAnyImage("BindingTests", "ThreadedLogListener");
    for (const ambrel::Method* m : listener->methods)
        if (m->name == method)
            return static_cast<VE::LogCallback*>(
                ambrel::NewDelegate(VE::ManagedClassOf<VE::LogCallback>(), nullptr, m));
    return nullptr;
}

TEST(LogCallbackThreads, HandlersSwappedOnTheMainThreadWhileFourThreadsLog)
{
    bindingtest::StartScriptBindings();
    VE::LogCallback* first = Handler("OnFirst");
    VE::LogCallback* second = Handler("OnSecond");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    VE::Application::RegisterLogCallbackThreaded(first);

    constexpr int kThreads = 4;
    constexpr int kCallsPerThread = 2000;
    std::atomic<bool> go{false};
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&]
            {
                // A worker attaches to the domain before it makes its first managed string and
                // detaches as its last step, after all managed calls.
                ambrel::Thread* attached = ambrel::AttachThread(ambrel::GetDomain());
                ambrel::String* text = ambrel::NewString("from a worker");
                ambrel::String* trace = ambrel::NewString("");
                // The workers wait here so that they start logging together, while the main thread
                // is already heading for its loop. The acquire load pairs with the release store
                // to go.
                while (!go.load(std::memory_order_acquire))
                    std::this_thread::yield();
                for (int i = 0; i < kCallsPerThread; ++i)
                    VE::Application::CallLogCallback(text, trace, VE::LogType::Log, false);
                // Counted after the last log call, so the main thread keeps swapping handlers for
                // as long as any worker may still be logging.
                finished.fetch_add(1);
                ambrel::DetachThread(attached);
            });
    go.store(true, std::memory_order_release);
    // The main thread keeps changing the handlers until every worker is done.
    for (int round = 0; finished.load() < kThreads; ++round)
    {
        // Rounds 0, 1 and 2 add second, remove it, and then register second; round 5 registers
        // first instead. Adding, removing and replacing thus all race with the workers.
        if (round % 3 == 0)
            VE::Application::add_logMessageReceivedThreaded(second);
        else if (round % 3 == 1)
            VE::Application::remove_logMessageReceivedThreaded(second);
        else
            VE::Application::RegisterLogCallbackThreaded(round % 2 ? first : second);
    }
    for (std::thread& t : threads)
        t.join();
    // How many calls reach which handler depends on timing, so only a non-zero total can be asked
    // for.
    EXPECT_GT(gFirst.load() + gSecond.load(), 0);

    // Settled: one handler, every call reaches it exactly once.
    VE::Application::RegisterLogCallback(nullptr);
    // The racing loop stops at an arbitrary round, so which handlers are still attached is
    // unknown. Both are removed until the field is null, or the exact counts below would be off.
    while (VE::Application::s_LogCallbackHandlerThreaded != nullptr)
    {
        VE::Application::remove_logMessageReceivedThreaded(second);
        VE::Application::remove_logMessageReceivedThreaded(first);
    }
    VE::Application::RegisterLogCallbackThreaded(first);
    // The workers have been joined by now, so no late call can add to a counter after its reset.
    gFirst = 0;
    gSecond = 0;
    std::thread settled(
        [&]
        {
            ambrel::Thread* attached = ambrel::AttachThread(ambrel::GetDomain());
            for (int i = 0; i < 10; ++i)
                VE::Application::CallLogCallback(ambrel::NewString("x"), nullptr, VE::LogType::Log, false);
            ambrel::DetachThread(attached);
        });
    settled.join();
    EXPECT_EQ(gFirst.load(), 10);
    EXPECT_EQ(gSecond.load(), 0);
    VE::Application::RegisterLogCallback(nullptr);
}
} // namespace
