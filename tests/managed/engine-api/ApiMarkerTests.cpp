// Callback delegates and the API's marker attributes.
#include "Platform/ambrel/ClassBuilder.h"
#include "managed/engine-api/Objects.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"

#include <gtest/gtest.h>
#include <string>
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
} // namespace markertest

AMBREL_REGISTER(ApiMarkerTestClasses)
{
    ambrel::DefineClass("MarkerTests.dll", "Tests", "AdsListener", sizeof(ambrel::Object))
        .Method<&markertest::First>("First")
        .Method<&markertest::Second>("Second");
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
