#include "Runtime/objects/GUIEventManager.h"

#include "core/log/StartupShutdown.h"

namespace
{
GUIEventManager* gManager = nullptr;

void CreateGUIEventManager(void*)
{
    if (gManager == nullptr)
        gManager = new GUIEventManager();
}

void DestroyGUIEventManager(void*)
{
    delete gManager;
    gManager = nullptr;
}
} // namespace

void AddGUIEventManagerStartupEntry()
{
    AddStartupShutdownEntry(&CreateGUIEventManager, &DestroyGUIEventManager, 0, nullptr);
}

void GUIEventManager::QueueEvent(const EventData& event)
{
    if (event.type == kGUIEventIgnore || event.type == kGUIEventNone)
        return;
    m_Events.push_back(event);
}

bool GUIEventManager::PopEvent(EventData& out)
{
    if (m_Events.empty())
        return false;
    out = m_Events.front();
    m_Events.pop_front();
    ++m_Popped;
    return true;
}

void GUIEventManager::RemoveEvent(size_t index)
{
    if (index < m_Events.size())
        m_Events.erase(m_Events.begin() + static_cast<std::ptrdiff_t>(index));
}

GUIEventManager& GetGUIEventManager()
{
    CreateGUIEventManager(nullptr);
    return *gManager;
}
