// Exceptions no script caught reach the engine API's handler, which logs each
// level of the chain as an error (reported here from a worker thread, where
// the engine does not stop the game).
#include "Platform/ambrel/ClassLibrary.h"
#include "tests/bindings/BindingTestSupport.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{
TEST(UnhandledExceptions, EachLevelOfTheChainIsLoggedAsAnError)
{
    bindingtest::StartScriptBindings();
    // Loading the scripting assemblies (the script manager above) subscribed
    // the handler, once.
    bindingtest::LogRecorder log;
    ambrel::Exception* inner =
        ambrel::NewException(ambrel::GetCorlib(), "System", "ArgumentException", "the inner cause");
    ambrel::Exception* outer =
        ambrel::NewException(ambrel::GetCorlib(), "System", "InvalidOperationException", "the outer failure");
    outer->innerException = inner;
    bool reported = false;
    std::thread worker(
        [&]
        {
            ambrel::Thread* attached = ambrel::AttachThread(ambrel::GetDomain());
            reported = ambrel::ReportUnhandledException(outer, false);
            ambrel::DetachThread(attached);
        });
    worker.join();
    EXPECT_TRUE(reported);
    size_t unhandled = 0, innerLines = 0;
    for (const bindingtest::LogLine& line : log.Entries())
    {
        if (line.message.rfind("Unhandled Exception: ", 0) == 0 &&
            line.message.find("the outer failure") != std::string::npos)
            ++unhandled;
        if (line.message.rfind("Inner Exception: ", 0) == 0 &&
            line.message.find("the inner cause") != std::string::npos)
            ++innerLines;
    }
    EXPECT_EQ(unhandled, 1u);
    EXPECT_EQ(innerLines, 1u);
}
} // namespace
