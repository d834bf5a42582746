// The player preferences' file read from arbitrary bytes: every key read
// must answer its value of each kind, and the store written back (with one
// more key) must read again with the same keys and values. Damaged lines
// are reported and dropped; the copy kept aside of a damaged file is removed
// after each input so the folder stays small.
#include "core/log/LogAssert.h"
#include "Runtime/ios/PlayerPrefs.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
void Require(bool condition)
{
    if (!condition)
        std::abort();
}

const std::filesystem::path& Folder()
{
    static const std::filesystem::path folder = [] {
        const std::filesystem::path f = std::filesystem::temp_directory_path() / "velto-fuzz-player-prefs";
        std::filesystem::create_directories(f);
        // Damaged files are reported on every run; the console would dominate.
        SetConsoleHook([](int, const char*, va_list) { return 0; });
        return f;
    }();
    return folder;
}

struct Entry
{
    std::string key;
    int integer;
    float number;
    std::string text;
    bool operator==(const Entry& o) const
    {
        // A NaN float reads back as a NaN: compare the bits.
        return key == o.key && integer == o.integer && std::memcmp(&number, &o.number, sizeof number) == 0 &&
               text == o.text;
    }
};

std::vector<Entry> Everything()
{
    std::vector<Entry> entries;
    for (const std::string& key : PlayerPrefs::GetAllKeys())
    {
        Require(PlayerPrefs::HasKey(key));
        entries.push_back(
            {key, PlayerPrefs::GetInt(key, -7), PlayerPrefs::GetFloat(key, -7.0f), PlayerPrefs::GetString(key, "-")});
    }
    return entries;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path path = Folder() / "prefs";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(Folder(), ec))
        std::filesystem::remove(entry.path(), ec);
    {
        std::ofstream out(path, std::ios::binary);
        if (size > 0)
            out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    PlayerPrefs::SetStorePath(path.string());
    std::vector<Entry> before = Everything();
    PlayerPrefs::SetString("fuzz@added", "a\nb\\c d");
    const bool saved = PlayerPrefs::Sync();
    before = Everything();
    // Read again from what was written.
    PlayerPrefs::SetStorePath(path.string());
    if (saved)
        Require(Everything() == before);
    return 0;
}
