#include "Runtime/objects/DelayedCallManager.h"

#include "Runtime/objects/GameObjectUtility.h"

#include <algorithm>
#include <limits>

VELTO_IMPLEMENT_OBJECT_CLASS(DelayedCallManager)

namespace
{
// How far ahead of the running next-frame call a pass fetches.
constexpr size_t kFrameFetchAhead = 8;

// The manager last found in its slot with the right class: a call that finds
// it there again skips the class test. Main thread only, as the slots.
DelayedCallManager* gCheckedManager = nullptr;
} // namespace

DelayedCallManager::DelayedCallManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_RunHead(0), m_LiveCount(0), m_NextSequence(1), m_Cursor(0), m_RunKept(0),
      m_QueuedHead(0), m_QueuedSorted(true), m_NextCall{0.0, 0, 0}, m_FrameHead(0), m_FrameCursor(0), m_FrameKept(0),
      m_FrameDead(0), m_FrameLastTime(-std::numeric_limits<double>::infinity()), m_Removing(0), m_PassDepth(0),
      m_StopPass(false), m_TimeStamp(0)
{
}

DelayedCallManager::~DelayedCallManager() {}

void DelayedCallManager::OnBeforeDestroy()
{
    ClearAll();
    // Before the memory can serve another object in the slot.
    if (gCheckedManager == this)
        gCheckedManager = nullptr;
    GlobalGameManager::OnBeforeDestroy();
}

namespace
{
double ClockForMode(const GameClock& clock, int mode)
{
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
} // namespace

namespace
{
// Appends a queue key that was just written field by field (the common case:
// a call queued now). The fields are read one by one: one wide read of them
// waits for those stores to land instead of taking them from the store buffer,
// and that wait was the largest cost of queueing a call.
template <class Entry> inline void AppendEntry(std::vector<Entry>& to, const Entry& e)
{
    double time = e.time;
    uint64_t sequence = e.sequence;
    __asm__("" : "+r"(sequence));
    to.push_back(Entry{time, sequence, e.slot});
}
} // namespace

uint32_t DelayedCallManager::TakeSlot()
{
    if (!m_FreeSlots.empty())
    {
        const uint32_t slot = m_FreeSlots.back();
        m_FreeSlots.pop_back();
        return slot;
    }
    m_Slots.push_back(Slot{});
    return static_cast<uint32_t>(m_Slots.size() - 1);
}

void DelayedCallManager::FreeSlot(uint32_t slot)
{
    m_Slots[slot].sequence = 0;
    m_FreeSlots.push_back(slot);
    --m_LiveCount;
}

// A new queue key for the slot's call: after every call queued before it.
DelayedCallManager::Entry DelayedCallManager::Enqueue(uint32_t slot)
{
    Slot& s = m_Slots[slot];
    s.sequence = m_NextSequence++;
    return Entry{s.call.time, s.sequence, slot};
}

void DelayedCallManager::Insert(const Entry& e)
{
    if (m_Run.size() == m_RunHead || !Before(e, m_Run.back()))
        AppendEntry(m_Run, e);
    else
    {
        m_Heap.push_back(e);
        std::push_heap(m_Heap.begin(), m_Heap.end(), HeapOrder());
    }
}


const DelayedCallKind& DelayedCallManager::KindOf(DelayedCallFunction call, DelayedCallCleanupFunction cleanup,
                                                  DelayedCallObjectFunction objectOf)
{
    // Few: one per function of the engine that waits for the next frame.
    for (const DelayedCallKind& kind : m_Kinds)
        if (kind.call == call && kind.cleanup == cleanup && kind.objectOf == objectOf)
            return *(m_LastKind = &kind);
    m_Kinds.push_back(DelayedCallKind{call, cleanup, objectOf, nullptr});
    return *(m_LastKind = &m_Kinds.back());
}

// Hot: the next-frame append is inlined.
__attribute__((flatten)) void DelayedCallManager::CallDelayed(DelayedCallFunction call, InstanceID object,
                                                              void* userData, DelayedCallCleanupFunction cleanup,
                                                              int mode, float delay, float repeatRate,
                                                              DelayedCallObjectFunction objectOf)
{
    // The same queue order in the list of next-frame calls, which a pass
    // walks without the slot table.
    if (mode == kFrameCallMode && delay == 0.0f && repeatRate == 0.0f)
    {
        const DelayedCallKind* kind = m_LastKind;
        if (kind == nullptr || kind->call != call || kind->cleanup != cleanup || kind->objectOf != objectOf)
            kind = &KindOf(call, cleanup, objectOf);
        CallDelayedNextFrame(*kind, object, userData);
        return;
    }
    QueueCall(call, object, userData, cleanup, mode, delay, repeatRate, objectOf);
}

void DelayedCallManager::CallDelayed(DelayedCallFunction call, InstanceID object, void* userData,
                                     DelayedCallCleanupFunction cleanup, int mode, float delay, float repeatRate)
{
    CallDelayed(call, object, userData, cleanup, mode, delay, repeatRate, nullptr);
}

// Hot: the vector and heap steps are inlined.
__attribute__((flatten)) void DelayedCallManager::QueueCall(DelayedCallFunction call, InstanceID object,
                                                            void* userData, DelayedCallCleanupFunction cleanup,
                                                            int mode, float delay, float repeatRate,
                                                            DelayedCallObjectFunction objectOf)
{
    // Inside a pass the clocks stand still: the pass read them once.
    GameClock outside;
    if (m_PassDepth == 0)
        outside = GetGameClock();
    const GameClock& clock = m_PassDepth > 0 ? m_PassClock : outside;
    const uint32_t slot = TakeSlot();
    Slot& s = m_Slots[slot];
    DelayedCall& record = s.call;
    record.time = static_cast<double>(delay) + ClockForMode(clock, mode);
    record.frame = (mode & kWaitForNextFrame) ? clock.frameCount + 1 : -1;
    record.repeatRate = repeatRate;
    record.repeat = repeatRate != 0.0f;
    record.userData = userData;
    record.call = call;
    record.cleanup = cleanup;
    record.object = object;
    record.mode = mode;
    record.timeStamp = m_TimeStamp;
    s.objectOf = objectOf;
    ++m_LiveCount;
    const Entry e = Enqueue(slot);
    // A call queued by a pass never runs in it: it waits aside and joins the
    // queue when the pass ends. It still counts for the next-call position.
    if (m_PassDepth > 0)
        PushQueued(e);
    else
        Insert(e);
}

DelayedCall DelayedCallManager::RecordOf(const FrameCall& f)
{
    return DelayedCall{f.time,       f.frame,         0.0f,     false,          f.userData,
                       f.kind->call, f.kind->cleanup, f.object, kFrameCallMode, f.timeStamp};
}

void DelayedCallManager::QueueFrameCall(const DelayedCallKind& kind, InstanceID object, void* userData,
                                        const void* reads, const void* alsoReads)
{
    // What CallDelayed computes for the mode with no delay.
    const bool inPass = m_PassDepth > 0;
    double time;
    int32_t frame;
    if (inPass)
    {
        time = m_PassClock.frameTime;
        frame = m_PassClock.frameCount + 1;
    }
    else
    {
        const GameClock clock = GetGameClock();
        time = clock.frameTime;
        frame = clock.frameCount + 1;
    }
    // The list stays in queue order: after a clock that went back, the call
    // takes the general queue (until the list is empty again).
    if (m_FrameHead == m_Frame.size() && m_FrameQueued.empty())
        m_FrameLastTime = -std::numeric_limits<double>::infinity();
    if (__builtin_expect(time < m_FrameLastTime, 0))
    {
        QueueCall(kind.call, object, userData, kind.cleanup, kFrameCallMode, 0.0f, 0.0f, kind.objectOf);
        return;
    }
    m_FrameLastTime = time;
    ++m_LiveCount;
    (inPass ? m_FrameQueued : m_Frame)
        .push_back(FrameCall{time, m_NextSequence++, userData, &kind, {reads, alsoReads}, frame, m_TimeStamp, object});
}

void DelayedCallManager::PushQueued(const Entry& e)
{
    if (m_QueuedSorted && (m_Queued.size() == m_QueuedHead || !Before(e, m_Queued.back())))
    {
        AppendEntry(m_Queued, e);
        return;
    }
    if (m_QueuedSorted)
    {
        // Out of order: the rest of the pass keeps them as a heap.
        m_Queued.erase(m_Queued.begin(), m_Queued.begin() + static_cast<std::ptrdiff_t>(m_QueuedHead));
        m_QueuedHead = 0;
        m_QueuedSorted = false;
    }
    m_Queued.push_back(e);
    std::push_heap(m_Queued.begin(), m_Queued.end(), HeapOrder());
}

void DelayedCallManager::PopQueued()
{
    if (m_QueuedSorted)
        ++m_QueuedHead;
    else
    {
        std::pop_heap(m_Queued.begin(), m_Queued.end(), HeapOrder());
        m_Queued.pop_back();
    }
}

template <class Predicate> void DelayedCallManager::RemoveMatching(InstanceID object, Predicate predicate)
{
    // In queue order: the cleanups run in the order the calls would have.
    // A match names a slot, or (where 1 or 2) an entry of m_Frame or m_FrameQueued.
    struct Match
    {
        Entry key;
        int where;
    };
    std::vector<Match> matches;
    // The matches name next-frame calls by index: those stay where they are
    // until the outermost removal is over.
    ++m_Removing;
    for (uint32_t i = 0; i < m_Slots.size(); ++i)
    {
        const Slot& s = m_Slots[i];
        if (s.sequence != 0 && s.call.object == object && predicate(s.call))
            matches.push_back(Match{Entry{s.call.time, s.sequence, i}, 0});
    }
    for (int where : {1, 2})
    {
        const std::vector<FrameCall>& list = where == 1 ? m_Frame : m_FrameQueued;
        for (size_t i = where == 1 ? m_FrameHead : 0; i < list.size(); ++i)
        {
            const FrameCall& f = list[i];
            if (f.sequence != 0 && f.object == object && predicate(RecordOf(f)))
                matches.push_back(Match{Entry{f.time, f.sequence, static_cast<uint32_t>(i)}, where});
        }
    }
    std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) { return Before(a.key, b.key); });
    for (const Match& m : matches)
    {
        // A cleanup run before may have cancelled this one already.
        DelayedCall removed;
        if (m.where == 0)
        {
            if (!IsLive(m.key))
                continue;
            removed = m_Slots[m.key.slot].call;
            FreeSlot(m.key.slot);
        }
        else
        {
            std::vector<FrameCall>& list = m.where == 1 ? m_Frame : m_FrameQueued;
            if (m.key.slot >= list.size() || list[m.key.slot].sequence != m.key.sequence)
                continue;
            removed = RecordOf(list[m.key.slot]);
            list[m.key.slot].sequence = 0;
            --m_LiveCount;
            if (m.where == 1)
                ++m_FrameDead;
        }
        if (removed.cleanup != nullptr)
            removed.cleanup(removed.userData);
    }
    --m_Removing;
    if (m_PassDepth == 0)
        DropStaleEntries();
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

// Stale entries are dropped as they are met; when they outnumber the live
// calls (cancelled far-future calls), the queue is rebuilt without them.
void DelayedCallManager::DropStaleEntries()
{
    if (m_Removing == 0 && m_FrameDead > 1024 && m_FrameDead * 2 > m_Frame.size() - m_FrameHead)
    {
        size_t w = 0;
        for (size_t i = m_FrameHead; i < m_Frame.size(); ++i)
            if (m_Frame[i].sequence != 0)
                m_Frame[w++] = m_Frame[i];
        m_Frame.resize(w);
        m_FrameHead = 0;
        m_FrameCursor = 0;
        m_FrameDead = 0;
    }
    const size_t entries = m_Run.size() - m_RunHead + m_Heap.size();
    if (entries <= 2 * m_LiveCount + 1024)
        return;
    size_t w = 0;
    for (size_t i = m_RunHead; i < m_Run.size(); ++i)
        if (IsLive(m_Run[i]))
            m_Run[w++] = m_Run[i];
    m_Run.resize(w);
    m_RunHead = 0;
    m_Heap.erase(std::remove_if(m_Heap.begin(), m_Heap.end(), [this](const Entry& e) { return !IsLive(e); }),
                 m_Heap.end());
    std::make_heap(m_Heap.begin(), m_Heap.end(), HeapOrder());
}

// Ends a pass: the visited run entries that stay queued (skipped) close up
// in order, the heap calls taken out go back, and the calls the pass queued
// (and the repetitions behind the running call) join the queue.
// Hot: the vector and heap steps are inlined.
__attribute__((flatten)) void DelayedCallManager::FinishPass()
{
    FinishFramePass();
    if (m_RunKept == 0)
        m_RunHead = m_Cursor;
    else
    {
        size_t w = m_Cursor;
        for (size_t i = m_Cursor; i > m_RunHead; --i)
            if (IsLive(m_Run[i - 1]))
                m_Run[--w] = m_Run[i - 1];
        m_RunHead = w;
        m_Cursor = w;
        m_RunKept = 0;
    }
    for (const Entry& e : m_HeapKept)
        if (IsLive(e))
        {
            // Everything kept sorts before what is still queued.
            m_Heap.push_back(e);
            std::push_heap(m_Heap.begin(), m_Heap.end(), HeapOrder());
        }
    m_HeapKept.clear();
    // A run the pass used up makes way for the calls it queued, when those
    // came in order (the common case): the buffers trade places.
    if (m_RunHead == m_Run.size() && m_QueuedSorted)
    {
        m_Run.clear();
        m_Run.swap(m_Queued);
        m_RunHead = m_QueuedHead;
    }
    else
    {
        if (m_RunHead == m_Run.size())
        {
            m_Run.clear();
            m_RunHead = 0;
        }
        for (size_t i = m_QueuedHead; i < m_Queued.size(); ++i)
            if (IsLive(m_Queued[i]))
                Insert(m_Queued[i]);
        m_Queued.clear();
    }
    m_QueuedHead = 0;
    m_QueuedSorted = true;
    for (const Entry& e : m_QueuedPassed)
        if (IsLive(e))
            Insert(e);
    m_QueuedPassed.clear();
    for (const Entry& e : m_Behind)
        if (IsLive(e))
            Insert(e);
    m_Behind.clear();
    if (m_RunHead == m_Run.size())
    {
        m_Run.clear();
        m_RunHead = 0;
    }
    else if (m_RunHead > 4096 && m_RunHead * 2 > m_Run.size())
    {
        m_Run.erase(m_Run.begin(), m_Run.begin() + static_cast<std::ptrdiff_t>(m_RunHead));
        m_RunHead = 0;
    }
    m_Cursor = m_RunHead;
}

// The same for the next-frame calls: the visited ones left queued close up
// in order, and those the pass queued follow the rest.
void DelayedCallManager::FinishFramePass()
{
    if (m_FrameKept == 0)
        m_FrameHead = m_FrameCursor;
    else
    {
        size_t w = m_FrameCursor;
        for (size_t i = m_FrameCursor; i > m_FrameHead; --i)
            if (m_Frame[i - 1].sequence != 0)
                m_Frame[--w] = m_Frame[i - 1];
        m_FrameHead = w;
        m_FrameKept = 0;
    }
    if (m_FrameHead == m_Frame.size())
    {
        m_Frame.clear();
        m_Frame.swap(m_FrameQueued);
        m_FrameHead = 0;
        m_FrameDead = 0;
    }
    else
    {
        for (const FrameCall& f : m_FrameQueued)
            if (f.sequence != 0)
                m_Frame.push_back(f);
        m_FrameQueued.clear();
        if (m_FrameHead > 4096 && m_FrameHead * 2 > m_Frame.size())
        {
            m_Frame.erase(m_Frame.begin(), m_Frame.begin() + static_cast<std::ptrdiff_t>(m_FrameHead));
            m_FrameHead = 0;
        }
    }
    m_FrameCursor = m_FrameHead;
}

const DelayedCallManager::FrameCall* DelayedCallManager::FrameCallAfter(const Entry& key) const
{
    const FrameCall* found = nullptr;
    for (const std::vector<FrameCall>* list : {&m_Frame, &m_FrameQueued})
    {
        const FrameCall* begin = list->data() + (list == &m_Frame ? m_FrameHead : 0);
        const FrameCall* end = list->data() + list->size();
        // Keys only grow along the list, dead entries included.
        const FrameCall* f = std::partition_point(begin, end,
                                                  [&](const FrameCall& c) {
                                                      return !Before(key, Entry{c.time, c.sequence, 0});
                                                  });
        while (f != end && f->sequence == 0)
            ++f;
        if (f != end && (found == nullptr || Before(*f, Entry{found->time, found->sequence, 0})))
            found = f;
    }
    return found;
}

DelayedCallManager::FrameWalk DelayedCallManager::WalkFrameCalls(const Entry& bound, double now, int frame,
                                                                 int32_t pass)
{
    FrameWalk walked = kFrameNothing;
    while (m_FrameCursor < m_Frame.size())
    {
        FrameCall& f = m_Frame[m_FrameCursor];
        if (f.sequence == 0)
        {
            ++m_FrameCursor;
            continue;
        }
        if (!Before(f, bound))
            return walked;
        if (f.time > now)
            return kFramePassOver;
        ++m_FrameCursor;
        // Many calls in a row wait on memory: what a call a few places
        // ahead reads is fetched now.
        if (m_FrameCursor + kFrameFetchAhead < m_Frame.size())
        {
            const FrameCall& ahead = m_Frame[m_FrameCursor + kFrameFetchAhead];
            __builtin_prefetch(ahead.userData);
            __builtin_prefetch(ahead.reads[0]);
            __builtin_prefetch(ahead.reads[1]);
        }
        walked = kFrameWalked;
        if (f.timeStamp == pass || f.frame > frame)
        {
            ++m_FrameKept;
            continue;
        }
        RunFrameCall(f);
        if (m_StopPass)
            return kFramePassOver;
    }
    return walked;
}

// A pass's next-frame calls mostly share a few owners.
Object* DelayedCallManager::ObjectOfID(InstanceID id)
{
    const uint64_t removals = Object::GetInstanceIDMapRemovalCount();
    if (m_LastObject != nullptr && id == m_LastObjectID && removals == m_LastObjectRemovals)
        return m_LastObject;
    Object* object = Object::IDToPointer(id);
    if (object != nullptr)
    {
        m_LastObjectID = id;
        m_LastObject = object;
        m_LastObjectRemovals = removals;
    }
    return object;
}

void DelayedCallManager::RunFrameCall(FrameCall& f)
{
    if (const auto run = f.kind->run)
    {
        // What queueing it again takes, read before the call (a pass it
        // starts may move the list).
        const DelayedCallKind& kind = *f.kind;
        void* const userData = f.userData;
        const InstanceID object = f.object;
        const void* const reads = f.reads[0];
        const void* const alsoReads = f.reads[1];
        f.sequence = 0;
        --m_LiveCount;
        if (run(userData))
            CallDelayedNextFrame(kind, object, userData, reads, alsoReads);
        return;
    }
    // As a call of the general queue that does not repeat: the record goes
    // before the call, the cleanup runs after it.
    const DelayedCallKind& kind = *f.kind;
    Object* object = kind.objectOf ? kind.objectOf(f.userData) : ObjectOfID(f.object);
    const DelayedCallFunction call = kind.call;
    const DelayedCallCleanupFunction cleanup = kind.cleanup;
    void* const userData = f.userData;
    f.sequence = 0;
    --m_LiveCount;
    if (object != nullptr)
        call(object, userData);
    if (cleanup != nullptr)
        cleanup(userData);
}

// The queue key of the entry after the running call, the calls this pass
// queued included (those sorting before it are set apart on the way).
void DelayedCallManager::FindNextCall(const Entry& running)
{
    HeapOrder heapOrder;
    while (m_Cursor < m_Run.size() && !IsLive(m_Run[m_Cursor]))
        ++m_Cursor;
    while (!m_Heap.empty() && !IsLive(m_Heap.front()))
    {
        std::pop_heap(m_Heap.begin(), m_Heap.end(), heapOrder);
        m_Heap.pop_back();
    }
    while (HasQueued() && (!IsLive(FrontQueued()) || Before(FrontQueued(), running)))
    {
        if (IsLive(FrontQueued()))
            m_QueuedPassed.push_back(FrontQueued());
        PopQueued();
    }
    m_NextCall = Entry{std::numeric_limits<double>::infinity(), 0, 0};
    if (m_Cursor < m_Run.size())
        m_NextCall = m_Run[m_Cursor];
    if (!m_Heap.empty() && Before(m_Heap.front(), m_NextCall))
        m_NextCall = m_Heap.front();
    if (HasQueued() && Before(FrontQueued(), m_NextCall))
        m_NextCall = FrontQueued();
    if (const FrameCall* f = FrameCallAfter(running))
        if (Before(*f, m_NextCall))
            m_NextCall = Entry{f->time, f->sequence, 0};
}

// Hot: the vector and heap steps are inlined.
__attribute__((flatten)) void DelayedCallManager::Update(int mask)
{
    const GameClock clock = GetGameClock();
    const double now = clock.curTime;
    const int frame = clock.frameCount;
    ++m_TimeStamp;
    if (m_LiveCount == 0)
        return;

    // A pass started from a call of another pass: that one's bookkeeping
    // is settled first, and it stops once this one is over.
    const bool nested = m_PassDepth > 0;
    const GameClock outerClock = m_PassClock;
    if (nested)
        FinishPass();
    ++m_PassDepth;
    m_PassClock = clock;
    m_StopPass = false;
    m_Cursor = m_RunHead;
    m_RunKept = 0;
    HeapOrder heapOrder;
    const int32_t pass = m_TimeStamp;
    // A pass whose mask excludes them leaves the next-frame calls unvisited.
    // Their list keeps its length through the pass: what the pass queues
    // waits aside, and a pass started from a call ends this one.
    const size_t frameEnd = (kFrameCallMode & mask) != 0 ? m_Frame.size() : 0;
    m_FrameCursor = m_FrameHead;
    m_FrameKept = 0;

    while (true)
    {
        // The first live entry of each source.
        while (m_Cursor < m_Run.size() && !IsLive(m_Run[m_Cursor]))
            ++m_Cursor;
        while (!m_Heap.empty() && !IsLive(m_Heap.front()))
        {
            std::pop_heap(m_Heap.begin(), m_Heap.end(), heapOrder);
            m_Heap.pop_back();
        }
        const bool haveRun = m_Cursor < m_Run.size();
        const bool haveHeap = !m_Heap.empty();
        if (m_FrameCursor < frameEnd)
        {
            // The next-frame calls that sort before the general queue's next
            // call run in one go. Their calls can only cancel general ones
            // (those they queue wait for the pass to end), so that call stays
            // a sound bound; the sources are looked at again after.
            Entry bound{std::numeric_limits<double>::infinity(), 0, 0};
            if (haveRun)
                bound = m_Run[m_Cursor];
            if (haveHeap && Before(m_Heap.front(), bound))
                bound = m_Heap.front();
            const FrameWalk walked = WalkFrameCalls(bound, now, frame, pass);
            if (walked == kFramePassOver)
                break;
            if (walked == kFrameWalked)
                continue;
        }
        if (!haveRun && !haveHeap)
            break;
        const bool fromRun = haveRun && (!haveHeap || Before(m_Run[m_Cursor], m_Heap.front()));
        const Entry c = fromRun ? m_Run[m_Cursor] : m_Heap.front();
        if (c.time > now)
            break;
        if (fromRun)
        {
            ++m_Cursor;
            // Many due calls wait on memory: fetch the records of calls a few
            // places ahead, then what those calls read first (their user data).
            if (m_Cursor + 7 < m_Run.size())
            {
                const char* record = reinterpret_cast<const char*>(&m_Slots[m_Run[m_Cursor + 7].slot]);
                __builtin_prefetch(record);
                __builtin_prefetch(record + 40);
                __builtin_prefetch(record + sizeof(Slot) - 1);
            }
            if (m_Cursor + 3 < m_Run.size())
                __builtin_prefetch(m_Slots[m_Run[m_Cursor + 3].slot].call.userData);
        }
        else
        {
            std::pop_heap(m_Heap.begin(), m_Heap.end(), heapOrder);
            m_Heap.pop_back();
        }
        Slot& slot = m_Slots[c.slot];
        DelayedCall& queued = slot.call;
        if ((queued.mode & mask) == 0 || queued.timeStamp == pass || queued.frame > frame)
        {
            if (fromRun)
                ++m_RunKept;
            else
                m_HeapKept.push_back(c);
            continue;
        }
        // Objects that are not in memory count as gone; nothing is loaded.
        Object* object = slot.objectOf ? slot.objectOf(queued.userData) : Object::IDToPointer(queued.object);
        const DelayedCallFunction call = queued.call;
        void* const userData = queued.userData;
        if (object != nullptr && queued.repeat)
        {
            // The repetition keeps the record (and its queued pass) under a
            // new key; it runs again in this pass only if it sorts after the
            // next call and is still due.
            FindNextCall(c);
            queued.time += queued.repeatRate;
            if (queued.mode & kWaitForNextFrame)
                queued.frame = frame + 1;
            const Entry again = Enqueue(c.slot);
            if (Before(again, m_NextCall))
                m_Behind.push_back(again);
            else
                Insert(again);
            call(object, userData);
        }
        else
        {
            const DelayedCallCleanupFunction cleanup = queued.cleanup;
            FreeSlot(c.slot);
            if (object != nullptr)
                call(object, userData);
            if (cleanup != nullptr)
                cleanup(userData);
        }
        if (m_StopPass)
            break;
    }
    FinishPass();
    --m_PassDepth;
    m_PassClock = outerClock;
    m_StopPass = nested;
    if (m_PassDepth == 0)
        DropStaleEntries();
}

std::vector<DelayedCall> DelayedCallManager::GetCalls() const
{
    std::vector<std::pair<Entry, DelayedCall>> live;
    for (uint32_t i = 0; i < m_Slots.size(); ++i)
        if (m_Slots[i].sequence != 0)
            live.emplace_back(Entry{m_Slots[i].call.time, m_Slots[i].sequence, i}, m_Slots[i].call);
    for (size_t i = m_FrameHead; i < m_Frame.size(); ++i)
        if (m_Frame[i].sequence != 0)
            live.emplace_back(Entry{m_Frame[i].time, m_Frame[i].sequence, 0}, RecordOf(m_Frame[i]));
    for (const FrameCall& f : m_FrameQueued)
        if (f.sequence != 0)
            live.emplace_back(Entry{f.time, f.sequence, 0}, RecordOf(f));
    std::sort(live.begin(), live.end(), [](const auto& a, const auto& b) { return Before(a.first, b.first); });
    std::vector<DelayedCall> calls;
    calls.reserve(live.size());
    for (const auto& e : live)
        calls.push_back(e.second);
    return calls;
}

void DelayedCallManager::ClearAll()
{
    // Calls queued by the calls made here get only their cleanup.
    bool first = true;
    while (m_LiveCount != 0)
    {
        const std::vector<DelayedCall> calls = GetCalls();
        m_Run.clear();
        m_RunHead = 0;
        m_Cursor = 0;
        m_Heap.clear();
        m_HeapKept.clear();
        m_Queued.clear();
        m_QueuedHead = 0;
        m_QueuedSorted = true;
        m_QueuedPassed.clear();
        m_Behind.clear();
        m_RunKept = 0;
        m_Slots.clear();
        m_FreeSlots.clear();
        m_Frame.clear();
        m_FrameQueued.clear();
        m_FrameHead = 0;
        m_FrameCursor = 0;
        m_FrameKept = 0;
        m_FrameDead = 0;
        m_FrameLastTime = -std::numeric_limits<double>::infinity();
        m_LiveCount = 0;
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
}

DelayedCallManager* GetDelayedCallManagerPtr()
{
    Object* manager = GetGlobalManagerPointer(kDelayedCallManagerSlot);
    if (manager != nullptr && manager == gCheckedManager)
        return gCheckedManager;
    DelayedCallManager* checked = dynamic_instanceid_cast<DelayedCallManager>(manager);
    if (checked != nullptr)
        gCheckedManager = checked;
    return checked;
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
