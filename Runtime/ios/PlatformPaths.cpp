/*
 * Answers questions about the surroundings of the application: its folders, language, network,
 * bundle details and backup exclusion. Folder queries take the lock and go through one lookup,
 * which fills a record on first use and then keeps it; setters fill the same record beforehand,
 * and a reset makes the next query look again. Language, storyboard name and application details
 * are kept in the same lazy way, while reachability is worked out anew on each call.
 */
#include "Runtime/ios/PlatformPaths.h"

#include "Platform/uikit/UIKit.h"
#include "core/log/CommandLine.h"
#include "Runtime/ios/DeviceInfo.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ifaddrs.h>
#include <limits.h>
#include <mutex>
#include <net/if.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

const char* const kExcludedFromBackupAttribute = "user.velto3d.excluded_from_backup";

namespace
{
struct ShellFolder
{
    EngineString value;
    bool known = false;
};

// Guards the values and known flags of the four folder records below.
std::mutex g_Lock;
ShellFolder g_Bundle;
ShellFolder g_Caches;
ShellFolder g_Documents;
ShellFolder g_Library;
// -1 means not asked yet. An unmatched language is stored as 42, so it is kept as well and not
// looked up again.
int g_SystemLanguage = -1;

struct LaunchStoryboard
{
    bool computed = false;
    char* name = nullptr; // kept for the process
};
LaunchStoryboard g_LaunchStoryboard;

struct ApplicationInfoRecord
{
    EngineString bundleIdentifier;
    EngineString version;
    int installMode = 0;
    bool installModeComputed = false;
};
ApplicationInfoRecord& Info()
{
    // Allocated once and never deleted, so the record stays usable while other static objects are
    // destroyed at exit.
    static ApplicationInfoRecord* record = new ApplicationInfoRecord;
    return *record;
}

EngineString FromEnvironment(const char* xdgName, const char* homeRelative)
{
    const char* xdg = std::getenv(xdgName);
    // Only an absolute XDG path counts; a relative or empty one falls through to HOME, as if the
    // variable were not set.
    if (xdg != nullptr && xdg[0] == '/')
        return EngineString(xdg) + "/velto3d";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return EngineString();
    EngineString path = home;
    // With HOME "/home/u" and ".cache/velto3d" the result is "/home/u/.cache/velto3d"; a HOME that
    // already ends in a slash gets no second one.
    if (path.back() != '/')
        path += '/';
    return path + homeRelative;
}

EngineString ExecutableFolder()
{
    char buffer[PATH_MAX];
    // readlink writes no terminating NUL, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0)
        return EngineString();
    EngineString path(buffer, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    // "/opt/game/player" gives "/opt/game". An executable directly under the root has its only
    // slash at 0, where cutting would leave an empty path, so "/" is returned instead.
    return slash == 0 ? EngineString("/") : path.substr(0, slash);
}

// mkdir -p with owner-only permissions; results ignored, callers check.
void MakeFolders(const EngineString& path)
{
    // The search starts at 1 to skip the leading slash. For "/home/u/.cache/velto3d" the loop
    // makes "/home", "/home/u" and "/home/u/.cache", and the call after it makes the last folder.
    // Folders that already exist just make mkdir fail, which is harmless here.
    for (size_t at = path.find('/', 1); at != EngineString::npos; at = path.find('/', at + 1))
        mkdir(path.substr(0, at).c_str(), 0700);
    mkdir(path.c_str(), 0700);
}

// The caller must hold g_Lock. The index picks both the command line option and the fallback, so
// it has to match the record passed in: 0 bundle, 1 caches, 2 documents, 3 library.
const EngineString& Lookup(ShellFolder& folder, int which)
{
    static const char* const kOptions[] = {"bundlePath", "cachesPath", "documentsPath", "libraryPath"};
    if (!folder.known)
    {
        std::string given = GetCommandLineValue(kOptions[which]);
        if (given.empty() && which == 0)
            given = GetCommandLineValue("-bundle"); // "--bundle DIR"
        if (!given.empty())
            folder.value = given.c_str();
        else if (which == 0)
            folder.value = ExecutableFolder();
        else if (which == 1)
        {
            folder.value = FromEnvironment("XDG_CACHE_HOME", ".cache/velto3d");
            // Only the caches fallback is created on lookup; a caches folder given on the command
            // line or by a setter is taken as it is.
            if (!folder.value.empty())
                MakeFolders(folder.value);
        }
        else if (which == 2)
            folder.value = FromEnvironment("XDG_DATA_HOME", ".local/share/velto3d");
        else
            folder.value = FromEnvironment("XDG_STATE_HOME", ".local/state/velto3d");
        // Set even when nothing was found, so an empty result is kept until a setter or a reset.
        folder.known = true;
    }
    return folder.value;
}

void Set(ShellFolder& folder, const char* path)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    // A null path is stored as an empty, known folder. It therefore suppresses the command line
    // and the fallbacks rather than bringing them back.
    folder.value = path ? path : "";
    folder.known = true;
}
} // namespace

const char* ShellGetBundlePath()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    // The pointer refers to the kept string and outlives the lock. It stays good until the folder
    // is set again, or looked up again after a reset.
    return Lookup(g_Bundle, 0).c_str();
}

const char* ShellGetCachesPath()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return Lookup(g_Caches, 1).c_str();
}

EngineString GetDocumentsPath()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    // Returns a copy, made while the lock is still held, so later setters don't affect the
    // caller's string.
    return Lookup(g_Documents, 2);
}

const char* ShellGetDocumentsPath()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return Lookup(g_Documents, 2).c_str();
}

const char* ShellGetLibraryPath()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return Lookup(g_Library, 3).c_str();
}

void SetShellLibraryPath(const char* path)
{
    Set(g_Library, path);
}

void ResetShellPaths()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    // Only the flags are cleared; the old text stays in place until the next lookup overwrites it.
    for (ShellFolder* folder : {&g_Bundle, &g_Caches, &g_Documents, &g_Library})
        folder->known = false;
}

const char* const* ShellGetFallbackFontNames()
{
    static const char* const kNames[] = {"Hiragino Kaku Gothic ProN",
                                         "Heiti TC",
                                         "Heiti SC",
                                         "AppleSDGothic Neo",
                                         ".Sukhumvit Set UI",
                                         "AppleGothic",
                                         "Noto Sans Yi",
                                         "Helvetica",
                                         ".LastResort",
                                         nullptr};
    return kNames;
}

int SystemLanguageFromName(const char* name)
{
    static const struct
    {
        const char* code;
        int language;
    } kLanguages[] = {
        {"af", 0},       {"ar", 1},     {"eu", 2},  {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},  {"zh-Hans", 40},
        {"zh-Hant", 41}, {"zh-HK", 41}, {"hr", 31}, {"cs", 7},  {"da", 8},  {"nl", 9},  {"en", 10}, {"et", 11},
        {"fo", 12},      {"fi", 13},    {"fr", 14}, {"de", 15}, {"el", 16}, {"he", 17}, {"iw", 17}, {"hu", 18},
        {"is", 19},      {"id", 20},    {"in", 20}, {"it", 21}, {"ja", 22}, {"ko", 23}, {"lv", 24}, {"lt", 25},
        {"no", 26},      {"nb", 26},    {"pl", 27}, {"pt", 28}, {"ro", 29}, {"ru", 30}, {"sr", 31}, {"sk", 32},
        {"sl", 33},      {"es", 34},    {"sv", 35}, {"th", 36}, {"tr", 37}, {"uk", 38}, {"vi", 39},
    };
    if (name == nullptr)
        return kSystemLanguageUnknown;
    // The exact pass must come first: "zh-Hant" gives 41 here, while the prefix pass would stop at
    // "zh" and give 6.
    for (const auto& row : kLanguages)
        if (std::strcmp(row.code, name) == 0)
            return row.language;
    // Handles regional codes: "en-GB" has no row of its own and matches "en", giving 10. Among
    // rows sharing two characters the first wins, so "zh-TW" gives 6 and the order of the table
    // matters.
    for (const auto& row : kLanguages)
        if (std::strncmp(row.code, name, 2) == 0)
            return row.language;
    return kSystemLanguageUnknown;
}

int GetSystemLanguage()
{
    if (g_SystemLanguage == -1)
        g_SystemLanguage = SystemLanguageFromName(ShellGetPreferredLanguage());
    return g_SystemLanguage;
}

void SetShellBundlePath(const char* path)
{
    Set(g_Bundle, path);
}

void SetShellCachesPath(const char* path)
{
    Set(g_Caches, path);
}

void SetShellDocumentsPath(const char* path)
{
    Set(g_Documents, path);
}

int SetFileExcludedFromBackup(const char* path, int flag)
{
    if (path == nullptr || path[0] == '\0')
        return 0;
    int result;
    if (flag)
        result = setxattr(path, kExcludedFromBackupAttribute, "1", 1, 0);
    else
    {
        result = removexattr(path, kExcludedFromBackupAttribute);
        // Clearing an exclusion that was never set counts as success, since the file ends up in
        // the wanted state.
        if (result != 0 && errno == ENODATA)
            result = 0;
    }
    if (result == 0)
        return 1;
    // No user attributes here (tmpfs without xattr support, some network
    // file systems): nothing to keep out of a backup, so nothing to do.
    if (errno == ENOTSUP)
        return access(path, F_OK) == 0 ? 1 : 0;
    return 0;
}

const char* ShellGetLaunchStoryboardName()
{
    if (!g_LaunchStoryboard.computed)
    {
        const uikit::Bundle& bundle = uikit::Bundle::Main();
        // Copied with strdup so that the returned pointer doesn't depend on the temporary string.
        // Without the key the name stays null, and computed keeps the bundle from being asked
        // again.
        if (bundle.HasInfoKey("UILaunchStoryboardName"))
            g_LaunchStoryboard.name = strdup(bundle.GetInfoString("UILaunchStoryboardName").c_str());
        g_LaunchStoryboard.computed = true;
    }
    return g_LaunchStoryboard.name;
}

bool ShellIsIdleTimerEnabled()
{
    return !uikit::UIApplication::SharedApplication().IsIdleTimerDisabled();
}

void ShellSetIdleTimerEnabled(bool enabled)
{
    uikit::UIApplication::SharedApplication().SetIdleTimerDisabled(!enabled);
}

int InternetReachabilityFromFlags(bool flagsReadable, uint32_t flags)
{
    if (!flagsReadable || (flags & kReachabilityFlagReachable) == 0)
        return kNotReachable;
    // A connection that must first be established counts as unreachable unless it is cellular:
    // reachable plus required (6) gives 0, and with the cellular bit added it gives 1.
    if ((flags & kReachabilityFlagConnectionRequired) != 0 && (flags & kReachabilityFlagCellular) == 0)
        return kNotReachable;
    if ((flags & kReachabilityFlagCellular) != 0)
        return kReachableViaCarrierDataNetwork;
    return kReachableViaLocalAreaNetwork;
}

int GetInternetReachability()
{
    // Reachable when a network interface other than loopback is up with an
    // address; mobile-broadband interfaces ("wwan", "rmnet") count as the
    // carrier's network when nothing else is up.
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return InternetReachabilityFromFlags(false, 0);
    bool local = false;
    bool cellular = false;
    for (ifaddrs* at = list; at != nullptr; at = at->ifa_next)
    {
        // getifaddrs can list entries with no address, so the null test has to come before the
        // family is read. Other families, such as link-layer entries, don't count as an address.
        if (at->ifa_addr == nullptr || (at->ifa_addr->sa_family != AF_INET && at->ifa_addr->sa_family != AF_INET6))
            continue;
        const unsigned flags = at->ifa_flags;
        if ((flags & IFF_UP) == 0 || (flags & IFF_RUNNING) == 0 || (flags & IFF_LOOPBACK) != 0)
            continue;
        const char* name = at->ifa_name ? at->ifa_name : "";
        if (std::strncmp(name, "wwan", 4) == 0 || std::strncmp(name, "rmnet", 5) == 0)
            cellular = true;
        else
            local = true;
    }
    freeifaddrs(list);
    uint32_t flags = 0;
    if (local || cellular)
        flags |= kReachabilityFlagReachable;
    // A local network wins over a cellular one: with both up only the reachable bit is set and the
    // result is 2; with cellular alone it is 1.
    if (!local && cellular)
        flags |= kReachabilityFlagCellular;
    return InternetReachabilityFromFlags(true, flags);
}

namespace ApplicationInfo
{
EngineString GetBundleIdentifier()
{
    ApplicationInfoRecord& info = Info();
    // Empty doubles as "not asked yet", so a bundle without an identifier is asked again on each
    // call.
    if (info.bundleIdentifier.empty())
        info.bundleIdentifier = uikit::Bundle::Main().GetInfoString("CFBundleIdentifier").c_str();
    return info.bundleIdentifier;
}

EngineString GetVersion()
{
    ApplicationInfoRecord& info = Info();
    if (info.version.empty())
    {
        // The build number wins over the short version string.
        const uikit::Bundle& bundle = uikit::Bundle::Main();
        const char* key = bundle.HasInfoKey("CFBundleVersion") ? "CFBundleVersion" : "CFBundleShortVersionString";
        info.version = bundle.GetInfoString(key).c_str();
    }
    return info.version;
}

int GetInstallMode()
{
    ApplicationInfoRecord& info = Info();
    // Zero is a valid answer here, so a separate flag records that the mode was determined.
    if (info.installMode == 0 && !info.installModeComputed)
    {
        // Installs here carry no signed provisioning profile to read.
        info.installMode = 0;
        info.installModeComputed = true;
    }
    return info.installMode;
}

void Reset()
{
    ApplicationInfoRecord& info = Info();
    info = ApplicationInfoRecord();
}
} // namespace ApplicationInfo
