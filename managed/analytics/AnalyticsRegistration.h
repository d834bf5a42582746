#pragma once
// The analytics client's assembly ("VeltoEngine.Analytics.dll"): adds the
// registration block of each of its files to the class registry. The
// engine's registration calls it once, after the engine API's.
void RegisterAnalyticsClasses();
