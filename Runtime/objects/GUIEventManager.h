#pragma once
// The frame's queue of immediate-mode GUI input events: producers append,
// the GUI reads and removes, the player loop empties it at frame end.
#include "Runtime/objects/EventData.h"

#include <cstddef>
#include <cstdint>
#include <deque>

class GUIEventManager
{
public:
    // Records of type 11 (fresh) and 16 (none) are dropped.
    void QueueEvent(const EventData& event);
    // False, leaving out unchanged, when the queue is empty.
    bool PopEvent(EventData& out);
    size_t GetEventCount() const { return m_Events.size(); }
    const EventData& GetEvent(size_t index) const { return m_Events[index]; }
    void RemoveEvent(size_t index);
    void Clear() { m_Events.clear(); }
    // How many events have left the front by PopEvent so far: a reader that
    // walks the queue while others pop keeps its place as front sequence +
    // index.
    uint64_t GetFrontSequence() const { return m_Popped; }

private:
    std::deque<EventData> m_Events;
    uint64_t m_Popped = 0;
};

GUIEventManager& GetGUIEventManager();
// The queue's start-up entry; only the player's registration adds it.
void AddGUIEventManagerStartupEntry();
