// Engine messages: IDs, per-class handler tables with inheritance, the
// message x class matrix and delivery.
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Transform.h"
#include "tests/objects/ObjectTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace objects_test;
using Velto::GameObject;

namespace
{
// Refused at start-up with a logged error, so only this program registers it.
TestClassRegistrar gWrongParameter(kClassTestWrongParameter, &TestWrongParameter::RegisterClass,
                                   &TestWrongParameter::InitializeClass);
} // namespace

// Spot-checks a few fixed IDs, then proves the order of the whole list by comparing neighbours.
TEST(MessageIDs, AreTheByteWiseRankOfTheNamesThatGetOne)
{
    const MessageHandlerRegistry& registry = GetMessageHandlerRegistry();
    ASSERT_EQ(registry.GetMessageCount(), 68);
    struct Case
    {
        const EngineMessage& message;
        int id;
    };
    // The last case is a message that has no ID: it carries -1, the same answer a lookup by its
    // name gives further down.
    const Case cases[] = {{kForceRecreateCollider, 0}, {kOnCollisionEnter2D, 18}, {kOnDidAddComponent, 25},
                          {kOnLayersChanged, 44},      {kOnTransformChanged, 58}, {kOnWillRenderObject, 67},
                          {kOnDestroyedComponent, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.message.messageID, c.id) << c.message.name;
    // Starts at 1 because each step looks back at id - 1. Strictly less also rules out two IDs
    // with the same name.
    for (int id = 1; id < registry.GetMessageCount(); ++id)
        EXPECT_LT(std::strcmp(GetMessageName(id - 1), GetMessageName(id)), 0) << id;
    EXPECT_EQ(GetMessageParameterType(kOnTransformChanged.messageID), kMessageParamInt);
    EXPECT_EQ(registry.MessageNameToID("OnTransformParentChanged"), 60);
    EXPECT_EQ(registry.MessageNameToID("OnDestroyedComponent"), -1);
    EXPECT_STREQ(GetEngineMessage(39).scriptParameterName, "NetworkDisconnection");
}

TEST(MessageDelivery, HandlersReachTheirClassOnlyAndInheritFromTheNearestBase)
{
    GameObject& go = NewGameObject("Receivers");
    TestRecorder& recorder = AddTestComponent<TestRecorder>(go);
    TestRecorderDerived& derived = AddTestComponent<TestRecorderDerived>(go);
    AddTestComponent<TestWrongParameter>(go);
    TestCatchAll& catchAll = AddTestComponent<TestCatchAll>(go);
    // Drops whatever adding the components recorded, so the count below covers just the three
    // sends that follow.
    ReceivedMessages().clear();

    go.SetLayer(3); // "OnLayersChanged": the derived class has its own handler
    MessageData collision = MessageData::Pointer(nullptr, kMessageParamCollision);
    go.SendMessage(kOnCollisionEnter, collision); // scripts' message: the catch-all takes it
    MessageData change = MessageData::Int(1);
    // The catch-all declines this one, and the class with ID 307 has no usable handler for it.
    go.SendMessage(kOnTransformChanged, change); // not for scripts, wrong type for 307

    const std::vector<Received>& r = ReceivedMessages();
    auto names = [&](InstanceID id) { return ReceivedNames(id); };
    EXPECT_EQ(names(recorder.GetInstanceID()),
              (std::vector<std::string>{"OnLayersChanged", "OnCollisionEnter", "OnTransformChanged"}));
    // The derived recorder overrides one handler and takes the other two from its base, hence the
    // single "Derived:" prefix.
    EXPECT_EQ(names(derived.GetInstanceID()),
              (std::vector<std::string>{"Derived:OnLayersChanged", "OnCollisionEnter", "OnTransformChanged"}));
    EXPECT_EQ(names(catchAll.GetInstanceID()), (std::vector<std::string>{"OnCollisionEnter"}));
    // Three for the recorder, three for the derived one and one for the catch-all: 3 + 3 + 1 = 7.
    // A delivery to any further receiver would raise the sum.
    EXPECT_EQ(r.size(), 7u) << "the wrong-parameter class receives nothing";

    const MessageHandlerRegistry& registry = GetMessageHandlerRegistry();
    EXPECT_FALSE(registry.HasBit(kClassTestWrongParameter, kOnTransformChanged.messageID));
    // The refusal happened at registration, long before the sends, so it is looked for in the
    // start-up log.
    bool logged = false;
    for (const LogEntry& entry : StartupLog())
        logged |= entry.message == "The message: OnTransformChanged in the class with classID: 307 uses a parameter "
                                   "type that is different from the message's parameter type: 100002 != 100000.";
    EXPECT_TRUE(logged);
    DestroyNow(&go);
}

TEST(MessageDelivery, EmptyAndDetachedSendersDeliverNothing)
{
    // A game object without components: the send has no one to reach and must simply return.
    GameObject& bare = *NewObject<GameObject>();
    bare.SendMessage(kOnLayersChanged);
    TestRecorder& detached = *NewObject<TestRecorder>();
    ReceivedMessages().clear();
    // A component without a game object: sending through it does not even reach its own handler.
    detached.SendMessage(kOnLayersChanged);
    MessageData none;
    // Delivered straight to the component, but a message with ID -1 has no handler slot to look
    // up.
    SendMessageToComponent(&detached, kOnDestroyedComponent, none);
    EXPECT_TRUE(ReceivedMessages().empty());
    // The same component does answer a direct delivery, so the silence above came from the missing
    // game object and not from a missing handler.
    SendMessageToComponent(&detached, kOnLayersChanged, none);
    EXPECT_EQ(ReceivedNames(), std::vector<std::string>{"OnLayersChanged"});
    DeleteObject(&detached);
    DeleteObject(&bare);
}
