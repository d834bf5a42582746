/*
 * Checks that a refused condition returns early, logs its message to the callback and shows the
 * condition on the console. The fixture routes entries to CollectMessage, which stores them in a
 * static list that SetUp empties, while a separate capture reads the console.
 */
#include "core/log/Assert.h"
#include "core/log/StartupShutdown.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using velto::test::ScopedLogCapture;

std::vector<std::string>& CallbackMessages()
{
    static std::vector<std::string> messages;
    return messages;
}

void CollectMessage(const char* message, const char*, LogType)
{
    CallbackMessages().push_back(message);
}

int RefuseNegative(int value)
{
    // The macro fires when the condition is true, unlike an assertion: -3 returns -1, while 4
    // passes and returns 8.
    VELTO_FAIL_IF_V(value < 0, "Value must not be negative", -1);
    return value * 2;
}

int gVoidCalls = 0;
void RefuseNull(const int* pointer)
{
    VELTO_FAIL_IF(pointer == nullptr, std::string("Pointer is null"));
    ++gVoidCalls;
}

class AssertTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RunStartupEntries();
        SetStackTraceLogType(kStackTraceLogScriptOnly);
        CallbackMessages().clear();
        SetLogCallbackHook(&CollectMessage, true);
    }
    void TearDown() override { SetLogCallbackHook(nullptr, false); }
    ScopedLogCapture console{ScopedLogCapture::Source::kConsoleOnly};
};

TEST_F(AssertTest, RefusalLogsTheMessageUnchangedAndTheConditionOnTheConsole)
{
    EXPECT_EQ(RefuseNegative(-3), -1);
    ASSERT_EQ(CallbackMessages().size(), 1u);
    EXPECT_EQ(CallbackMessages()[0], "Value must not be negative");
    const std::vector<std::string> lines = console.TakeConsoleTexts();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Value must not be negative\nCondition \"value < 0\" is true."), std::string::npos);
    EXPECT_NE(lines[0].find("AssertTests.cpp"), std::string::npos);
}

TEST_F(AssertTest, PassingChecksLogNothingAndRunOn)
{
    EXPECT_EQ(RefuseNegative(4), 8);
    int value = 1;
    gVoidCalls = 0;
    RefuseNull(&value);
    // This call returns before the counter is raised, so the counter stays at 1 and one message is
    // logged.
    RefuseNull(nullptr);
    EXPECT_EQ(gVoidCalls, 1);
    ASSERT_EQ(CallbackMessages().size(), 1u);
    EXPECT_EQ(CallbackMessages()[0], "Pointer is null");
}

#if VELTO_ASSERTIONS_ENABLED
TEST(AssertDeathTest, FailedAssertionNamesTheConditionAndAborts)
{
    // The threadsafe style runs the test binary again for the death statement instead of carrying
    // on in a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int count = 3;
    EXPECT_DEATH(VELTO_ASSERT(count == 4), "Assertion failed: count == 4");
}
#endif
} // namespace
