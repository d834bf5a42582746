#pragma once
// The frame's queue of immediate-mode GUI input events: producers append,
// the GUI reads and removes, the player loop empties it at frame end.
#include "Runtime/objects/EventData.h"

#include <cstddef>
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

private:
    std::deque<EventData> m_Events;
};

GUIEventManager& GetGUIEventManager();
