// The managed ad service: its six events add, remove and raise their
// handlers, refuse a handler of another delegate type, and are all cleared
// at once; its queries answer false through the bindings.
#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/ClassLibrary.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace adstest
{
std::vector<std::string> gCalls;
void First()
{
    gCalls.push_back("first");
}
void Second()
{
    gCalls.push_back("second");
}
void Completed(ambrel::String* item, bool skipped)
{
    gCalls.push_back(ambrel::StringToUTF8(item) + (skipped ? " skipped" : " watched"));
}
void Numbered(int32_t, bool) {}
} // namespace adstest

AMBREL_REGISTER(AdServiceTestClasses)
{
    ambrel::DefineClass("AdServiceTests.dll", "Tests", "AdsHandlers", sizeof(ambrel::Object))
        .Method<&adstest::First>("First")
        .Method<&adstest::Second>("Second")
        .Method<&adstest::Completed>("Completed")
        .Method<&adstest::Numbered>("Numbered");
}

namespace
{
const ambrel::Method* MethodOf(const ambrel::Class* k, const char* name, size_t params = 0)
{
    for (const ambrel::Method* m : k->methods)
        if (m->name == name && m->params.size() == params)
            return m;
    return nullptr;
}

class AdService : public ::testing::Test
{
protected:
    void SetUp() override
    {
        apitest::StartEngineApi();
        ads = ambrel::FindClassInAnyImage("VeltoEngine.Advertisements", "VeltoAdsInternal");
        ASSERT_NE(ads, nullptr);
        handlers = ambrel::FindClassInAnyImage("Tests", "AdsHandlers");
        callback = ambrel::FindClassInAnyImage("VeltoEngine", "AdsCallback");
        ambrel::Class* two = ambrel::FindClassInAnyImage("VeltoEngine", "AdsCallback`2");
        ambrel::Class* corlibString = ambrel::FindClass(ambrel::GetCorlib(), "System", "String");
        ambrel::Class* boolean = ambrel::FindClass(ambrel::GetCorlib(), "System", "Boolean");
        ambrel::Class* int32 = ambrel::FindClass(ambrel::GetCorlib(), "System", "Int32");
        stringFlag = ambrel::GetGenericInstance(two, {corlibString, boolean});
        intFlag = ambrel::GetGenericInstance(two, {int32, boolean});
        Call("RemoveAllEventHandlers");
        adstest::gCalls.clear();
    }
    void TearDown() override { Call("RemoveAllEventHandlers"); }
    // A static member of the service; the managed exception's class name, or "".
    std::string Call(const std::string& name, std::vector<void*> args = {})
    {
        const ambrel::Method* method = MethodOf(ads, name.c_str(), args.size());
        EXPECT_NE(method, nullptr) << name;
        if (method == nullptr)
            return "missing";
        return apitest::ManagedExceptionOf([&] {
            ambrel::Object* exception = nullptr;
            ambrel::Invoke(method, nullptr, args.empty() ? nullptr : args.data(), &exception);
            if (exception != nullptr)
                ambrel::Raise(exception);
        });
    }
    ambrel::Delegate* Handler(ambrel::Class* type, const char* name, size_t params = 0)
    {
        return ambrel::NewDelegate(type, nullptr, MethodOf(handlers, name, params));
    }

    ambrel::Class* ads = nullptr;
    ambrel::Class* handlers = nullptr;
    ambrel::Class* callback = nullptr;
    ambrel::Class* stringFlag = nullptr;
    ambrel::Class* intFlag = nullptr;
};

const char* const kPlainEvents[][2] = {{"onFetchCompleted", "CallFetchCompleted"},
                                       {"onFetchFailed", "CallFetchFailed"},
                                       {"onShow", "CallShow"},
                                       {"onHide", "CallHide"},
                                       {"onVideoStarted", "CallVideoStarted"}};
} // namespace

TEST_F(AdService, EachEventRaisesItsHandlersInOrderAndRemovesOneAtATime)
{
    for (const auto& event : kPlainEvents)
    {
        const std::string name = event[0];
        adstest::gCalls.clear();
        ambrel::Delegate* first = Handler(callback, "First");
        ambrel::Delegate* second = Handler(callback, "Second");
        EXPECT_EQ(Call(event[1]), "") << "no handler: nothing happens";
        EXPECT_EQ(Call("add_" + name, {first}), "");
        EXPECT_EQ(Call("add_" + name, {second}), "");
        EXPECT_EQ(Call(event[1]), "");
        EXPECT_EQ(adstest::gCalls, (std::vector<std::string>{"first", "second"})) << name;
        EXPECT_EQ(Call("remove_" + name, {first}), "");
        EXPECT_EQ(Call(event[1]), "");
        EXPECT_EQ(adstest::gCalls, (std::vector<std::string>{"first", "second", "second"})) << name;
        // A handler of another delegate type is refused.
        EXPECT_EQ(Call("add_" + name, {Handler(stringFlag, "Completed", 2)}), "InvalidCastException") << name;
    }
    // The events are apart: raising one calls only its own handlers.
    adstest::gCalls.clear();
    Call("add_onShow", {Handler(callback, "First")});
    Call("CallHide");
    EXPECT_EQ(adstest::gCalls, (std::vector<std::string>{"second"}));
}

TEST_F(AdService, TheVideoCompletedEventTakesAReferenceAndAFlag)
{
    EXPECT_EQ(Call("add_onVideoCompleted", {Handler(stringFlag, "Completed", 2)}), "");
    bool skipped = true;
    Call("CallVideoCompleted", {ambrel::NewString("rewarded"), &skipped});
    EXPECT_EQ(adstest::gCalls, std::vector<std::string>{"rewarded skipped"});
    // A value type first, or the no-argument callback, is not its type.
    EXPECT_EQ(Call("add_onVideoCompleted", {Handler(intFlag, "Numbered", 2)}), "InvalidCastException");
    EXPECT_EQ(Call("add_onVideoCompleted", {Handler(callback, "First")}), "InvalidCastException");
}

TEST_F(AdService, RemovingAllHandlersLeavesEveryRaiseSilent)
{
    for (const auto& event : kPlainEvents)
        Call(std::string("add_") + event[0], {Handler(callback, "First")});
    Call("add_onVideoCompleted", {Handler(stringFlag, "Completed", 2)});
    Call("RemoveAllEventHandlers");
    for (const auto& event : kPlainEvents)
        Call(event[1]);
    bool skipped = false;
    Call("CallVideoCompleted", {ambrel::NewString("x"), &skipped});
    EXPECT_TRUE(adstest::gCalls.empty());
}

TEST_F(AdService, TheServiceCallsReachTheBindingsWhichShowNothing)
{
    const ambrel::Method* show = MethodOf(ads, "Show", 3);
    const ambrel::Method* canShow = MethodOf(ads, "CanShowAds", 1);
    ASSERT_TRUE(show && canShow);
    ambrel::Object* exception = nullptr;
    void* showArgs[] = {ambrel::NewString("video"), ambrel::NewString("coins"), ambrel::NewString("")};
    ambrel::Object* shown = ambrel::Invoke(show, nullptr, showArgs, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_FALSE(*static_cast<bool*>(ambrel::Unbox(shown)));
    void* canArgs[] = {ambrel::NewString("video")};
    ambrel::Object* can = ambrel::Invoke(canShow, nullptr, canArgs, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_FALSE(*static_cast<bool*>(ambrel::Unbox(can)));
    bool on = true;
    int32_t level = 2;
    EXPECT_EQ(Call("Init", {ambrel::NewString("123"), &on, &on, ambrel::NewString("1.0")}), "");
    EXPECT_EQ(Call("SetLogLevel", {&level}), "");
    EXPECT_EQ(Call("SetCampaignDataURL", {ambrel::NewString("https://example.com/c")}), "");
    EXPECT_EQ(Call("RegisterNative"), "");
}
