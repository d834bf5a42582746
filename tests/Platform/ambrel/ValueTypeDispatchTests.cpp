// A value type's method reached through System.Object on a boxed value gets
// the value's data as `this`, the same as when it is called on the data.
#include <gtest/gtest.h>

#include "Platform/ambrel/ClassBuilder.h"
#include "tests/Platform/ambrel/AmbrelTestRuntime.h"

namespace vtdispatch
{
// Plain data with no object header of its own: it doesn't derive from ambrel::Object, so a method
// here works only if `this` points at cents.
struct Money
{
    int32_t cents;
    int32_t currency;

    ambrel::String* ToString() const { return ambrel::NewString(std::to_string(cents).c_str()); }
    // Uses both fields, so a wrong offset for either one shows up in the result: {1234, 7} gives
    // 1234 * 31 + 7 = 38261.
    int32_t GetHashCode() const { return cents * 31 + currency; }
};

struct Wallet : ambrel::Object
{
    // Stored inline, so its address points into the middle of the Wallet and has no header
    // directly describing a Money.
    Money money;
};
}

AMBREL_MANAGED_NAME(vtdispatch::Money, "VTTests", "Money")

AMBREL_REGISTER(ValueTypeDispatchTests)
{
    using namespace ambrel;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    DefineValueType<vtdispatch::Money>("VTTests.dll", "VTTests", "Money")
        .Field("cents", &vtdispatch::Money::cents)
        .Field("currency", &vtdispatch::Money::currency)
        .Method<&vtdispatch::Money::ToString>("ToString", kVirtual)
        .Method<&vtdispatch::Money::GetHashCode>("GetHashCode", kVirtual);
    DefineClass<vtdispatch::Wallet>("VTTests.dll", "VTTests", "Wallet").Field("money", &vtdispatch::Wallet::money);
}

namespace
{
// Finds the System.Object declaration that a virtual lookup starts from. Only an overload without
// parameters matches; with no match the result is nullptr.
const ambrel::Method* ObjectMethod(const char* name)
{
    for (const ambrel::Method* m : ambrel::FindClass(ambrel::GetCorlib(), "System", "Object")->methods)
        if (m->name == name && m->params.empty())
            return m;
    return nullptr;
}

TEST(ValueTypeDispatch, BoxedValueDataIsThisForEveryWayOfCalling)
{
    velto::test::StartManagedRuntimeForTests();
    ambrel::Class* moneyClass = ambrel::FindClass(ambrel::FindImage("VTTests.dll"), "VTTests", "Money");
    ASSERT_NE(moneyClass, nullptr);
    const vtdispatch::Money value{1234, 7};
    ambrel::Object* box = ambrel::Box(moneyClass, &value);

    for (const char* name : {"ToString", "GetHashCode"})
    {
        const ambrel::Method* impl = ambrel::GetVirtualMethod(box->klass, ObjectMethod(name));
        ASSERT_NE(impl, nullptr);
        // If the lookup fell back to the base declaration, the calls below would not exercise
        // Money's code at all.
        ASSERT_EQ(impl->klass, moneyClass) << name << " is the value type's override";
        ambrel::Object* exception = nullptr;
        // Here `this` is passed as the box, so the call has to step past the header to reach
        // cents.
        ambrel::Object* fromBox = ambrel::Invoke(impl, box, nullptr, &exception);
        ASSERT_EQ(exception, nullptr);
        // Separate storage from the box, so the second call can't get its answer from the boxed
        // data.
        vtdispatch::Money copy = value;
        ambrel::Object* fromData = ambrel::Invoke(impl, &copy, nullptr, &exception);
        ASSERT_EQ(exception, nullptr);
        if (std::string(name) == "ToString")
        {
            EXPECT_EQ(ambrel::StringToUTF8(static_cast<ambrel::String*>(fromBox)), "1234");
            EXPECT_EQ(ambrel::StringToUTF8(static_cast<ambrel::String*>(fromData)), "1234");
        }
        else
        {
            // The int32_t result comes back boxed, so it is unboxed before comparing.
            EXPECT_EQ(*static_cast<int32_t*>(ambrel::Unbox(fromBox)), 1234 * 31 + 7);
            EXPECT_EQ(*static_cast<int32_t*>(ambrel::Unbox(fromData)), 1234 * 31 + 7);
        }
    }

    // Value data inside an object is not mistaken for a box.
    auto* wallet = static_cast<vtdispatch::Wallet*>(
        ambrel::NewObject(ambrel::FindClass(ambrel::FindImage("VTTests.dll"), "VTTests", "Wallet")));
    // 55 differs from the 1234 used above, so a result read from the earlier value would fail.
    wallet->money = vtdispatch::Money{55, 1};
    // Resolved from the class directly, as there is no box here to take klass from.
    const ambrel::Method* toString = ambrel::GetVirtualMethod(moneyClass, ObjectMethod("ToString"));
    ambrel::Object* exception = nullptr;
    ambrel::Object* text = ambrel::Invoke(toString, &wallet->money, nullptr, &exception);
    EXPECT_EQ(ambrel::StringToUTF8(static_cast<ambrel::String*>(text)), "55");
}
}
