// Callback delegates and the API's marker attributes.
#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Objects.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace markertest
{
std::vector<std::string> gOrder;
void First()
{
    gOrder.push_back("first");
}
void Second()
{
    gOrder.push_back("second");
}
// A StringFlagCallback handler: records its arguments and its thread.
std::mutex gAsyncLock;
std::vector<std::string> gAsyncCalls;
std::thread::id gAsyncThread;
void OnStringFlag(ambrel::String* text, bool flag)
{
    std::lock_guard<std::mutex> l(gAsyncLock);
    gAsyncCalls.push_back(ambrel::StringToUTF8(text) + (flag ? " true" : " false"));
    gAsyncThread = std::this_thread::get_id();
}
void OnStringFlagThrows(ambrel::String*, bool)
{
    ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "InvalidOperationException", "handler failed"));
}
std::atomic<int> gCompletions{0};
// A native handler behind a StringFlagCallback.
std::string gNativeText;
int gNativeFlag = -1;
extern "C" void NativeStringFlag(const char* text, int flag)
{
    gNativeText = text ? text : "(null)";
    gNativeFlag = flag;
}
void OnCompleted(ambrel::Object*)
{
    gCompletions.fetch_add(1);
}
} // namespace markertest

AMBREL_REGISTER(ApiMarkerTestClasses)
{
    ambrel::DefineClass("MarkerTests.dll", "Tests", "AdsListener", sizeof(ambrel::Object))
        .Method<&markertest::First>("First")
        .Method<&markertest::Second>("Second")
        .Method<&markertest::OnStringFlag>("OnStringFlag")
        .Method<&markertest::OnStringFlagThrows>("OnStringFlagThrows")
        .Method<&markertest::OnCompleted>("OnCompleted");
}

namespace
{
const ambrel::Method* MethodOf(ambrel::Class* k, const char* name, size_t params = 0)
{
    for (const ambrel::Method* m : k->methods)
        if (m->name == name && m->params.size() == params)
            return m;
    return nullptr;
}

TEST(CallbackDelegates, CombinedHandlersRunInTheOrderAdded)
{
    apitest::StartEngineApi();
    ambrel::Class* ads = ambrel::FindClass(ambrel::FindImage("VeltoEngine.dll"), "VeltoEngine", "AdsCallback");
    ambrel::Class* listener = ambrel::FindClassInAnyImage("Tests", "AdsListener");
    ASSERT_NE(ads, nullptr);
    ambrel::Delegate* first = ambrel::NewDelegate(ads, nullptr, MethodOf(listener, "First"));
    ambrel::Delegate* second = ambrel::NewDelegate(ads, nullptr, MethodOf(listener, "Second"));
    ambrel::Delegate* both = ambrel::CombineDelegates(ambrel::CombineDelegates(first, second), first);
    ambrel::Object* exception = nullptr;
    ambrel::InvokeDelegate(both, nullptr, &exception);
    EXPECT_EQ(markertest::gOrder, (std::vector<std::string>{"first", "second", "first"}));
    // Removal takes the last occurrence.
    markertest::gOrder.clear();
    ambrel::InvokeDelegate(ambrel::RemoveDelegate(both, first), nullptr, &exception);
    EXPECT_EQ(markertest::gOrder, (std::vector<std::string>{"first", "second"}));
}

// BeginInvoke runs the list on another thread with the arguments boxed;
// EndInvoke waits and hands on the handler's exception, once.
TEST(CallbackDelegates, BeginInvokeRunsTheCallElsewhereAndEndInvokeWaitsForIt)
{
    apitest::StartEngineApi();
    ambrel::Class* callbackClass =
        ambrel::FindClass(ambrel::FindImage("VeltoEngine.dll"), "VeltoEngine", "StringFlagCallback");
    ambrel::Class* listener = ambrel::FindClassInAnyImage("Tests", "AdsListener");
    ambrel::Class* asyncCallback = ambrel::FindClass(ambrel::GetCorlib(), "System", "AsyncCallback");
    ASSERT_TRUE(callbackClass && listener && asyncCallback);
    const ambrel::Method* begin = MethodOf(callbackClass, "BeginInvoke", 4);
    const ambrel::Method* end = MethodOf(callbackClass, "EndInvoke", 1);
    ASSERT_TRUE(begin && end);
    ambrel::Delegate* handler = ambrel::NewDelegate(callbackClass, nullptr, MethodOf(listener, "OnStringFlag", 2));
    ambrel::Delegate* both = ambrel::CombineDelegates(handler, handler);
    ambrel::Delegate* done = ambrel::NewDelegate(asyncCallback, nullptr, MethodOf(listener, "OnCompleted", 1));

    bool flag = true;
    void* args[] = {ambrel::NewString("ready"), &flag, done, nullptr};
    ambrel::Object* exception = nullptr;
    ambrel::Object* result = ambrel::Invoke(begin, both, args, &exception);
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(result, nullptr);
    void* endArgs[] = {result};
    ambrel::Invoke(end, both, endArgs, &exception);
    EXPECT_EQ(exception, nullptr);
    {
        std::lock_guard<std::mutex> l(markertest::gAsyncLock);
        EXPECT_EQ(markertest::gAsyncCalls, (std::vector<std::string>{"ready true", "ready true"}));
        EXPECT_NE(markertest::gAsyncThread, std::this_thread::get_id());
    }
    // A second EndInvoke of the same call is refused.
    ambrel::Invoke(end, both, endArgs, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->klass->name, "InvalidOperationException");

    ambrel::Delegate* throws =
        ambrel::NewDelegate(callbackClass, nullptr, MethodOf(listener, "OnStringFlagThrows", 2));
    void* throwArgs[] = {ambrel::NewString("x"), &flag, nullptr, nullptr};
    ambrel::Object* failing = ambrel::Invoke(begin, throws, throwArgs, &exception);
    ASSERT_NE(failing, nullptr);
    void* failingArgs[] = {failing};
    ambrel::Invoke(end, throws, failingArgs, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->klass->name, "InvalidOperationException");
    for (int i = 0; i < 200 && markertest::gCompletions.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(markertest::gCompletions.load(), 1) << "the callback runs after the call";
}

// A delegate over a native function converts its arguments; one whose
// arguments cannot go to native code is refused with the type named.
TEST(CallbackDelegates, NativeFunctionsBehindDelegates)
{
    apitest::StartEngineApi();
    ambrel::Image* engine = ambrel::FindImage("VeltoEngine.dll");
    ambrel::Class* callbackClass = ambrel::FindClass(engine, "VeltoEngine", "StringFlagCallback");
    ambrel::Delegate* native =
        ambrel::GetDelegateForFunctionPointer(reinterpret_cast<void*>(&markertest::NativeStringFlag), callbackClass);
    ASSERT_NE(native, nullptr);
    bool flag = true;
    void* args[] = {ambrel::NewString("grüße"), &flag};
    ambrel::Object* exception = nullptr;
    ambrel::InvokeDelegate(native, args, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(markertest::gNativeText, "grüße");
    EXPECT_EQ(markertest::gNativeFlag, 1);
    void* nullText[] = {nullptr, &flag};
    ambrel::InvokeDelegate(native, nullText, &exception);
    EXPECT_EQ(markertest::gNativeText, "(null)");

    ambrel::Class* reapply = nullptr;
    for (ambrel::Class* k : engine->classes)
        if (k->name == "ReapplyDrivenProperties")
            reapply = k;
    ASSERT_NE(reapply, nullptr);
    try
    {
        ambrel::GetDelegateForFunctionPointer(reinterpret_cast<void*>(&markertest::NativeStringFlag), reapply);
        ADD_FAILURE() << "an engine-object argument cannot be marshalled";
    }
    catch (const ambrel::ManagedException& e)
    {
        auto* thrown = static_cast<ambrel::Exception*>(e.GetObject());
        EXPECT_EQ(thrown->klass->name, "NotSupportedException");
        EXPECT_EQ(ambrel::StringToUTF8(thrown->message), "Cannot marshal type 'VeltoEngine.RectTransform'.");
    }
}

TEST(ApiAttributes, DefaultValuesCompareByTheirValue)
{
    apitest::StartEngineApi();
    ambrel::Class* k =
        ambrel::FindClass(ambrel::FindImage("VeltoEngine.dll"), "VeltoEngine.Internal", "DefaultValueAttribute");
    ASSERT_NE(k, nullptr);
    auto make = [&](const char* text)
    {
        ambrel::Object* a = ambrel::NewObject(k);
        void* args[] = {text ? ambrel::NewString(text) : nullptr};
        ambrel::Object* exception = nullptr;
        ambrel::Invoke(MethodOf(k, ".ctor", 1), a, args, &exception);
        return a;
    };
    auto equals = [&](ambrel::Object* a, ambrel::Object* b)
    {
        void* args[] = {b};
        ambrel::Object* exception = nullptr;
        return *static_cast<bool*>(ambrel::Unbox(ambrel::Invoke(MethodOf(k, "Equals", 1), a, args, &exception)));
    };
    auto hash = [&](ambrel::Object* a)
    {
        ambrel::Object* exception = nullptr;
        return *static_cast<int32_t*>(
            ambrel::Unbox(ambrel::Invoke(MethodOf(k, "GetHashCode"), a, nullptr, &exception)));
    };
    ambrel::Object* zero = make("0");
    EXPECT_TRUE(equals(zero, make("0")));
    EXPECT_FALSE(equals(zero, make("1.0F")));
    EXPECT_TRUE(equals(make(nullptr), make(nullptr)));
    EXPECT_FALSE(equals(zero, make(nullptr)));
    EXPECT_FALSE(equals(zero, ambrel::NewString("0"))) << "only another DefaultValue can be equal";
    EXPECT_EQ(hash(zero), hash(make("0")));
}
} // namespace

namespace
{
// The attributes the player carries as data: their bases and what their
// constructors leave in the fields.
TEST(ApiAttributes, DataAttributesKeepTheirConstructorArguments)
{
    apitest::StartEngineApi();
    ambrel::Image* engine = ambrel::FindImage("VeltoEngine.dll");
    ambrel::Class* attribute = ambrel::FindClass(ambrel::GetCorlib(), "System", "Attribute");
    ambrel::Class* property = ambrel::FindClass(engine, "VeltoEngine", "PropertyAttribute");
    const struct
    {
        const char* name;
        bool decoration;
    } classes[] = {{"AddComponentMenu", false}, {"ContextMenu", false},         {"Tooltip", true},
                   {"Space", true},             {"Header", true},              {"RangeAttribute", true},
                   {"TextArea", true},          {"IntFieldMarker", false},     {"IntTagAttribute", false},
                   {"FieldMarker", false},      {"ComponentClassMarker", false}, {"EngineMemberMarker", false},
                   {"InternalCallMarker", false}};
    for (const auto& c : classes)
    {
        ambrel::Class* k = ambrel::FindClass(engine, "VeltoEngine", c.name);
        ASSERT_NE(k, nullptr) << c.name;
        EXPECT_TRUE(ambrel::IsSubclassOf(k, c.decoration ? property : attribute)) << c.name;
    }
    auto construct = [&](const char* name, std::initializer_list<void*> args) -> ambrel::Object*
    {
        ambrel::Class* k = ambrel::FindClass(engine, "VeltoEngine", name);
        ambrel::Object* a = ambrel::NewObject(k);
        std::vector<void*> params(args);
        ambrel::Object* exception = nullptr;
        ambrel::Invoke(MethodOf(k, ".ctor", params.size()), a, params.data(), &exception);
        EXPECT_EQ(exception, nullptr) << name;
        return a;
    };
    auto field = [](ambrel::Object* o, const char* name) -> void*
    {
        for (const ambrel::Field* f : o->klass->fields)
            if (f->name == name)
                return reinterpret_cast<char*>(o) + f->offset;
        return nullptr;
    };
    EXPECT_EQ(*static_cast<float*>(field(construct("Space", {}), "height")), 8.0f);
    float height = 3.0f;
    EXPECT_EQ(*static_cast<float*>(field(construct("Space", {&height}), "height")), 3.0f);
    ambrel::Object* menu = construct("AddComponentMenu", {ambrel::NewString("UI/Scroll Rect")});
    EXPECT_EQ(*static_cast<int32_t*>(field(menu, "order")), 0);
    int32_t order = 37;
    menu = construct("AddComponentMenu", {ambrel::NewString("UI/Scroll Rect"), &order});
    EXPECT_EQ(*static_cast<int32_t*>(field(menu, "order")), 37);
    EXPECT_EQ(ambrel::StringToUTF8(*static_cast<ambrel::String**>(field(menu, "menuName"))), "UI/Scroll Rect");
    EXPECT_EQ(*static_cast<int32_t*>(field(construct("IntTagAttribute", {}), "value")), 1);
    EXPECT_EQ(*static_cast<int32_t*>(field(construct("IntFieldMarker", {}), "value")), 0);
    float lo = 1.0f, hi = 5.0f;
    ambrel::Object* range = construct("RangeAttribute", {&lo, &hi});
    EXPECT_EQ(*static_cast<float*>(field(range, "max")), 5.0f);
}
} // namespace
