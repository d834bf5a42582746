#pragma once
// The shell's folders on this platform. Each is looked up once and kept:
// a setter wins, then the command line ("-bundlePath <dir>", "-cachesPath
// <dir>", "-documentsPath <dir>"), else the XDG folders:
//   bundle:    the folder of the running executable
//   caches:    $XDG_CACHE_HOME/velto3d, else $HOME/.cache/velto3d (made when missing)
//   documents: $XDG_DATA_HOME/velto3d, else $HOME/.local/share/velto3d
// Set them at start-up (or in a test) before other threads read them.
#include "Runtime/core/memory/EngineString.h"

const char* ShellGetBundlePath();
const char* ShellGetCachesPath();
// Empty when there is none.
EngineString GetDocumentsPath();

void SetShellBundlePath(const char* path);
void SetShellCachesPath(const char* path);
void SetShellDocumentsPath(const char* path);

// The extended attribute that keeps a file out of backups.
extern const char* const kExcludedFromBackupAttribute;
// flag 1 sets, 0 clears the exclusion; greater than 0 on success. A file
// system without user attributes answers success and changes nothing.
int SetFileExcludedFromBackup(const char* path, int flag);
