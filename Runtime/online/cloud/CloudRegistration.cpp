/*
 * Connects the cloud services to the engine: registers the two manager classes and adds a
 * frame-start callback that updates the services manager.
 */
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/online/cloud/CloudServiceHandler.h"
#include "Runtime/online/cloud/CloudServices.h"
#include "Runtime/online/cloud/VeltoAnalyticsManager.h"
#include "Runtime/loop/PlayerLoopOrder.h"

namespace
{
void UpdateCloudServices()
{
    // The pointer is tested each frame, so the callback does nothing while no manager exists.
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        manager->Update();
}

const ClassRegistrationRow kCloudClassRows[] = {
    {kClassCloudWebServicesManager, &CloudWebServicesManager::RegisterClass, nullptr, nullptr, nullptr},
    {kClassVeltoAnalyticsManager, &VeltoAnalyticsManager::RegisterClass, nullptr, nullptr, nullptr},
};
} // namespace

void RegisterCloudServices()
{
    AddClassRegistrationRows(kCloudClassRows);
    AddPlayerLoopCallback(kStageFrameStart, kOrderCloudServices, &UpdateCloudServices);
}
