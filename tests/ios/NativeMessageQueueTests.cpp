// Messages from native code to scripts: copies, delivery, console reports,
// argument conversion, and senders on other threads.
#include "Runtime/ios/NativeMessageQueue.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "tests/ios/IosTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace ios_test;

namespace
{
class NativeMessages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartEngineForTests();
        // The queue is shared by all tests, so messages left by an earlier one are delivered
        // first. The record is cleared after that, because this very drain may add to it.
        DispatchNativeMessages(GetNativeMessageQueue());
        Received().clear();
    }
    void Drain() { DispatchNativeMessages(GetNativeMessageQueue()); }
};

NativeMessageValue Int(int v)
{
    NativeMessageValue value;
    value.type = kNativeMessageInt;
    value.intValue = v;
    return value;
}

// Wraps the integer 7 in the given number of one-element arrays by recursion: Nested(2) is [[7]],
// and depth 0 is the plain integer.
NativeMessageValue Nested(int depth)
{
    NativeMessageValue value;
    if (depth == 0)
        return Int(7);
    value.type = kNativeMessageArray;
    // The element storage must exist before it is assigned through the index.
    value.ResizeElements(1);
    value.elements[0] = Nested(depth - 1);
    return value;
}
} // namespace

TEST_F(NativeMessages, MessagesArriveInOrderAndAbsolutePathsFindTheSameObject)
{
    Velto::GameObject& go = NewReceiver("Target");
    SendMessageFromNative("Target", "OnText", "one");
    // The leading slash marks an absolute path. Both spellings must reach the one root object.
    SendMessageFromNative("/Target", "OnText", "two");
    EXPECT_EQ(GetNativeMessageQueue().GetCount(), 2u);
    EXPECT_TRUE(Received().empty()) << "nothing is delivered before the drain";
    Drain();
    EXPECT_EQ(Received(), (std::vector<std::string>{"OnText:one", "OnText:two"}));
    EXPECT_EQ(GetNativeMessageQueue().GetCount(), 0u);
    DestroyObjectImmediate(&go, false);
}

TEST_F(NativeMessages, TheMessageIsCopiedAndCutAtAnEmbeddedNul)
{
    Velto::GameObject& go = NewReceiver("Target");
    // Read as a C string, the five bytes end at the first zero, so only "ab" is sent and 'c' is
    // never seen.
    char text[] = {'a', 'b', 0, 'c', 0};
    SendMessageFromNative("Target", "OnText", text);
    text[0] = 'X'; // the sender's buffer may change at once
    Drain();
    EXPECT_EQ(Received(), (std::vector<std::string>{"OnText:ab"}));
    DestroyObjectImmediate(&go, false);
}

TEST_F(NativeMessages, MissingObjectsAndReceiversAreReportedAndDropped)
{
    Velto::GameObject& active = NewReceiver("Target");
    // An inactive object is still found by its name, so its message is reported as lacking a
    // receiver and not as a missing object.
    Velto::GameObject& inactive = NewReceiver("Sleeper", false);
    ConsoleCapture console;
    SendMessageFromNative("Nobody", "OnText", "x");
    SendMessageFromNative("Target", "NoSuchMethod", "x");
    SendMessageFromNative("Sleeper", "OnText", "x");
    // Null names and a null argument are accepted. The object name then counts as empty, which is
    // why the expected line has two spaces before "not".
    SendMessageFromNative(nullptr, nullptr, nullptr);
    Drain();
    EXPECT_TRUE(Received().empty());
    EXPECT_TRUE(console.HasConsoleLine("SendMessage: object Nobody not found!\n"));
    EXPECT_TRUE(console.HasConsoleLine("SendMessage: object Target does not have receiver for function NoSuchMethod!\n"));
    EXPECT_TRUE(console.HasConsoleLine("SendMessage: object Sleeper does not have receiver for function OnText!\n"));
    EXPECT_TRUE(console.HasConsoleLine("SendMessage: object  not found!\n"));
    Drain();
    // Four sends gave four lines, and the second drain adds none.
    EXPECT_EQ(console.ConsoleTexts().size(), 4u) << "nothing is retried";
    DestroyObjectImmediate(&active, false);
    DestroyObjectImmediate(&inactive, false);
}

TEST_F(NativeMessages, ArgumentsConvertToManagedValues)
{
    Velto::GameObject& go = NewReceiver("Target");
    NativeMessageValue floatValue;
    floatValue.type = kNativeMessageFloat;
    floatValue.floatValue = 1.5f;
    NativeMessageValue array;
    array.type = kNativeMessageArray;
    array.ResizeElements(3);
    array.elements[0] = Int(3);
    array.elements[1].type = kNativeMessageString;
    array.elements[1].text = NativeString("hi", 2);
    // An element whose type is not a known one keeps its place in the array and arrives as null.
    array.elements[2].type = 9; // no argument
    SendNativeMessage("Target", "OnValue", Int(-4));
    SendNativeMessage("Target", "OnValue", floatValue);
    SendNativeMessage("Target", "OnValue", array);
    // A default-constructed value also stands for no argument, so the script receives null.
    SendNativeMessage("Target", "OnValue", NativeMessageValue());
    // Ten levels of arrays arrive whole; the eleventh level is null.
    SendNativeMessage("Target", "OnValue", Nested(9));
    // Nested(9) is nine arrays around the integer. Here there are eleven: ten come through, and
    // the innermost array is replaced by null together with its 7.
    SendNativeMessage("Target", "OnValue", Nested(11));
    Drain();
    EXPECT_EQ(Received(), (std::vector<std::string>{
                              "OnValue:int -4",
                              "OnValue:float 1.500000",
                              "OnValue:[int 3,'hi',null]",
                              "OnValue:null",
                              "OnValue:[[[[[[[[[int 7]]]]]]]]]",
                              "OnValue:[[[[[[[[[[null]]]]]]]]]]",
                          }));
    DestroyObjectImmediate(&go, false);
}

TEST_F(NativeMessages, AMessageSentDuringTheDrainArrivesInTheSameDrain)
{
    Velto::GameObject& go = NewReceiver("Target");
    SendMessageFromNative("Target", "Relay", "");
    SendMessageFromNative("Target", "Ping", "");
    Drain();
    // Relay sends its text while Ping is already waiting. The new message goes to the back, so
    // Ping runs before it, yet one Drain call delivers all three.
    EXPECT_EQ(Received(), (std::vector<std::string>{"Relay", "Ping", "OnText:relayed"}));
    DestroyObjectImmediate(&go, false);
}

// A script that waits for a plug-in thread: the queue is not locked while
// scripts run, so the thread's message is queued (for the next drain) and the
// wait ends.
TEST_F(NativeMessages, AScriptWaitingForAProducerThreadDoesNotHang)
{
    Velto::GameObject& go = NewReceiver("Target");
    SendMessageFromNative("Target", "WaitForProducer", "");
    // Unlike the relay case above, the text comes from another thread while the script runs, and
    // this drain ends without delivering it.
    Drain();
    EXPECT_EQ(Received(), (std::vector<std::string>{"WaitForProducer"}));
    Drain();
    EXPECT_EQ(Received(), (std::vector<std::string>{"WaitForProducer", "OnText:from thread"}));
    DestroyObjectImmediate(&go, false);
}

// Several plug-in threads send while the main thread drains, and the drain
// itself sends: every message arrives exactly once, each thread's in order.
TEST_F(NativeMessages, ProducerThreadsAndADrainThatSends)
{
    Velto::GameObject& go = NewReceiver("Target");
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    // The counter starts at the full number, not at zero, so the loop below cannot end before the
    // threads have started.
    std::atomic<int> running{kThreads};
    std::vector<std::thread> producers;
    // Each thread takes t by value, since the loop changes it while the threads run. The counter
    // is shared by reference and outlives them because they are joined below.
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back([t, &running] {
            for (int i = 0; i < kPerThread; ++i)
            {
                // The string dies at the end of each pass, so the test relies on the queue having
                // made its own copy.
                const std::string text = std::to_string(t) + ":" + std::to_string(i);
                SendMessageFromNative("Target", "OnText", text.c_str());
            }
            // Counted down after the thread's last send. Once the loop below reads zero, every
            // message has been sent and the count that it reads next misses none.
            --running;
        });
    int relays = 0;
    while (running.load() > 0 || GetNativeMessageQueue().GetCount() > 0)
    {
        // At most twenty passes send a relay. The loop may end sooner, so the number sent is kept
        // for the comparison at the end.
        if (relays < 20)
        {
            SendMessageFromNative("Target", "Relay", "");
            ++relays;
        }
        Drain();
    }
    for (std::thread& p : producers)
        p.join();
    Drain();
    int relayed = 0;
    std::vector<int> next(kThreads, 0);
    for (const std::string& r : Received())
    {
        // The relayed text has to be picked out first, as it also starts with "OnText:" but holds
        // no numbers, and std::stoi would throw on it. The plain "Relay" entries match neither
        // branch.
        if (r == "OnText:relayed")
            ++relayed;
        else if (r.rfind("OnText:", 0) == 0)
        {
            // Seven is the length of "OnText:". From "OnText:2:15" the rest is "2:15", so thread 2
            // sent its message 15.
            const std::string body = r.substr(7);
            const int t = std::stoi(body.substr(0, body.find(':')));
            const int i = std::stoi(body.substr(body.find(':') + 1));
            // The expected number grows by one per message, so a lost, repeated or swapped message
            // fails here. Returning early is fine for the threads, which are already joined.
            ASSERT_EQ(i, next[t]) << "thread " << t << " out of order";
            ++next[t];
        }
    }
    EXPECT_EQ(relayed, relays);
    // The loop above cannot notice messages missing from the end of a thread's series; this total
    // does.
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(next[t], kPerThread);
    DestroyObjectImmediate(&go, false);
}
