// Scripts' animation curves: made from keys (kept in time order) or empty,
// evaluated and read back through the native curve, the linear helper, and
// the exceptions of a curve without its native part or of a bad index.
#include "managed/engine-api/AnimationCurves.h"
#include "Platform/ambrel/New.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "tests/bindings/BindingTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace VE = VeltoEngine;
using bindingtest::ExceptionMessage;

class ScriptCurves : public bindingtest::ScriptBindingTest
{
protected:
    // Copies the keys into a managed array in the order given, so a test can pass them unsorted.
    // No keys give an array of length 0.
    static ambrel::ArrayOf<VE::Keyframe>* Keys(const std::vector<VE::Keyframe>& keys)
    {
        auto* array = static_cast<ambrel::ArrayOf<VE::Keyframe>*>(
            ambrel::NewArray(ambrel::ClassOf<VE::Keyframe>(), keys.size()));
        for (size_t i = 0; i < keys.size(); ++i)
            (*array)[i] = keys[i];
        return array;
    }
    static VE::Keyframe Key(float t, float v, float in = 0, float out = 0) { return VE::Keyframe{t, v, in, out}; }
    static std::vector<float> Times(ambrel::ArrayOf<VE::Keyframe>* keys)
    {
        std::vector<float> times;
        for (const VE::Keyframe& k : *keys)
            times.push_back(k.m_Time);
        return times;
    }
};

TEST_F(ScriptCurves, KeysComeBackInTimeOrderAsCopies)
{
    // The times go in as 1, 0, 0.5, so the order 0, 0.5, 1 read back below can only come from the
    // curve's own sorting.
    VE::AnimationCurve* curve = ambrel::New<VE::AnimationCurve>(Keys({Key(1, 10), Key(0, 0), Key(0.5f, 4)}));
    ASSERT_NE(curve->m_Ptr, nullptr);
    EXPECT_EQ(curve->get_length(), 3);
    ambrel::ArrayOf<VE::Keyframe>* keys = curve->get_keys();
    // The key with value 0 is now first. The next line writes 99 into the returned array, and
    // get_Item(0) must still give 0.
    EXPECT_EQ(Times(keys), (std::vector<float>{0, 0.5f, 1}));
    (*keys)[0].m_Value = 99;
    EXPECT_EQ(curve->get_Item(0).m_Value, 0.0f) << "the array is a copy";
    EXPECT_EQ(curve->get_Item(2).m_Value, 10.0f);
    EXPECT_FLOAT_EQ(curve->Evaluate(0.5f), 4.0f);
    EXPECT_FLOAT_EQ(curve->Evaluate(5.0f), 10.0f) << "clamped after the last key";

    VE::AnimationCurve* empty = ambrel::New<VE::AnimationCurve>();
    EXPECT_EQ(empty->get_length(), 0);
    EXPECT_EQ(empty->get_keys()->length, 0u);
    // With no keys there is nothing to clamp to, and the result is 0 rather than an exception.
    EXPECT_EQ(empty->Evaluate(1.0f), 0.0f);
    // Serialized script fields make their curves by the default constructor.
    auto* made = static_cast<VE::AnimationCurve*>(ambrel::NewObject(ambrel::ClassOf<VE::AnimationCurve>()));
    // NewObject alone leaves m_Ptr null, as the bare curve in BadUsesRaiseTheirExceptions relies
    // on. Running the constructor is what makes the native curve.
    ScriptingObjectRunDefaultConstructor(reinterpret_cast<ScriptingObjectPtr>(made));
    ASSERT_NE(made->m_Ptr, nullptr);
    EXPECT_EQ(made->get_length(), 0);
    made->Cleanup();
    curve->Cleanup();
    empty->Cleanup();
    // Cleanup also clears the pointer, so a cleaned curve is in the same state as one that never
    // had a native part.
    EXPECT_EQ(curve->m_Ptr, nullptr);
}

TEST_F(ScriptCurves, LinearRunsOneSlopeBetweenItsEnds)
{
    // The slope is (1 - 0) / (2 - 0) = 0.5. It is set only on the inner sides, as the first key's
    // out slope and the second key's in slope; the outer sides stay 0.
    VE::AnimationCurve* line = VE::AnimationCurve::Linear(0, 0, 2, 1);
    ASSERT_EQ(line->get_length(), 2);
    const VE::Keyframe a = line->get_Item(0), b = line->get_Item(1);
    EXPECT_EQ(a.m_Time, 0.0f);
    EXPECT_EQ(a.m_Value, 0.0f);
    EXPECT_EQ(a.m_InSlope, 0.0f);
    EXPECT_EQ(a.m_OutSlope, 0.5f);
    EXPECT_EQ(b.m_Time, 2.0f);
    EXPECT_EQ(b.m_Value, 1.0f);
    EXPECT_EQ(b.m_InSlope, 0.5f);
    EXPECT_EQ(b.m_OutSlope, 0.0f);
    EXPECT_FLOAT_EQ(line->Evaluate(1.0f), 0.5f);
    line->Cleanup();
}

TEST_F(ScriptCurves, BadUsesRaiseTheirExceptions)
{
    VE::AnimationCurve* curve = ambrel::New<VE::AnimationCurve>(Keys({Key(0, 1), Key(1, 2)}));
    // A curve received with no native part, as from data without one.
    auto* bare = static_cast<VE::AnimationCurve*>(ambrel::NewObject(ambrel::ClassOf<VE::AnimationCurve>()));
    // Each case runs one call and names the exception text expected, with an empty text for no
    // exception. The curve has two keys, so index 1 is the last valid one and 2 already fails. The
    // bare curve fails in GetRef even for get_Item, so the missing native part is reported before
    // the index is looked at.
    const struct
    {
        const char* what;
        std::function<void()> call;
        const char* exception;
    } cases[] = {
        {"index -1", [&] { curve->get_Item(-1); }, "IndexOutOfRangeException: GetKey"},
        {"index at the length", [&] { curve->get_Item(2); }, "IndexOutOfRangeException: GetKey"},
        {"evaluate without a native curve", [&] { bare->Evaluate(0); }, "NullReferenceException: GetRef"},
        {"keys without a native curve", [&] { bare->get_keys(); }, "NullReferenceException: GetRef"},
        {"length without a native curve", [&] { bare->get_length(); }, "NullReferenceException: GetRef"},
        {"a key without a native curve", [&] { bare->get_Item(0); }, "NullReferenceException: GetRef"},
        {"the last index", [&] { curve->get_Item(1); }, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExceptionMessage(c.call), c.exception) << c.what;
    bare->Cleanup(); // nothing to free, no exception
    curve->Cleanup();
}
} // namespace
