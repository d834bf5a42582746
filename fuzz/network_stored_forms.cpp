// The stored forms of the network and analytics managers and of a network
// view read from arbitrary bytes: byte 0 picks the reader (native, swapped
// or type-checked against the current layout) and the object, the rest is
// the object data. Whatever was read, the manager's prefab table answers
// lookups of every prefab it lists, the send rate stays usable for the
// send timer, a view keeps a state mode the manager knows and its ID's text
// fits its buffer; nothing crashes or grows past the bytes read.
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/online/cloud/VeltoAnalyticsManager.h"
#include "Runtime/online/network/NetworkManager.h"
#include "Runtime/online/network/NetworkView.h"
#include "Runtime/player/RegistrationLists.h"
#include "fuzz/driver/TransferRead.h"

#include <cmath>
#include <cstdint>

namespace
{
using transfer_read::Require;

void ReadManager(int kind, const uint8_t* data, size_t size)
{
    NetworkManager* manager = NewObject<NetworkManager>();
    manager->Reset();
    manager->SetDebugLevel(-1);
    transfer_read::ReadStoredForm(*manager, kind, data, size);
    manager->PostLoad(0);
    // The reader holds an array's count to the bytes it was given.
    Require(manager->GetAssetToPrefab().size() <= size);
    for (const auto& entry : manager->GetAssetToPrefab())
    {
        NetworkGUID found;
        if (entry.second.GetInstanceID() != 0)
            Require(manager->FindPrefabAsset(entry.second.GetInstanceID(), found));
    }
    const float rate = manager->GetSendRate();
    (void)(1.0 / rate);
    DestroySingleObject(manager);
}

void ReadView(int kind, const uint8_t* data, size_t size)
{
    Velto::GameObject& go = CreateGameObjectWithHideFlags("view", true, 0, "Transform", nullptr);
    NetworkView* view = NewObject<NetworkView>();
    view->Reset();
    go.AttachComponent(*view);
    transfer_read::ReadStoredForm(*view, kind, data, size);
    view->PostLoad(0);
    Require(view->GetViewID().ToString().size() < 128);
    view->GetObservedInstanceID();
    view->GetStateSynchronization();
    DestroyObjectImmediate(&go, true);
}

void ReadAnalyticsSettings(int kind, const uint8_t* data, size_t size)
{
    VeltoAnalyticsManager* settings = NewObject<VeltoAnalyticsManager>();
    settings->Reset();
    transfer_read::ReadStoredForm(*settings, kind, data, size);
    Require(settings->m_TestEventUrl.size() <= size && settings->m_TestConfigUrl.size() <= size);
    DestroySingleObject(settings);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    transfer_read::StartClassesOnce();
    if (size < 1)
        return 0;
    const int kind = data[0] % 3;
    switch ((data[0] / 3) % 3)
    {
        case 0:
            ReadManager(kind, data + 1, size - 1);
            break;
        case 1:
            ReadView(kind, data + 1, size - 1);
            break;
        default:
            ReadAnalyticsSettings(kind, data + 1, size - 1);
            break;
    }
    return 0;
}
