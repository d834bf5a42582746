#include "Runtime/objects/DelayedCallManager.h"

#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/services/PlayerLoopServices.h"

#include <algorithm>

VELTO_IMPLEMENT_OBJECT_CLASS(DelayedCallManager)

DelayedCallManager::DelayedCallManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_NextIterator(m_CallObjects.end()), m_TimeStamp(0)
{
}

DelayedCallManager::~DelayedCallManager() {}

void DelayedCallManager::OnBeforeDestroy()
{
    ClearAll();
    GlobalGameManager::OnBeforeDestroy();
}

namespace
{
double ClockForMode(int mode)
{
    const GameClock clock = GetGameClock();
    const bool fixed = (mode & kRunFixedFrameRate) != 0;
    const bool dynamic = (mode & kRunDynamicFrameRate) != 0;
    if (fixed && dynamic)
        return std::min(clock.fixedTime, clock.frameTime);
    if (fixed)
        return clock.fixedTime;
    if (dynamic)
        return clock.frameTime;
    return clock.curTime;
}

int CurrentFrame()
{
    return GetGameClock().frameCount;
}
} // namespace

void DelayedCallManager::CallDelayed(DelayedCallFunction call, InstanceID object, void* userData,
                                     DelayedCallCleanupFunction cleanup, int mode, float delay, float repeatRate)
{
    DelayedCall record;
    record.time = static_cast<double>(delay) + ClockForMode(mode);
    record.frame = (mode & kWaitForNextFrame) ? CurrentFrame() + 1 : -1;
    record.repeatRate = repeatRate;
    record.repeat = repeatRate != 0.0f;
    record.userData = userData;
    record.call = call;
    record.cleanup = cleanup;
    record.object = object;
    record.mode = mode;
    record.timeStamp = m_TimeStamp;
    // Equal due times keep queueing order: multiset inserts after equal keys.
    m_CallObjects.insert(record);
}

template <class Predicate> void DelayedCallManager::RemoveMatching(InstanceID object, Predicate predicate)
{
    for (auto it = m_CallObjects.begin(); it != m_CallObjects.end();)
    {
        if (it->object != object || !predicate(*it))
        {
            ++it;
            continue;
        }
        const DelayedCall removed = *it;
        if (it == m_NextIterator)
            ++m_NextIterator;
        it = m_CallObjects.erase(it);
        if (removed.cleanup != nullptr)
            removed.cleanup(removed.userData);
    }
}

void DelayedCallManager::CancelCallDelayed(InstanceID object, DelayedCallFunction call, DelayedCallMatchFunction match,
                                           void* matchData)
{
    RemoveMatching(object, [&](const DelayedCall& c)
                   { return c.call == call && (match == nullptr || match(c.userData, matchData)); });
}

void DelayedCallManager::CancelCallDelayedAny(InstanceID object, DelayedCallFunction a, DelayedCallFunction b)
{
    RemoveMatching(object, [&](const DelayedCall& c) { return c.call == a || c.call == b; });
}

void DelayedCallManager::Update(int mask)
{
    const GameClock clock = GetGameClock();
    const double now = clock.curTime;
    const int frame = clock.frameCount;
    ++m_TimeStamp;
    if (m_CallObjects.empty())
        return;

    auto it = m_CallObjects.begin();
    while (it != m_CallObjects.end() && it->time <= now)
    {
        m_NextIterator = std::next(it);
        const DelayedCall& c = *it;
        if ((c.mode & mask) == 0 || c.timeStamp == m_TimeStamp || c.frame > frame)
        {
            it = m_NextIterator;
            continue;
        }
        // Objects that are not in memory count as gone; nothing is loaded.
        Object* object = Object::IDToPointer(c.object);
        DelayedCall taken = c;
        if (object != nullptr && taken.repeat)
        {
            DelayedCall next = taken;
            next.time += next.repeatRate;
            if (next.mode & kWaitForNextFrame)
                next.frame = frame + 1;
            m_CallObjects.erase(it);
            m_CallObjects.insert(next);
            taken.call(object, taken.userData);
        }
        else if (object != nullptr)
        {
            m_CallObjects.erase(it);
            taken.call(object, taken.userData);
            if (taken.cleanup != nullptr)
                taken.cleanup(taken.userData);
        }
        else
        {
            m_CallObjects.erase(it);
            if (taken.cleanup != nullptr)
                taken.cleanup(taken.userData);
        }
        it = m_NextIterator;
    }
    m_NextIterator = m_CallObjects.end();
}

void DelayedCallManager::ClearAll()
{
    // Calls queued by the calls made here get only their cleanup.
    bool first = true;
    while (!m_CallObjects.empty())
    {
        Container calls;
        calls.swap(m_CallObjects);
        m_NextIterator = m_CallObjects.end();
        for (const DelayedCall& c : calls)
        {
            if (first && (c.mode & kCallOnClearAll) != 0)
            {
                if (Object* object = Object::IDToPointer(c.object))
                    c.call(object, c.userData);
            }
            if (c.cleanup != nullptr)
                c.cleanup(c.userData);
        }
        first = false;
    }
    m_NextIterator = m_CallObjects.end();
}

DelayedCallManager* GetDelayedCallManagerPtr()
{
    return dynamic_instanceid_cast<DelayedCallManager>(GetGlobalManagerPointer(kDelayedCallManagerSlot));
}

DelayedCallManager& GetDelayedCallManager()
{
    return *GetDelayedCallManagerPtr();
}

namespace
{
void DestroyDelayedCall(Object* object, void*)
{
    DestroyObjectImmediate(object, false);
}
} // namespace

void DestroyObjectDelayed(Object* object, float delay)
{
    GetDelayedCallManager().CallDelayed(&DestroyDelayedCall, object ? object->GetInstanceID() : 0, nullptr, nullptr,
                                        kRunFixedFrameRate | kRunDynamicFrameRate | kCallOnClearAll, delay, 0.0f);
}
