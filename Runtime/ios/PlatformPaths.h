#pragma once
// The shell's folders on this platform. Each is looked up once and kept:
// a setter wins, then the command line ("--bundle <dir>" or "-bundlePath
// <dir>", "-cachesPath <dir>", "-documentsPath <dir>", "-libraryPath <dir>"),
// else the XDG folders:
//   bundle:    the folder of the running executable
//   caches:    $XDG_CACHE_HOME/velto3d, else $HOME/.cache/velto3d (made when missing)
//   documents: $XDG_DATA_HOME/velto3d, else $HOME/.local/share/velto3d
//   library:   $XDG_STATE_HOME/velto3d, else $HOME/.local/state/velto3d
// Set them at start-up (or in a test) before other threads read them.
#include "core/memory/EngineString.h"

#include <cstdint>

const char* ShellGetBundlePath();
const char* ShellGetCachesPath();
// Empty when there is none.
EngineString GetDocumentsPath();
// The same folders as kept strings; empty when there is none.
const char* ShellGetDocumentsPath();
const char* ShellGetLibraryPath();

void SetShellBundlePath(const char* path);
void SetShellCachesPath(const char* path);
void SetShellDocumentsPath(const char* path);
void SetShellLibraryPath(const char* path);
// Forgets every folder, so the next query looks it up again (tests). Like a
// setter, it ends the life of the strings returned before.
void ResetShellPaths();

// The fonts tried, in order, when a font lacks a character; null-terminated.
const char* const* ShellGetFallbackFontNames();

// The engine's system-language number of the preferred language, kept after
// the first query; 42 when no language matches.
int GetSystemLanguage();
// The rule behind it: exact code first, then the first code sharing the
// first two characters.
int SystemLanguageFromName(const char* name);
enum
{
    kSystemLanguageUnknown = 42,
};

// The bundle's "UILaunchStoryboardName" (Info.txt), read once; null when
// the bundle names none.
const char* ShellGetLaunchStoryboardName();

// The system's idle timer (the screen sleeps while it runs).
bool ShellIsIdleTimerEnabled();
void ShellSetIdleTimerEnabled(bool enabled);

// 0 not reachable, 1 through the carrier's data network, 2 through a local
// network.
enum InternetReachability
{
    kNotReachable = 0,
    kReachableViaCarrierDataNetwork = 1,
    kReachableViaLocalAreaNetwork = 2,
};
int GetInternetReachability();
// The rule over a network's flags: bit 1 reachable, bit 2 connection
// required, bit 18 cellular; unreadable flags are not reachable.
enum
{
    kReachabilityFlagReachable = 1 << 1,
    kReachabilityFlagConnectionRequired = 1 << 2,
    kReachabilityFlagCellular = 1 << 18,
};
int InternetReachabilityFromFlags(bool flagsReadable, uint32_t flags);

// What the bundle says of the application, kept after the first query.
namespace ApplicationInfo
{
// "CFBundleIdentifier"; empty when the bundle names none.
EngineString GetBundleIdentifier();
// "CFBundleVersion", else "CFBundleShortVersionString", else empty.
EngineString GetVersion();
// How the application was installed: 0 unknown (no provisioning profile, as
// on this platform), 1 plain, 2 development, 3 ad hoc, 4 enterprise.
int GetInstallMode();
// Forgets the kept answers (tests).
void Reset();
} // namespace ApplicationInfo

// The extended attribute that keeps a file out of backups.
extern const char* const kExcludedFromBackupAttribute;
// flag 1 sets, 0 clears the exclusion; greater than 0 on success. A file
// system without user attributes answers success and changes nothing.
int SetFileExcludedFromBackup(const char* path, int flag);
