// The worked example of docs/managed-code.md, compiled from the page (see
// deps.cmake) and run.
#include "ManagedCodeExample.managed.inc"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "tests/Mono/MonoTestSupport.h"

#include <gtest/gtest.h>

namespace
{
TEST(ManagedCodeExample, TheGuideExampleRuns)
{
    monotest::StartBridgeForTests();
    // The count is static and outlives a run, so it is cleared before the example creates its
    // object. The check for exactly 1 below relies on that.
    game::Counter::s_Created = 0;

#include "ManagedCodeExample.engine.inc"

    // counterClass, gameImage, counter, sum and steps come from the included page code, so
    // renaming them in the guide breaks the checks from here on.
    ASSERT_NE(counterClass, nullptr);
    EXPECT_TRUE(ScriptingHasAttribute(counterClass, GetScriptingClassFromImage(gameImage, "Game", "TrackedAttribute")));
    ScriptingFieldPtr label = ScriptingClassGetFieldByName(counterClass, "label");
    EXPECT_TRUE(ScriptingFieldHasAttribute(counterClass, label,
                                           GetScriptingClassFromImage(gameImage, "Game", "TrackedAttribute")));
    EXPECT_FALSE(ScriptingFieldIsPublic(ScriptingFieldGetFlags(label)));
    EXPECT_EQ(ScriptingFieldGetOffset(ScriptingClassGetFieldByName(counterClass, "range")), 32);
    EXPECT_EQ(game::Counter::s_Created, 1);

    // Has to stop the test on null, since the next check reads through the pointer.
    ASSERT_NE(sum, nullptr);
    // The result is a boxed integer: its value lies behind the 16-byte object header.
    EXPECT_EQ(*reinterpret_cast<int32_t*>(reinterpret_cast<char*>(sum) + 16), 10) << "clamped natively";
    EXPECT_EQ(steps, 10);
    EXPECT_EQ(reinterpret_cast<game::Counter*>(counter)->count, 0);

    // The interface method dispatches to the class's own.
    ScriptingClassPtr disposable = GetScriptingClassFromImage(GetCorlibImage(), "System", "IDisposable");
    EXPECT_TRUE(ScriptingClassIsSubclassOf(counterClass, disposable));
    ScriptingMethodPtr dispose =
        ScriptingObjectGetVirtualMethod(counter, FindScriptingMethod(disposable, "Dispose", 0));
    EXPECT_EQ(ScriptingMethodGetClass(dispose), counterClass);
    ScriptingInvocation reset = ScriptingInvocation::ConstructForClass(counterClass, "Reset");
    // Reset is static, so the class alone is enough to build the invocation.
    EXPECT_FALSE(ScriptingMethodIsInstance(reset.method));
}
} // namespace
