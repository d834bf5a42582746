// Gizmos and the ads service do nothing in the player; LayerMask reads the
// tag manager.
#include "Runtime/Mono/ScriptingBinding.h"
#include "core/math/Color.h"
#include "core/math/Matrix4x4.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/TagManager.h"
#include "tests/bindings/BindingTestSupport.h"

namespace
{
using apitest::NativeCall;

// Starts the engine API alone, which is enough for calls that touch no engine objects. The layer
// test starts the object model itself because it creates a tag manager.
class InertBindings : public ::testing::Test
{
protected:
    void SetUp() override { apitest::StartEngineApi(); }
};

TEST_F(InertBindings, GizmosAnswerConstants)
{
    // Colours, vectors and matrices cross by pointer, and the getters write their result into the
    // caller's variable.
    auto setColor = NativeCall<void (*)(const ColorRGBA*)>("VeltoEngine.Gizmos::INTERNAL_set_color");
    auto getColor = NativeCall<void (*)(ColorRGBA*)>("VeltoEngine.Gizmos::INTERNAL_get_color");
    auto getMatrix = NativeCall<void (*)(Matrix4x4f*)>("VeltoEngine.Gizmos::INTERNAL_get_matrix");
    auto drawLine = NativeCall<void (*)(const Vector3f*, const Vector3f*)>("VeltoEngine.Gizmos::INTERNAL_CALL_DrawLine");
    auto drawSphere = NativeCall<void (*)(const Vector3f*, float)>("VeltoEngine.Gizmos::INTERNAL_CALL_DrawWireSphere");
    const ColorRGBA red(1, 0, 0, 0.5f);
    setColor(&red);
    // Starts from zero, as the matrix below does, so the expected values can only have been
    // written by the call.
    ColorRGBA c(0, 0, 0, 0);
    getColor(&c);
    EXPECT_EQ(c, ColorRGBA(1, 1, 1, 1)) << "always white, whatever was set";
    Matrix4x4f m;
    m.MakeZero();
    getMatrix(&m);
    EXPECT_TRUE(m.IsIdentity(0.0f));
    const Vector3f a(0, 0, 0), b(1, 1, 1);
    // The recorder is created just before the draws, so an empty log shows that they do not even
    // report being ignored.
    bindingtest::LogRecorder log;
    drawLine(&a, &b);
    drawSphere(&a, 2.0f);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(InertBindings, AdsShowNothing)
{
    ScriptingStringPtr zone = NewScriptingString("rewardedVideo");
    auto canShow = NativeCall<ScriptingBool (*)(ICallString)>("VeltoEngine.Advertisements.VeltoAdsInternal::CanShowAds");
    auto show =
        NativeCall<ScriptingBool (*)(ICallString, ICallString, ICallString)>("VeltoEngine.Advertisements.VeltoAdsInternal::Show");
    auto init = NativeCall<void (*)(ICallString, ScriptingBool, ScriptingBool, ICallString)>(
        "VeltoEngine.Advertisements.VeltoAdsInternal::Init");
    auto registerNative = NativeCall<void (*)()>("VeltoEngine.Advertisements.VeltoAdsInternal::RegisterNative");
    auto setUrl = NativeCall<void (*)(ICallString)>("VeltoEngine.Advertisements.VeltoAdsInternal::SetCampaignDataURL");
    auto setLogLevel = NativeCall<void (*)(int32_t)>("VeltoEngine.Advertisements.VeltoAdsInternal::SetLogLevel");
    // These calls return nothing to check; they only have to accept null strings and leave the two
    // answers below at 0 even after Init.
    registerNative();
    init(ICallString{zone}, 1, 0, ICallString{nullptr});
    setUrl(ICallString{nullptr});
    setLogLevel(3);
    EXPECT_EQ(canShow(ICallString{zone}), 0);
    EXPECT_EQ(show(ICallString{zone}, ICallString{nullptr}, ICallString{zone}), 0);
}

TEST_F(InertBindings, LayerNamesFromTheTagManager)
{
    bindingtest::StartObjectModel();
    auto toName = NativeCall<ScriptingStringPtr (*)(int32_t)>("VeltoEngine.LayerMask::LayerToName");
    auto toLayer = NativeCall<int32_t (*)(ICallString)>("VeltoEngine.LayerMask::NameToLayer");

    // Without a tag manager: no names, the range error still reported. The
    // program's other tests may have left one in place; it is put back.
    TagManager* const before = GetTagManagerPtr();
    // Empties the slot, so the calls below run without a tag manager whatever an earlier test
    // installed.
    SetManagerSlot(kTagManagerSlot, nullptr);
    ASSERT_EQ(GetTagManagerPtr(), nullptr);
    {
        bindingtest::LogRecorder log;
        EXPECT_EQ(ScriptingStringToUTF8(toName(3)), "");
        EXPECT_EQ(ScriptingStringToUTF8(toName(32)), "");
        // Layer 3 is in range and merely has no name, so only 32 is reported: two calls, one
        // message.
        EXPECT_EQ(log.CountExact("Layer index out of bounds"), 1u);
        EXPECT_EQ(toLayer(ICallString{NewScriptingString("Default")}), -1);
    }

    TagManager* tags = NewObject<TagManager>();
    tags->Reset();
    // Only layer 9 is named by the test. The other names expected below come from the tag manager
    // itself.
    tags->RegisterDefaultLayer(9, "Bodies");
    SetManagerSlot(kTagManagerSlot, tags);
    struct Case
    {
        int layer;
        const char* name;
    } cases[] = {{0, "Default"}, {2, "Ignore Raycast"}, {5, "UI"}, {9, "Bodies"}, {3, ""}, {31, ""}};
    // Layers 3 and 31 are valid but unnamed and give an empty text; 31 is also the highest index
    // allowed.
    for (const Case& c : cases)
        EXPECT_EQ(ScriptingStringToUTF8(toName(c.layer)), c.name) << c.layer;
    EXPECT_EQ(toLayer(ICallString{NewScriptingString("Bodies")}), 9);
    EXPECT_EQ(toLayer(ICallString{NewScriptingString("Water")}), 4);
    // The lookup is case-sensitive: "Water" is layer 4, while "water" is unknown and gives -1, as
    // a null string does.
    EXPECT_EQ(toLayer(ICallString{NewScriptingString("water")}), -1);
    EXPECT_EQ(toLayer(ICallString{nullptr}), -1);
    {
        bindingtest::LogRecorder log;
        EXPECT_EQ(ScriptingStringToUTF8(toName(-1)), "");
        EXPECT_EQ(ScriptingStringToUTF8(toName(32)), "");
        // An ASSERT is used because the next line reads the first entry, which must exist.
        ASSERT_EQ(log.CountExact("Layer index out of bounds"), 2u);
        EXPECT_EQ(log.Entries()[0].mode, kLogModeError);
    }
    // The old manager goes back into the slot before the test's own is destroyed, so the slot
    // never points to a dead object.
    SetManagerSlot(kTagManagerSlot, before);
    DestroySingleObject(tags);
}
}
