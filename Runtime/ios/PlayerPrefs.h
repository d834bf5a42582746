#pragma once
// The player's preferences: named integers, floats and strings kept between
// runs in a file in the user's config folder ($XDG_CONFIG_HOME/velto3d, else
// ~/.config/velto3d). Values live in memory once read; Sync writes the whole
// store to a temporary file and renames it over the old one, so a crash never
// leaves a half-written store. A damaged file costs only what is damaged:
// every line that reads is used; an unreadable line, a missing header or a
// header of another version is reported, and the file as it was is copied
// aside first ("<file>.corrupt", then ".corrupt.2", ...; an earlier copy is
// never replaced). A file that is there but cannot be read, or a damaged one
// no copy could be made of, is never written over. Temporary files of saves
// killed before their rename are removed when the store is first read. Main
// thread only.
#include <string>
#include <vector>

namespace PlayerPrefs
{
// "@" becomes "_" everywhere: "a@b" and "a_b" name one value.
std::string MakeKey(const std::string& key);

bool SetInt(const std::string& key, int value);
bool SetFloat(const std::string& key, float value);
bool SetString(const std::string& key, const std::string& value);
// The stored value when it has the asked kind, else the default: an integer
// never reads as a float nor a float as an integer; a double reads as a float.
int GetInt(const std::string& key, int defaultValue = 0);
float GetFloat(const std::string& key, float defaultValue = 0.0f);
std::string GetString(const std::string& key, const std::string& defaultValue = std::string());
bool HasKey(const std::string& key);
void DeleteAll();
// Writes the store when it changed; false when the file could not be written
// (the values stay in memory and the next Sync tries again).
bool Sync();

// The stored keys, in order.
std::vector<std::string> GetAllKeys();
// The store's file; an empty path returns to the default. Forgets what was
// read, so the next access reads the new file.
void SetStorePath(const std::string& path);
std::string GetStorePath();
// Makes the engine's yes/no settings ("StatsDone" ...) live in this store.
void InstallAsSettingStore();
} // namespace PlayerPrefs
