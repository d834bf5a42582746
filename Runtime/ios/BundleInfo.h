#pragma once
// Facts about the installed application that scripts read: its version and
// identifier from the main bundle, how it was installed, and whether the
// network can be reached.
#include <string>

// "CFBundleVersion", else "CFBundleShortVersionString"; read once.
const std::string& GetBundleVersion();
// "CFBundleIdentifier"; read once.
const std::string& GetBundleIdentifier();
// Forgets the cached values (tests change the bundle).
void ResetBundleInfoCache();

// 0 unknown (no provisioning profile), 1 profile without entries, 2 developer,
// 3 ad hoc, 4 enterprise. Builds of this platform carry no profile.
int GetInstallMode();

// 0 not reachable, 1 through the carrier data network, 2 through a local
// area network.
int GetInternetReachability();
