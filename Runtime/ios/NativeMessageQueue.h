#pragma once
// Messages from native code (plug-ins, system callbacks on any thread) to
// scripts: a game object path, a script method and one argument. Senders only
// copy the message into the queue; the player loop delivers the queue once a
// frame on the main thread.
#include "core/base/Mutex.h"
#include "Runtime/objects/ScriptingTypes.h"

#include <cstdint>
#include <vector>

// A NUL-terminated copy of a text; null and length 0 for an absent text.
struct NativeString
{
    uint32_t length = 0;
    char* text = nullptr;

    NativeString() = default;
    // Copies length bytes.
    NativeString(const char* bytes, uint32_t byteLength);
    NativeString(const NativeString& other);
    NativeString(NativeString&& other) noexcept;
    NativeString& operator=(NativeString other) noexcept;
    ~NativeString();
    // The text, or "" when absent.
    const char* c_str() const { return text ? text : ""; }
};

enum NativeMessageValueType : int32_t
{
    kNativeMessageNone = 0,
    kNativeMessageInt = 2,
    kNativeMessageFloat = 3,
    kNativeMessageString = 4,
    kNativeMessageArray = 5,
};

struct NativeMessageValue
{
    int32_t type = kNativeMessageNone;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    NativeString text;
    int32_t elementCount = 0;
    NativeMessageValue* elements = nullptr; // owned, elementCount entries

    NativeMessageValue() = default;
    NativeMessageValue(const NativeMessageValue& other);
    NativeMessageValue(NativeMessageValue&& other) noexcept;
    NativeMessageValue& operator=(NativeMessageValue other) noexcept;
    ~NativeMessageValue();
    // Replaces the elements by count default values.
    void ResizeElements(int32_t count);
};

struct NativeMessage
{
    NativeString objectName;
    NativeString methodName;
    NativeMessageValue argument;
};

class NativeMessageQueue
{
public:
    // Any thread.
    void Push(NativeMessage message);
    size_t GetCount();

private:
    friend void DispatchNativeMessages(NativeMessageQueue& queue);
    Mutex m_Mutex;
    std::vector<NativeMessage> m_Messages;
};

// Created on first use; never destroyed.
NativeMessageQueue& GetNativeMessageQueue();

// For plug-ins, any thread: queues a string message. Null names are stored as
// absent texts (and looked up as the empty name); a null message is sent as
// the empty text.
extern "C" void SendMessageFromNative(const char* objectName, const char* methodName, const char* message);

// Any thread: queues a message with any argument.
void SendNativeMessage(const char* objectName, const char* methodName, const NativeMessageValue& argument);

// Main thread, once a frame. The messages queued so far are taken out of the
// queue under its lock and delivered without it, so a sender on another
// thread never waits for scripts. Messages the drain itself sends (a script
// calling a plug-in that answers at once) are delivered in the same drain;
// those of other threads arrive during the next one.
void DispatchNativeMessages(NativeMessageQueue& queue);

// The argument as a managed value: a boxed int or float, a string, an object
// array of the converted elements; null for no argument and beyond ten levels
// of nesting.
ScriptingObjectPtr ConvertNativeMessageValue(const NativeMessageValue& value);
