// The rate pop-up of the features plug-in: its texts and addresses reach the
// native side, and the answer comes back through the native message queue in
// a later frame, to the pop-up shown last.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "managed/kits/iosfeatures/RatePopup.h"
#include "Runtime/ios/NativeMessageQueue.h"
#include "Runtime/ios/NativeRatePopup.h"
#include "Runtime/loop/PlayerLoopOrder.h"
#include "tests/managed/kits/KitTestWorld.h"

namespace ratetest
{
// The listener class is registered under this name and the world loads it by the same name, so
// both places use the constant.
constexpr const char* kAssembly = "Assembly - RatePopupTests.dll";

// One journal serves the whole program, so SetUp has to empty it before each test.
std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

// Notes "<label>:<result>" for each completion.
struct Listener : ambrel::Object
{
    ambrel::String* label;
    void OnResult(int32_t result) { Journal().push_back(kittest::Utf8(label) + ":" + std::to_string(result)); }
};
} // namespace ratetest

AMBREL_MANAGED_NAME(ratetest::Listener, "RatePopupTests", "Listener")

AMBREL_REGISTER(RatePopupTestClasses)
{
    // OnResult is registered by name because NewRatePopup's completion delegate is made from the
    // listener and the text "OnResult".
    ambrel::DefineClass<ratetest::Listener>(ratetest::kAssembly, "RatePopupTests", "Listener")
        .Method<&ratetest::Listener::OnResult>("OnResult");
}

namespace
{
using namespace ratetest;
using IOSFeatures::NativeReceiver;
using IOSFeatures::RatePopup;
using kittest::Str;
namespace VE = VeltoEngine;

// The native pop-up, its queue, the loop callback and the receiver's statics all outlive a test,
// so SetUp and TearDown put each back to a known state around the world that the test owns.
class RatePopups : public ::testing::Test
{
protected:
    kittest::KitWorld world{{IOSFeatures::kIOSFeaturesAssembly, kAssembly}};
    velto::test::ScopedLogCapture log;
    void (*savedHook)() = nullptr;

    void SetUp() override
    {
        Journal().clear();
        ResetNativeRatePopup();
        // Drains what an earlier test left in the queue before this one shows a pop-up, so that no
        // old answer is taken for a new one.
        DispatchNativeMessages(GetNativeMessageQueue());
        // The player's loop delivers the queue as the platform layer has it do.
        savedHook = ReplacePlayerLoopCallback(kStageSceneUpdated, kOrderPlatform,
                                              [] { DispatchNativeMessages(GetNativeMessageQueue()); });
    }
    void TearDown() override
    {
        // Puts back the callback that SetUp replaced, so the hook made for these tests does not
        // stay in the loop.
        ReplacePlayerLoopCallback(kStageSceneUpdated, kOrderPlatform, savedHook);
        // The receiver may never have been made or may be gone already, so its object is destroyed
        // only while it exists.
        if (VE::EngineObject::op_Implicit(NativeReceiver::s_Instance))
            VE::EngineObject::DestroyImmediate(NativeReceiver::s_Instance->get_gameObject());
        // This static would otherwise carry a pop-up still waiting for its answer into the next
        // test.
        NativeReceiver::s_PendingRatePopup = nullptr;
        ResetNativeRatePopup();
    }
    // Makes a pop-up whose listener writes the label with the result. The two addresses differ so
    // that a test can tell which of them was opened.
    RatePopup* NewPopup(const char* label)
    {
        auto* popup = VE::New<RatePopup>(Str("Like it?"), Str("Rate us"), Str("Rate"), Str("Later"), Str("No"));
        popup->SetRateUrl(Str("store://app/1"));
        popup->SetLegacyRateUrl(Str("store://legacy/1"));
        auto* listener = VE::New<Listener>();
        listener->label = Str(label);
        popup->add_OnComplete(IOSFeatures::NewRatePopupCompleted(listener, "OnResult"));
        return popup;
    }
};

TEST_F(RatePopups, TheAnswerArrivesThroughTheQueueOnTheNextFrame)
{
    struct Case
    {
        NativeRatePopupResult answer;
        const char* seen;
        const char* opened;
    };
    for (Case c : {Case{kNativeRatePopupRated, "popup:2", "store://app/1"},
                   Case{kNativeRatePopupRemindLater, "popup:3", ""}, Case{kNativeRatePopupDeclined, "popup:4", ""}})
    {
        Journal().clear();
        // Resetting for each case also forgets the address opened by the first one; the later
        // cases expect an empty text.
        ResetNativeRatePopup();
        SetNativeRatePopupAnswer(c.answer);
        NewPopup("popup")->Show();
        EXPECT_TRUE(Journal().empty()) << "no answer within the call";
        // Show has only queued the answer. The count of 1 shows it is waiting, and the frame below
        // delivers it.
        EXPECT_EQ(GetNativeMessageQueue().GetCount(), 1u);
        world.Frame();
        EXPECT_EQ(Journal(), std::vector<std::string>{c.seen});
        EXPECT_EQ(GetLastOpenedRateUrl(), c.opened);
        world.Frame();
        EXPECT_EQ(Journal().size(), 1u) << "answered once";
    }
    const NativeRatePopupRequest& shown = GetLastNativeRatePopup();
    EXPECT_EQ(std::vector<std::string>({shown.title, shown.message, shown.rateButton, shown.remindButton,
                                        shown.declineButton, shown.rateUrl, shown.legacyRateUrl}),
              std::vector<std::string>({"Like it?", "Rate us", "Rate", "Later", "No", "store://app/1",
                                        "store://legacy/1"}));
    // Messages are addressed by object name, so the object found under that name has to be the
    // receiver's own.
    EXPECT_EQ(VE::GameObject::Find(Str(IOSFeatures::kReceiverObjectName)), NativeReceiver::s_Instance->get_gameObject());
}

TEST_F(RatePopups, RemindLaterUnlessSetAndNoAnswerKeepsItOpen)
{
    // SetUp has just reset the native side, so this is the answer it gives when a test sets none.
    EXPECT_EQ(GetNativeRatePopupAnswer(), kNativeRatePopupRemindLater);
    SetNativeRatePopupAnswer(kNativeRatePopupNoAnswer);
    NewPopup("first")->Show();
    world.Frame();
    EXPECT_TRUE(Journal().empty());

    // Only the pop-up shown last hears the answer.
    SetNativeRatePopupAnswer(kNativeRatePopupDeclined);
    // The first pop-up is still unanswered. If it heard this answer too, the journal would also
    // hold "first:4".
    NewPopup("second")->Show();
    world.Frame();
    EXPECT_EQ(Journal(), std::vector<std::string>{"second:4"});
    EXPECT_EQ(GetNativeRatePopupShowCount(), 2);
}

TEST_F(RatePopups, AnAnswerThatIsNoNumberIsDropped)
{
    // With no automatic answer, the messages sent by hand below are the only ones the pop-up can
    // get.
    SetNativeRatePopupAnswer(kNativeRatePopupNoAnswer);
    NewPopup("popup")->Show();
    // The whole text has to be a number: "3x" must not be read as 3, nor the empty text as 0. Each
    // of the three logs one line, and none of them uses up the waiting pop-up.
    for (const char* text : {"", "three", "3x"})
        SendMessageFromNative(IOSFeatures::kReceiverObjectName, IOSFeatures::kRatePopupResultMethod, text);
    world.Frame();
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(log.Count("is no result"), 3u);
    SendMessageFromNative(IOSFeatures::kReceiverObjectName, IOSFeatures::kRatePopupResultMethod, "2");
    world.Frame();
    EXPECT_EQ(Journal(), std::vector<std::string>{"popup:2"}) << "still waiting for a real answer";
}
} // namespace
