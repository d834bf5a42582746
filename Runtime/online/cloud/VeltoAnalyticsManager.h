#pragma once
// The project's analytics settings (global manager slot 20): whether the
// managed analytics client runs, its test mode and the two test endpoints.
// The endpoints are empty unless the project sets them; the client then
// archives its events and sends nothing.
#include "core/memory/EngineString.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/serialize/TransferFlags.h"

class VeltoAnalyticsManager : public GlobalGameManager
{
    VELTO_OBJECT_CLASS(VeltoAnalyticsManager, GlobalGameManager, kClassVeltoAnalyticsManager, "VeltoAnalyticsManager",
                       false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    VeltoAnalyticsManager(MemoryLabel label, ObjectCreationMode mode);
    ~VeltoAnalyticsManager() override;

    void CheckConsistency() override {}
    // The three switches to their defaults; the URLs stay.
    void Reset() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Transfer(m_InitializeOnStartup, "m_InitializeOnStartup");
        transfer.Transfer(m_TestMode, "m_TestMode", kAlignBytesFlag);
        transfer.Align();
        transfer.Transfer(m_TestEventUrl, "m_TestEventUrl");
        transfer.Align();
        transfer.Transfer(m_TestConfigUrl, "m_TestConfigUrl");
        transfer.Align();
    }

    bool m_Enabled = false;
    bool m_InitializeOnStartup = true;
    bool m_TestMode = false;
    EngineString m_TestEventUrl;
    EngineString m_TestConfigUrl;
};

VeltoAnalyticsManager* GetVeltoAnalyticsManagerPtr();
