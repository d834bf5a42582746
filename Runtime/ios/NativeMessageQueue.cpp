/*
 * Carries messages from native code to script methods on game objects found by name or path.
 * Senders copy names and argument into a message and append it to a mutex-guarded queue; the
 * dispatcher swaps the whole queue out and delivers it in order, creating the script values only
 * then. A send made by a receiver on the delivering thread bypasses the queue and joins the
 * running batch, so it is delivered within the same dispatch. The string and value types own their
 * buffers and copy them deeply, so a queued message does not depend on the sender's memory.
 */
#include "Runtime/ios/NativeMessageQueue.h"

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "core/log/LogAssert.h"
#include "core/memory/MemoryManager.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/Transform.h"

#include <cstring>
#include <new>
#include <string>
#include <utility>

// ---- NativeString -----------------------------------------------------------------
NativeString::NativeString(const char* bytes, uint32_t byteLength)
{
    if (bytes == nullptr)
        return;
    // One byte more than the length for the terminator, which length does not count: "abc" takes 4
    // bytes and has length 3.
    text = static_cast<char*>(VELTO_MALLOC(kMemDefault, byteLength + 1));
    std::memcpy(text, bytes, byteLength);
    text[byteLength] = 0;
    length = byteLength;
}

NativeString::NativeString(const NativeString& other) : NativeString(other.text, other.length) {}

// The source gives up its buffer and is cleared, or both destructors would free the same memory.
NativeString::NativeString(NativeString&& other) noexcept : length(other.length), text(other.text)
{
    other.length = 0;
    other.text = nullptr;
}

// The argument is taken by value, so copying or moving is over before anything changes here. After
// the swap, other holds the old buffer and frees it on return, which also makes self-assignment
// harmless.
NativeString& NativeString::operator=(NativeString other) noexcept
{
    std::swap(length, other.length);
    std::swap(text, other.text);
    return *this;
}

NativeString::~NativeString()
{
    if (text != nullptr)
        VELTO_FREE(kMemDefault, text);
}

// ---- NativeMessageValue -------------------------------------------------------------
NativeMessageValue::NativeMessageValue(const NativeMessageValue& other)
    : type(other.type), intValue(other.intValue), floatValue(other.floatValue), text(other.text)
{
    // ResizeElements releases whatever the object already holds, so the count and pointer must
    // have their empty defaults here. It also sets elementCount, which bounds the loop; assigning
    // an element copies its own nested elements in turn.
    ResizeElements(other.elementCount);
    for (int32_t i = 0; i < elementCount; ++i)
        elements[i] = other.elements[i];
}

NativeMessageValue::NativeMessageValue(NativeMessageValue&& other) noexcept
    : type(other.type), intValue(other.intValue), floatValue(other.floatValue), text(std::move(other.text)),
      elementCount(other.elementCount), elements(other.elements)
{
    // The array now belongs to this value; a source that kept the pointer would destroy the
    // elements a second time.
    other.elementCount = 0;
    other.elements = nullptr;
}

NativeMessageValue& NativeMessageValue::operator=(NativeMessageValue other) noexcept
{
    std::swap(type, other.type);
    std::swap(intValue, other.intValue);
    std::swap(floatValue, other.floatValue);
    std::swap(text, other.text);
    std::swap(elementCount, other.elementCount);
    std::swap(elements, other.elements);
    return *this;
}

NativeMessageValue::~NativeMessageValue()
{
    ResizeElements(0);
}

// Discards the old elements rather than keeping them, even when growing. Destroying an element
// calls this function on its own array, so a whole tree is freed from the top. A count of zero or
// less leaves the value empty.
void NativeMessageValue::ResizeElements(int32_t count)
{
    for (int32_t i = 0; i < elementCount; ++i)
        elements[i].~NativeMessageValue();
    if (elements != nullptr)
        VELTO_FREE(kMemDefault, elements);
    elements = nullptr;
    elementCount = 0;
    if (count <= 0)
        return;
    elements = static_cast<NativeMessageValue*>(VELTO_MALLOC(kMemDefault, sizeof(NativeMessageValue) * count));
    // The allocation is raw memory, so each element has to be constructed in place before anything
    // is assigned to it.
    for (int32_t i = 0; i < count; ++i)
        new (&elements[i]) NativeMessageValue();
    elementCount = count;
}

// ---- queue ----------------------------------------------------------------------
namespace
{
// The batch the calling thread is delivering, when it is inside a drain.
thread_local std::vector<NativeMessage>* t_DrainBatch = nullptr;

NativeString CopyName(const char* name)
{
    return name ? NativeString(name, static_cast<uint32_t>(std::strlen(name))) : NativeString();
}

// Shared by all threads and not locked, so conversions must stay on one thread at a time.
int g_ConvertDepth = 0;

// The engine's lookup sees active game objects only; an inactive target is
// still found (by its path from a scene root) so that the sender learns it
// has no receiver rather than that it does not exist.
Velto::GameObject* FindMessageTarget(const char* path)
{
    if (Transform* transform = FindGameObjectByPath(path))
        return transform->GetGameObjectPtr();
    // The leading slash is dropped so that "/A/B" splits into "A" and "B" without an empty first
    // segment.
    if (*path == '/')
        ++path;
    if (*path == 0)
        return nullptr;
    std::vector<std::string> segments;
    for (const char* at = path;;)
    {
        const char* slash = std::strchr(at, '/');
        segments.emplace_back(at, slash ? static_cast<size_t>(slash - at) : std::strlen(at));
        if (slash == nullptr)
            break;
        at = slash + 1;
    }
    std::vector<Object*> objects;
    FindAllObjectsDerivedFrom(kClassGameObject, objects, true);
    for (Object* obj : objects)
    {
        Velto::GameObject* go = static_cast<Velto::GameObject*>(obj);
        Transform* transform = go->GetTransformPtr();
        // The first segment has to name a scene root. A bare name therefore finds an inactive
        // object here only if it has no parent.
        if (transform == nullptr || transform->GetParent() != nullptr || segments[0] != go->GetName())
            continue;
        // Each further segment descends to the first child of that name. If none matches,
        // transform becomes null, the descent ends and the next root is tried.
        for (size_t s = 1; transform != nullptr && s < segments.size(); ++s)
        {
            Transform* next = nullptr;
            for (size_t c = 0; c < transform->GetChildrenCount() && next == nullptr; ++c)
                if (segments[s] == transform->GetChild(c).GetName())
                    next = &transform->GetChild(c);
            transform = next;
        }
        if (transform != nullptr && transform->GetGameObjectPtr() != nullptr)
            return transform->GetGameObjectPtr();
    }
    return nullptr;
}
} // namespace

void NativeMessageQueue::Push(NativeMessage message)
{
    MutexAutoLock lock(m_Mutex);
    m_Messages.push_back(std::move(message));
}

size_t NativeMessageQueue::GetCount()
{
    MutexAutoLock lock(m_Mutex);
    return m_Messages.size();
}

NativeMessageQueue& GetNativeMessageQueue()
{
    // Allocated once and never deleted, so a thread that still sends during process exit does not
    // meet a destroyed queue.
    static NativeMessageQueue* queue = new NativeMessageQueue;
    return *queue;
}

void SendNativeMessage(const char* objectName, const char* methodName, const NativeMessageValue& argument)
{
    NativeMessage message;
    message.objectName = CopyName(objectName);
    message.methodName = CopyName(methodName);
    message.argument = argument;
    // The batch belongs to this thread, so appending needs no lock. Other threads see a null
    // pointer here unless they are delivering themselves, and use the queue.
    if (t_DrainBatch != nullptr)
        t_DrainBatch->push_back(std::move(message));
    else
        GetNativeMessageQueue().Push(std::move(message));
}

extern "C" void SendMessageFromNative(const char* objectName, const char* methodName, const char* message)
{
    NativeMessageValue argument;
    argument.type = kNativeMessageString;
    // A null message is delivered as an empty string. The conversion of a string reads only the
    // text, not the two numbers set below.
    argument.text = CopyName(message ? message : "");
    argument.intValue = -1;
    argument.floatValue = -1.0f;
    SendNativeMessage(objectName, methodName, argument);
}

ScriptingObjectPtr ConvertNativeMessageValue(const NativeMessageValue& value)
{
    // Counts down on every way out, including the early returns, so the depth is back at its
    // former value after each call.
    struct DepthScope
    {
        DepthScope() { ++g_ConvertDepth; }
        ~DepthScope() { --g_ConvertDepth; }
    } depth;
    // The outermost value has depth 1, so ten levels are converted and anything in the eleventh
    // becomes null. This bounds the recursion for deeply nested arrays.
    if (g_ConvertDepth > 10)
        return nullptr;
    const CommonScriptingClasses* classes = GetCommonScriptingClassesPtr();
    switch (value.type)
    {
        case kNativeMessageInt:
        case kNativeMessageFloat:
        {
            // Null when the class table is not available yet; the argument then converts to null
            // instead of a boxed number.
            ScriptingClassPtr klass = classes == nullptr ? nullptr
                                      : value.type == kNativeMessageInt ? classes->systemInt32
                                                                        : classes->systemSingle;
            ScriptingObjectPtr boxed = klass ? NewScriptingObject(klass) : nullptr;
            if (boxed != nullptr)
            {
                // A boxed value follows the 16-byte object header.
                char* payload = reinterpret_cast<char*>(boxed) + 16;
                if (value.type == kNativeMessageInt)
                    std::memcpy(payload, &value.intValue, sizeof(int32_t));
                else
                    std::memcpy(payload, &value.floatValue, sizeof(float));
            }
            return boxed;
        }
        case kNativeMessageString:
            return NewScriptingStringWithLength(value.text.c_str(), value.text.length);
        case kNativeMessageArray:
        {
            if (classes == nullptr || classes->systemObject == nullptr)
                return nullptr;
            // The slots hold object references, which is why numbers inside an array are boxed by
            // the recursive call.
            ScriptingArrayPtr array = NewScriptingArray(classes->systemObject, sizeof(void*), value.elementCount);
            if (array == nullptr)
                return nullptr;
            for (int32_t i = 0; i < value.elementCount; ++i)
                SetScriptingArrayElement(array, i, ConvertNativeMessageValue(value.elements[i]));
            return array;
        }
        default:
            return nullptr;
    }
}

void DispatchNativeMessages(NativeMessageQueue& queue)
{
    std::vector<NativeMessage> batch;
    {
        // Held only for the swap, so senders on other threads do not wait for script code to run.
        // What they push from now on is left for the next dispatch.
        MutexAutoLock lock(queue.m_Mutex);
        batch.swap(queue.m_Messages);
    }
    if (batch.empty())
        return;
    // Remembered because a receiver may start another dispatch on this thread; the inner one
    // restores this batch when it ends, and later sends join it again.
    std::vector<NativeMessage>* outer = t_DrainBatch;
    t_DrainBatch = &batch;
    // Uses an index and reads the size on every round, since an append can move the vector's
    // storage and invalidate iterators. If the first of two messages triggers a send, that one is
    // delivered at i = 2.
    for (size_t i = 0; i < batch.size(); ++i)
    {
        // Taken out first: a delivery may append to the batch.
        NativeMessage message = std::move(batch[i]);
        const char* name = message.objectName.c_str();
        Velto::GameObject* go = FindMessageTarget(name);
        // A missing target is logged and costs only this message. The argument is converted after
        // this check, so no script object is created for it.
        if (go == nullptr)
        {
            ConsoleProblemPrintf("SendMessage: object %s not found!\n", name);
            continue;
        }
        ScriptingObjectPtr value = ConvertNativeMessageValue(message.argument);
        if (!SendScriptMessage(*go, message.methodName.c_str(), value))
            ConsoleProblemPrintf("SendMessage: object %s does not have receiver for function %s!\n", name,
                                 message.methodName.c_str());
    }
    // Must be reset before batch goes out of scope, or the next send on this thread would write to
    // a destroyed vector.
    t_DrainBatch = outer;
}
