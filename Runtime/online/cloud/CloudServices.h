#pragma once
// The cloud services and the analytics settings: what other folders use.
// CloudServiceHandler.h (the handlers and CloudWebServicesManager),
// CloudEventGroup.h (events), VeltoAnalyticsManager.h (the settings).

// The two managers' class rows and the services' frame step (early in the
// frame). Called from RegisterOnline.
void RegisterCloudServices();
