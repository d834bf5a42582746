#include "Runtime/ios/BundleInfo.h"

#include "Platform/uikit/Foundation.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace
{
struct BundleInfoCache
{
    bool read = false;
    std::string version;
    std::string identifier;
};

BundleInfoCache& Cache()
{
    static BundleInfoCache cache;
    if (!cache.read)
    {
        const uikit::Bundle& bundle = uikit::Bundle::Main();
        cache.version = bundle.HasInfoKey("CFBundleVersion") ? bundle.GetInfoString("CFBundleVersion")
                                                             : bundle.GetInfoString("CFBundleShortVersionString");
        cache.identifier = bundle.GetInfoString("CFBundleIdentifier");
        cache.read = true;
    }
    return cache;
}
} // namespace

const std::string& GetBundleVersion()
{
    return Cache().version;
}

const std::string& GetBundleIdentifier()
{
    return Cache().identifier;
}

void ResetBundleInfoCache()
{
    Cache() = BundleInfoCache();
}

int GetInstallMode()
{
    return 0;
}

int GetInternetReachability()
{
    // A route to anywhere needs an IPv4 interface that is up and not the
    // loopback; there is no carrier network here.
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return 0;
    int reachability = 0;
    for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next)
        if (a->ifa_addr != nullptr && a->ifa_addr->sa_family == AF_INET && (a->ifa_flags & IFF_UP) &&
            (a->ifa_flags & IFF_RUNNING) && !(a->ifa_flags & IFF_LOOPBACK))
            reachability = 2;
    freeifaddrs(list);
    return reachability;
}
