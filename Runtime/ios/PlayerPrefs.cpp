/*
 * Keeps the player's preferences in memory and in a text file: a header line, then one "<kind>
 * <key> <value>" line per entry. The first access loads the file through Loaded; setters only
 * change the map and mark it dirty, and Sync writes the whole file anew by way of a temporary file
 * and a rename. Damaged files are read as far as possible and copied aside first. When a file
 * could not be read or copied, keepFile blocks saving so that its contents are not lost.
 */
#include "Runtime/ios/PlayerPrefs.h"

#include "core/base/Service.h"
#include "core/log/Assert.h"
#include "core/log/CommandLine.h"
#include "core/log/LogAssert.h"
#include "core/utility/StringUtility.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Must stay the beginning of kHeader: ParseStore uses it to tell a header of another version from
// a missing one.
const char kHeaderName[] = "VeltoPrefs ";
const char kHeader[] = "VeltoPrefs 1";

// These characters are what stands at the start of each line in the file, so changing one makes
// existing entries unreadable.
enum ValueKind : char
{
    kInteger = 'i',
    kFloat = 'f',
    kDouble = 'd',
    kBool = 'b',
    kString = 's',
};

// The kind decides which member counts: integer for kInteger and kBool, number for kFloat and
// kDouble, text for kString.
struct Value
{
    ValueKind kind = kString;
    int64_t integer = 0;
    double number = 0.0;
    std::string text;
};

// The one set of preferences in memory with its state. While loaded is false the other members say
// nothing about the file; dirty means the map has changes the file lacks.
struct Store
{
    std::string path; // empty: the default
    bool loaded = false;
    bool dirty = false;
    // The file is there but could not be read (or a corrupt one could not be
    // moved aside): its values are unknown, so it is never written over.
    bool keepFile = false;
    // Keys are stored as MakeKey returns them. The map is ordered, so the file and GetAllKeys list
    // them sorted.
    std::map<std::string, Value> values;
};

// Built on first use, so even a call made during static initialisation finds it ready.
Store& GetStore()
{
    static Store store;
    return store;
}

// A relative XDG_CONFIG_HOME is ignored in favour of HOME. Empty when neither helps: preferences
// then live in memory only, and Sync returns false if there are changes.
std::string DefaultPath()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    if (xdg != nullptr && xdg[0] == '/')
        folder = xdg;
    else
    {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] == '\0')
            return std::string();
        folder = std::string(home) + "/.config";
    }
    return folder + "/velto3d/PlayerPrefs.txt";
}

// Escapes spaces, control characters and '%' itself, because ParseLine splits at spaces and
// ParseStore at line ends. "a b%" becomes "a%20b%25". Bytes from 0x80 up pass unchanged, so UTF-8
// text stays readable in the file.
std::string Escape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text)
    {
        if (c <= 0x20 || c == 0x7f || c == '%')
        {
            char hex[4];
            std::snprintf(hex, sizeof(hex), "%%%02X", c);
            out += hex;
        }
        else
            out += static_cast<char>(c);
    }
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reverses Escape and takes hex digits of either case. A '%' without two hex digits after it, as
// in "50%" or "%4", makes it fail; out then holds only the part before it and must not be used.
bool Unescape(std::string_view text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c != '%')
        {
            out += c;
            continue;
        }
        const int hi = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
        const int lo = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// One line "<kind> <key> <value>"; false when it is malformed.
bool ParseLine(std::string_view line, std::string& key, Value& value)
{
    // The kind is a single character followed by a space, so the key starts at index 2. In "i
    // high%20score 42" the next space is at 14: the key is "high score" and the rest is "42".
    if (line.size() < 3 || line[1] != ' ')
        return false;
    const size_t space = line.find(' ', 2);
    if (space == std::string_view::npos || space == 2)
        return false;
    if (!Unescape(line.substr(2, space - 2), key))
        return false;
    const std::string_view rest = line.substr(space + 1);
    const char* first = rest.data();
    const char* last = rest.data() + rest.size();
    value = Value();
    switch (line[0])
    {
        case kInteger:
        {
            value.kind = kInteger;
            // The number has to reach exactly to the end of the line: "42" reads, "42x" and an
            // empty value do not.
            auto r = std::from_chars(first, last, value.integer);
            return r.ec == std::errc() && r.ptr == last;
        }
        case kFloat:
        case kDouble:
        {
            value.kind = static_cast<ValueKind>(line[0]);
            auto r = std::from_chars(first, last, value.number);
            return r.ec == std::errc() && r.ptr == last;
        }
        case kBool:
            value.kind = kBool;
            value.integer = rest == "1" ? 1 : 0;
            return rest == "0" || rest == "1";
        case kString:
            value.kind = kString;
            return Unescape(rest, value.text);
        default:
            return false;
    }
}

// write may take only part of the data, so it loops from where the last call stopped and repeats
// one interrupted by a signal. A result of 0 counts as failure, or the loop might never end.
bool WriteAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size())
    {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Sets readError only on failure, so the caller must initialise it. What was read before the error
// is still returned.
std::string ReadWhole(FILE* file, int& readError)
{
    std::string contents;
    char buffer[4096];
    size_t n;
    errno = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        contents.append(buffer, n);
    // A stream error need not leave an errno; EIO makes sure that the failure is not reported as
    // 0.
    if (std::ferror(file) != 0)
        readError = errno != 0 ? errno : EIO;
    return contents;
}

bool SameContents(const std::string& path, const std::string& contents)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    int error = 0;
    const bool same = ReadWhole(file, error) == contents && error == 0;
    std::fclose(file);
    return same;
}

// Keeps a copy of a damaged store next to it: "<path>.corrupt", then
// ".corrupt.2", ".corrupt.3" ... An earlier copy is never replaced, and the
// same damaged file met again is not copied twice. The copy's name, or empty
// when none could be made.
std::string KeepCopy(const std::string& path, const std::string& contents)
{
    const std::string base = path + ".corrupt";
    const auto name = [&](int n) { return n == 1 ? base : base + "." + std::to_string(n); };
    int n = 1;
    struct stat info;
    // Finds the first unused number: with ".corrupt" and ".corrupt.2" present n ends at 3. lstat
    // also counts a symbolic link whose target is missing as taken.
    while (n < 10000 && lstat(name(n).c_str(), &info) == 0)
        ++n;
    // Only the newest copy is compared. A damaged file is met again at every start until a save
    // replaces it, and this keeps those starts from piling up copies.
    if (n > 1 && SameContents(name(n - 1), contents))
        return name(n - 1);
    for (; n < 10000; ++n)
    {
        const std::string copy = name(n);
        // O_EXCL makes creation fail if another process took the name since the search; the loop
        // then tries the next number.
        const int fd = open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return std::string();
        bool ok = WriteAll(fd, contents) && fsync(fd) == 0;
        // close comes first in the expression so that the descriptor is closed even after a failed
        // write.
        ok = close(fd) == 0 && ok;
        if (!ok)
        {
            // A partial copy is removed, since its name would suggest that the damaged file had
            // been kept in full.
            unlink(copy.c_str());
            return std::string();
        }
        return copy;
    }
    return std::string();
}

// "<file>.tmp-<pid>" of a save that was killed before its rename. The one of
// a process still running may be a save under way and stays.
void RemoveStaleTemporaries(const std::string& path)
{
    // For "/a/p.txt" the folder is "/a" and the prefix "p.txt.tmp-". A path without a slash is
    // looked up in the current folder.
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp-";
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    // Names are collected first and removed after the listing, so the folder does not change while
    // readdir walks it.
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(dir))
    {
        const std::string_view name(entry->d_name);
        if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix)
            continue;
        const std::string_view digits = name.substr(prefix.size());
        int pid = 0;
        auto r = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
        // The whole suffix must be a positive number. Zero and negative values would make kill
        // address process groups instead of one process.
        if (r.ec != std::errc() || r.ptr != digits.data() + digits.size() || pid <= 0)
            continue;
        // This process has no save under way while it reads the store.
        if (pid == getpid() || (kill(pid, 0) != 0 && errno == ESRCH))
            stale.emplace_back(name);
    }
    closedir(dir);
    for (const std::string& name : stale)
        unlink((folder + "/" + name).c_str());
}

// The result of ParseStore: the usable values, and whatever Load needs to decide if the file was
// damaged.
struct ReadLines
{
    std::map<std::string, Value> values;
    std::vector<int> badLines;
    std::string otherHeader; // the first line, when it is another version's header
    bool noHeader = false;
};

// Every line that reads is kept; a line that does not is noted and dropped. A
// header of another version still lets its lines be read in this form.
ReadLines ParseStore(const std::string& contents)
{
    // An empty file never enters the loop and so counts as an undamaged store without values. When
    // two lines give the same key, the later one wins.
    ReadLines out;
    size_t at = 0;
    int lineNumber = 0;
    while (at < contents.size())
    {
        size_t end = contents.find('\n', at);
        if (end == std::string::npos)
            end = contents.size(); // a last line cut short is still checked
        std::string_view line(contents.data() + at, end - at);
        at = end + 1;
        // Values never hold a raw carriage return (it is escaped), so one at
        // the end is a CRLF line end.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (++lineNumber == 1)
        {
            if (line == kHeader)
                continue;
            if (line.substr(0, sizeof(kHeaderName) - 1) == kHeaderName)
            {
                out.otherHeader = line;
                continue;
            }
            // No header: the line may still be a value whose header was lost.
            out.noHeader = true;
        }
        std::string key;
        Value value;
        // A stored "@" names the "_" key, as in every call.
        if (ParseLine(line, key, value))
            out.values[PlayerPrefs::MakeKey(key)] = std::move(value);
        else if (!line.empty() && lineNumber > 1)
            out.badLines.push_back(lineNumber);
    }
    return out;
}

// Describes the damage, tries to keep a copy and reports both in one message. The values read stay
// in use either way; the copy only decides whether later saves are allowed.
void ReportDamage(Store& store, const std::string& path, const std::string& contents, const ReadLines& read)
{
    std::string what;
    if (!read.otherHeader.empty())
        what = FormatString("is of another version ('%s')", read.otherHeader.c_str()).c_str();
    if (read.noHeader)
        what = "has no header (line 1)";
    if (!read.badLines.empty())
    {
        what += what.empty() ? "has unreadable lines (line " : "; unreadable lines (line ";
        // Lists at most eight line numbers to keep the message short: with ten bad lines it shows
        // eight and adds "and 2 more".
        const size_t shown = std::min<size_t>(read.badLines.size(), 8);
        for (size_t i = 0; i < shown; ++i)
            what += (i == 0 ? "" : ", ") + std::to_string(read.badLines[i]);
        if (shown < read.badLines.size())
            what += FormatString(" and %d more", static_cast<int>(read.badLines.size() - shown)).c_str();
        what += ") are dropped";
    }
    const std::string copy = KeepCopy(path, contents);
    // Without a copy the dropped lines would be gone at the next save.
    store.keepFile = copy.empty();
    ErrorString(FormatString("Preferences file '%s' %s; the %d values that read are kept; %s", path.c_str(),
                             what.c_str(), static_cast<int>(read.values.size()),
                             copy.empty() ? "no copy of it could be made, so it will not be overwritten"
                                          : FormatString("the file as it was is kept as '%s'", copy.c_str()).c_str())
                    .c_str());
}

void Load(Store& store)
{
    // Set before anything can fail, so an unreadable file is tried and reported once, not at every
    // access.
    store.loaded = true;
    store.values.clear();
    store.dirty = false;
    store.keepFile = false;
    const std::string path = store.path.empty() ? DefaultPath() : store.path;
    if (path.empty())
        return;
    RemoveStaleTemporaries(path);
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr && errno == ENOENT)
        return; // no preferences yet
    // A missing file was dealt with above; any other failure to open it, such as missing
    // permission, counts as a read error and sets keepFile below.
    int readError = file == nullptr ? errno : 0;
    std::string contents;
    if (file != nullptr)
    {
        contents = ReadWhole(file, readError);
        std::fclose(file);
    }
    // An unreadable file is kept as it is for the user to recover.
    store.keepFile = readError != 0;
    VELTO_FAIL_IF(readError != 0, FormatString("Preferences file '%s' could not be read: %s; its values are not used "
                                               "and it will not be overwritten",
                                               path.c_str(), std::strerror(readError)));
    ReadLines read = ParseStore(contents);
    if (!read.badLines.empty() || !read.otherHeader.empty() || read.noHeader)
        ReportDamage(store, path, contents, read);
    store.values = std::move(read.values);
}

// The way to the values for everything but the store path functions: it makes sure the file was
// read before a value is looked up or changed.
Store& Loaded()
{
    Store& store = GetStore();
    if (!store.loaded)
        Load(store);
    return store;
}

// The pointer leads into the map, so it is good only until the entry is replaced or the values are
// cleared or reloaded. The getters copy from it at once.
const Value* Find(const std::string& key)
{
    Store& store = Loaded();
    auto it = store.values.find(PlayerPrefs::MakeKey(key));
    return it == store.values.end() ? nullptr : &it->second;
}

// Replaces the whole entry, kind included: SetString on a key that held an integer makes GetInt
// return its default from then on.
void Put(const std::string& key, Value value)
{
    Store& store = Loaded();
    store.values[PlayerPrefs::MakeKey(key)] = std::move(value);
    store.dirty = true;
}

// Creates each parent in turn: "/a/b/p.txt" makes "/a" and then "/a/b". Starting at index 1 skips
// the root. Results are ignored because existing folders fail as well; a real problem shows when
// Sync opens its temporary file.
void MakeFolders(const std::string& path)
{
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        mkdir(path.substr(0, at).c_str(), 0700);
}

std::string GetStringSetting(const std::string& key, const std::string& defaultValue)
{
    return PlayerPrefs::GetString(key, defaultValue);
}

void SetStringSetting(const std::string& key, const std::string& value)
{
    PlayerPrefs::SetString(key, value);
}
} // namespace

namespace PlayerPrefs
{
// "a@b" and "a_b" are the same key. Every lookup and store goes through here, and so do the keys
// read from the file.
std::string MakeKey(const std::string& key)
{
    std::string out(key);
    for (char& c : out)
        if (c == '@')
            c = '_';
    return out;
}

bool SetInt(const std::string& key, int value)
{
    Value v;
    v.kind = kInteger;
    v.integer = value;
    Put(key, std::move(v));
    return true;
}

bool SetFloat(const std::string& key, float value)
{
    Value v;
    v.kind = kFloat;
    v.number = value;
    Put(key, std::move(v));
    return true;
}

bool SetString(const std::string& key, const std::string& value)
{
    Value v;
    v.kind = kString;
    v.text = value;
    Put(key, std::move(v));
    return true;
}

int GetInt(const std::string& key, int defaultValue)
{
    const Value* v = Find(key);
    if (v == nullptr || v->kind != kInteger)
        return defaultValue;
    // Keeps the low 32 bits of a wider stored number: 4294967297 reads as 1. Values written by
    // SetInt come back unchanged, negative ones included.
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(v->integer)));
}

float GetFloat(const std::string& key, float defaultValue)
{
    const Value* v = Find(key);
    // Either floating-point kind will do, but an integer entry gives the default, not a converted
    // number.
    if (v == nullptr || (v->kind != kFloat && v->kind != kDouble))
        return defaultValue;
    return static_cast<float>(v->number);
}

std::string GetString(const std::string& key, const std::string& defaultValue)
{
    const Value* v = Find(key);
    if (v == nullptr || v->kind != kString)
        return defaultValue;
    return v->text;
}

bool HasKey(const std::string& key)
{
    return Find(key) != nullptr;
}

// Loads first on purpose: clearing a store not yet loaded would let the next access read the old
// values back in. The file changes only at the next Sync.
void DeleteAll()
{
    Store& store = Loaded();
    store.values.clear();
    store.dirty = true;
}

// True when the file is up to date, also when there was nothing to write. On failure dirty stays
// set, so a later call tries again.
bool Sync()
{
    Store& store = Loaded();
    if (!store.dirty)
        return true;
    const std::string path = store.path.empty() ? DefaultPath() : store.path;
    if (path.empty())
        return false;
    VELTO_FAIL_IF_V(
        store.keepFile,
        FormatString("Preferences not saved: '%s' exists but could not be read, so it is left as it is", path.c_str())
            .c_str(),
        false);
    std::string data = kHeader;
    data += '\n';
    char number[64];
    for (const auto& [key, value] : store.values)
    {
        data += static_cast<char>(value.kind);
        data += ' ';
        data += Escape(key);
        data += ' ';
        switch (value.kind)
        {
            case kInteger:
            case kBool:
            {
                auto r = std::to_chars(number, number + sizeof(number), value.integer);
                data.append(number, r.ptr);
                break;
            }
            case kFloat:
            {
                // Cast back to float so that the shortest text for the float is written: 0.1f
                // gives "0.1" and not the longer digits of its double value.
                auto r = std::to_chars(number, number + sizeof(number), static_cast<float>(value.number));
                data.append(number, r.ptr);
                break;
            }
            case kDouble:
            {
                auto r = std::to_chars(number, number + sizeof(number), value.number);
                data.append(number, r.ptr);
                break;
            }
            case kString:
                data += Escape(value.text);
                break;
        }
        data += '\n';
    }

    MakeFolders(path);
    // In the same folder as the target, so the rename stays within one file system and replaces
    // the old file in one step. The process id keeps two processes apart and lets
    // RemoveStaleTemporaries recognise leftovers.
    const std::string temporary = FormatString("%s.tmp-%d", path.c_str(), static_cast<int>(getpid())).c_str();
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // The data must be on disk before the rename; otherwise a crash could leave the new name
    // pointing to an incomplete file.
    bool ok = fd >= 0 && WriteAll(fd, data) && fsync(fd) == 0;
    if (fd >= 0)
        ok = close(fd) == 0 && ok;
    if (ok)
        ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    // Taken before the unlink, which may overwrite errno.
    const int error = ok ? 0 : errno;
    if (!ok)
        unlink(temporary.c_str());
    VELTO_FAIL_IF_V(!ok, FormatString("Preferences could not be saved to '%s': %s", path.c_str(), std::strerror(error)),
                    false);
    // Make the rename itself durable.
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos)
    {
        // A failure here is ignored: the new file is already in place under its name.
        const int dir = open(slash == 0 ? "/" : path.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0)
        {
            fsync(dir);
            close(dir);
        }
    }
    store.dirty = false;
    return true;
}

std::vector<std::string> GetAllKeys()
{
    std::vector<std::string> keys;
    for (const auto& entry : Loaded().values)
        keys.push_back(entry.first);
    return keys;
}

// Only forgets the state in memory; the new file is read at the next access. Changes not yet saved
// are dropped, so call Sync first if they matter. An empty path goes back to the default.
void SetStorePath(const std::string& path)
{
    Store& store = GetStore();
    store.path = path;
    store.loaded = false;
    store.dirty = false;
    store.keepFile = false;
    store.values.clear();
}

std::string GetStorePath()
{
    const Store& store = GetStore();
    return store.path.empty() ? DefaultPath() : store.path;
}

// Engine settings end up in this same store as string entries, so they share its keys, and GetInt
// on one of them gives the default.
void InstallAsSettingStore()
{
    static const PreferenceStore kStore{&GetStringSetting, &SetStringSetting};
    Service<const PreferenceStore>::Set(&kStore);
}
} // namespace PlayerPrefs
