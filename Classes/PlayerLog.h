#pragma once
// The player's console: every console line goes into the player log, a file
// in the persistent data folder; the console itself shows the warnings and
// errors, and the information lines only when verbose. Lines printed before
// the file is open wait in memory and are written first.
#include <string>

// The player log's name in the persistent data folder.
constexpr const char* kPlayerLogName = "player.log";

// Takes over the console. Shown lines go to the system log when
// routedToSystemLog, else to the standard output.
void InstallPlayerConsole(bool verbose, bool routedToSystemLog);
// Opens (truncates) the log in folder; false when there is no folder or the
// file cannot be written: the lines kept so far are dropped then, and no more
// are kept until a log opens.
bool OpenPlayerLog(const std::string& folder);
// The open log's path, else empty.
std::string GetPlayerLogPath();
// Gives the console back and closes the log.
void UninstallPlayerConsole();
