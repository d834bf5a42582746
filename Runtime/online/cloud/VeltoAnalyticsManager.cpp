/*
 * Sets up the analytics settings object, puts its switches back to their defaults and looks the
 * object up through its global manager slot.
 */
#include "Runtime/online/cloud/VeltoAnalyticsManager.h"

#include "Runtime/objects/serialize/Transfer.h"

VELTO_IMPLEMENT_OBJECT_CLASS(VeltoAnalyticsManager)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(VeltoAnalyticsManager)

VeltoAnalyticsManager::VeltoAnalyticsManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
}

VeltoAnalyticsManager::~VeltoAnalyticsManager() = default;

void VeltoAnalyticsManager::Reset()
{
    Super::Reset();
    // The same values as the member initializers in the header; keep both in step.
    m_Enabled = false;
    m_InitializeOnStartup = true;
    m_TestMode = false;
}

VeltoAnalyticsManager* GetVeltoAnalyticsManagerPtr()
{
    return dynamic_instanceid_cast<VeltoAnalyticsManager>(GetGlobalManagerPointer(kVeltoAnalyticsManagerSlot));
}
