// System.IO's whole-file read and path joining, over the operating system's
// files as the class library has them.
#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/ClassLibrary.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fnmatch.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ambrel
{
namespace
{
constexpr const char* kCorlib = "mscorlib.dll";

// The name must be a class in System.IO; those used here are defined at the end. Since the call
// never returns, callers need no return after it, but they must close their open files before it.
[[noreturn]] void RaiseIO(const char* name, const std::string& message)
{
    Raise(NewException(GetCorlib(), "System.IO", name, message.c_str()));
}

// Only the forward slash separates. A backslash is an ordinary character of a name, as on POSIX
// systems.
bool IsSeparator(char16_t c)
{
    return c == u'/';
}

// Null and empty paths raise different exceptions. After this check the path has at least one
// character, which DirectoryGetParentFullName needs when it looks at the first one.
std::string CheckedPath(String* path, const char* parameterName)
{
    if (path == nullptr)
        RaiseArgumentNull(parameterName);
    if (path->length == 0)
        RaiseArgument("Empty path name is not legal.");
    return StringToUTF8(path);
}

[[noreturn]] void RaiseMissingFolder(const std::string& name)
{
    RaiseIO("DirectoryNotFoundException", "Could not find a part of the path \"" + name + "\".");
}

Class* StringClass()
{
    return FindClass(GetCorlib(), "System", "String");
}

ArrayOf<String*>* StringArray(const std::vector<std::string>& items)
{
    // An empty vector gives an array of length 0, not null, so managed callers can loop over the
    // result without a test.
    auto* array = static_cast<ArrayOf<String*>*>(NewArray(StringClass(), items.size()));
    for (size_t i = 0; i < items.size(); ++i)
        (*array)[i] = NewString(items[i].c_str());
    return array;
}

// Adds a slash only where the folder lacks one: "a" and "b" give "a/b", and "/" and "b" give "/b"
// instead of "//b".
std::string Join(const std::string& folder, const std::string& name)
{
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The folder's entries (neither "." nor ".."), as the file system lists them,
// that are folders (wantFolders) or files matching the pattern.
std::vector<std::string> ListFolder(const std::string& folder, bool wantFolders, const std::string& pattern)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
    {
        // A missing folder, or a path that runs through a plain file, is reported as not found.
        // Other failures to open are reported as denied access.
        if (errno == ENOENT || errno == ENOTDIR)
            RaiseMissingFolder(folder);
        RaiseIO("IOException", "Access to the path \"" + folder + "\" is denied.");
    }
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = Join(folder, name);
        struct stat info;
        // stat follows symbolic links, so a link to a folder counts as a folder. An entry that
        // vanished since it was listed, or a link with no target, is skipped and doesn't fail the
        // whole listing.
        if (::stat(path.c_str(), &info) != 0)
            continue;
        const bool isFolder = S_ISDIR(info.st_mode);
        // The pattern is matched against the bare name, with case: "*.txt" takes "a.txt" but not
        // "a.TXT". It is ignored when folders are wanted. The stored result is the joined path, so
        // it is relative if the folder was.
        if (wantFolders ? isFolder : (!isFolder && ::fnmatch(pattern.c_str(), name.c_str(), 0) == 0))
            found.push_back(path);
    }
    ::closedir(dir);
    return found;
}
} // namespace

ArrayOf<uint8_t>* FileReadAllBytes(String* path)
{
    if (path == nullptr)
        RaiseArgumentNull("path");
    if (path->length == 0)
        RaiseArgument("Empty path name is not legal.");
    const std::string name = StringToUTF8(path);
    struct stat info;
    if (::stat(name.c_str(), &info) != 0)
    {
        // errno is read straight after the failed stat, before another call can change it.
        if (errno == ENOENT || errno == ENOTDIR)
            RaiseIO("FileNotFoundException", "Could not find file \"" + name + "\".");
        RaiseIO("IOException", "Sharing violation on path " + name);
    }
    // Opening a folder for reading can succeed on POSIX systems, so it has to be refused before
    // fopen.
    if (S_ISDIR(info.st_mode))
        RaiseIO("IOException", "Access to the path \"" + name + "\" is denied.");
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr)
        RaiseIO("IOException", "Sharing violation on path " + name);
    // The size the file has now, not what stat saw: a file may change between.
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    // ftell returns -1 for something that can't be positioned, such as a pipe. The file is closed
    // first because RaiseIO doesn't come back.
    if (size < 0)
    {
        std::fclose(file);
        RaiseIO("IOException", "Could not read file \"" + name + "\".");
    }
    auto* bytes = static_cast<ArrayOf<uint8_t>*>(
        NewArray(FindClass(GetCorlib(), "System", "Byte"), static_cast<uintptr_t>(size)));
    // An empty file skips the read and yields an array of length 0.
    const size_t read = size > 0 ? std::fread(bytes->Data(), 1, static_cast<size_t>(size), file) : 0;
    std::fclose(file);
    // A file that shrank after it was measured gives a short read, say 60 of 100 bytes. That
    // raises, so callers never get an array with an unfilled tail.
    if (read != static_cast<size_t>(size))
        RaiseIO("IOException", "Could not read file \"" + name + "\".");
    return bytes;
}

String* FileReadAllText(String* path)
{
    ArrayOf<uint8_t>* bytes = FileReadAllBytes(path);
    const char* data = reinterpret_cast<const char*>(bytes->Data());
    size_t length = bytes->length;
    // Skips a UTF-8 byte order mark so that it doesn't become the first character: EF BB BF 41
    // turns into "A" with length 1. The length is tested first, which keeps files shorter than
    // three bytes from being read past their end.
    if (length >= 3 && static_cast<uint8_t>(data[0]) == 0xEF && static_cast<uint8_t>(data[1]) == 0xBB &&
        static_cast<uint8_t>(data[2]) == 0xBF)
    {
        data += 3;
        length -= 3;
    }
    return NewString(data, length);
}

// Writes the text to a second file next to the target and then renames it over the target. Until
// the rename the old content stays in place, so a failed write doesn't leave a half-written
// target. Both names share a folder because rename can't cross file systems. A null text writes an
// empty file.
void FileWriteAllText(String* path, String* text)
{
    const std::string name = CheckedPath(path, "path");
    const std::string content = text != nullptr ? StringToUTF8(text) : std::string();
    struct stat info;
    if (::stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        RaiseIO("IOException", "Access to the path \"" + name + "\" is denied.");
    const std::string temp = name + ".writing";
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (file == nullptr)
    {
        if (errno == ENOENT || errno == ENOTDIR)
            RaiseMissingFolder(name);
        RaiseIO("IOException", "Could not write file \"" + name + "\".");
    }
    const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    // Closing flushes the buffered bytes, so a full disk may show up only here. It runs as a
    // separate step so that the file is closed even when the write failed.
    const bool closed = std::fclose(file) == 0;
    // The order matters: the rename is tried only if both the write and the close succeeded.
    // Otherwise the temporary file is removed and the target is left alone.
    if (!written || !closed || std::rename(temp.c_str(), name.c_str()) != 0)
    {
        std::remove(temp.c_str());
        RaiseIO("IOException", "Could not write file \"" + name + "\".");
    }
}

String* DirectoryGetCurrentDirectory()
{
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr)
    {
        // ERANGE means the buffer is too small, so it doubles from 4096 to 8192 and so on; any
        // other error would repeat forever and raises instead.
        if (errno != ERANGE)
            RaiseIO("IOException", "The current directory cannot be read.");
        buffer.resize(buffer.size() * 2);
    }
    return NewString(buffer.data());
}

void DirectoryCreateDirectory(String* path)
{
    const std::string name = CheckedPath(path, "path");
    // Each folder from the top down, so that a missing parent is made first.
    for (size_t end = name.find('/', 1);; end = name.find('/', end + 1))
    {
        // For "a/b/c" the parts are "a", "a/b" and "a/b/c". The search starts at index 1 so that
        // the leading slash of an absolute path isn't taken as an empty first part.
        const std::string part = name.substr(0, end);
        struct stat info;
        // A folder that exists already is fine. EEXIST from mkdir is accepted too, because another
        // process may create the folder between the two calls.
        if (::stat(part.c_str(), &info) == 0)
        {
            if (!S_ISDIR(info.st_mode))
                RaiseIO("IOException", "Cannot create \"" + name + "\" because a file with the same name already exists.");
        }
        else if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            RaiseIO("IOException", "Could not create the folder \"" + part + "\".");
        // Must return before the loop steps on: npos + 1 wraps to 0 and the search would start
        // over.
        if (end == std::string::npos)
            return;
    }
}

ArrayOf<String*>* DirectoryGetDirectories(String* path)
{
    return StringArray(ListFolder(CheckedPath(path, "path"), true, std::string()));
}

ArrayOf<String*>* DirectoryGetFiles(String* path, String* searchPattern)
{
    const std::string folder = CheckedPath(path, "path");
    if (searchPattern == nullptr)
        RaiseArgumentNull("searchPattern");
    return StringArray(ListFolder(folder, false, StringToUTF8(searchPattern)));
}

// Works on the text alone, without asking whether the path exists or following links. "/a/b/../c"
// is reduced to the parts a and c, and the result is "/a".
String* DirectoryGetParentFullName(String* path)
{
    std::string name = CheckedPath(path, "path");
    if (name.front() != '/')
        name = StringToUTF8(DirectoryGetCurrentDirectory()) + "/" + name;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part == "..")
        {
            // A ".." at the root has nothing to remove and is ignored, so "/../a" is the same as
            // "/a".
            if (!parts.empty())
                parts.pop_back();
        }
        else if (!part.empty() && part != ".")
            parts.push_back(part);
        start = end + 1;
    }
    // The root itself has no parent, which is reported as null. A folder directly below it, such
    // as "/a", gets "/".
    if (parts.empty())
        return nullptr;
    parts.pop_back();
    std::string parent;
    for (const std::string& part : parts)
        parent += "/" + part;
    return NewString(parent.empty() ? "/" : parent.c_str());
}

String* PathGetFileName(String* path)
{
    if (path == nullptr)
        return nullptr;
    // Walks back from the end to just after the last separator: "/a/b.txt" gives "b.txt", "a/"
    // gives an empty string, and a name without a separator comes back whole.
    int32_t start = path->length;
    while (start > 0 && !IsSeparator(path->Chars()[start - 1]))
        --start;
    return NewStringUTF16(path->Chars() + start, static_cast<size_t>(path->length - start));
}

String* PathCombine(String* first, String* second)
{
    if (first == nullptr)
        RaiseArgumentNull("path1");
    if (second == nullptr)
        RaiseArgumentNull("path2");
    if (second->length == 0)
        return first;
    // An absolute second path replaces the first: "a" and "/b" give "/b". Its first character can
    // be read because the empty case has already returned.
    if (first->length == 0 || IsSeparator(second->Chars()[0]))
        return second;
    std::u16string joined(first->Chars(), static_cast<size_t>(first->length));
    // The first path is known not to be empty here, so back() is valid. Both "a" and "a/" combined
    // with "b" give "a/b".
    if (!IsSeparator(joined.back()))
        joined.push_back(u'/');
    joined.append(second->Chars(), static_cast<size_t>(second->length));
    return NewStringUTF16(joined.data(), joined.size());
}
} // namespace ambrel

AMBREL_CLASSES(AmbrelFileIO)
{
    using namespace ambrel;
    // Both not-found exceptions derive from IOException, so a handler for IOException catches
    // every error that RaiseIO raises here.
    DefineClass<Exception>(kCorlib, "System.IO", "IOException").Parent("System", "SystemException");
    DefineClass<Exception>(kCorlib, "System.IO", "FileNotFoundException").Parent("System.IO", "IOException");
    DefineClass<Exception>(kCorlib, "System.IO", "DirectoryNotFoundException").Parent("System.IO", "IOException");
    // Sealed and abstract together are how .NET metadata marks a static class, one that can be
    // neither created nor derived from. Directory and Path use the same flags.
    DefineClass(kCorlib, "System.IO", "File", sizeof(Object))
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract)
        .Method<&FileReadAllBytes>("ReadAllBytes")
        .Method<&FileReadAllText>("ReadAllText")
        .Method<&FileWriteAllText>("WriteAllText");
    DefineClass(kCorlib, "System.IO", "Directory", sizeof(Object))
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract)
        .Method<&DirectoryGetCurrentDirectory>("GetCurrentDirectory")
        .Method<&DirectoryCreateDirectory>("CreateDirectory")
        .Method<&DirectoryGetDirectories>("GetDirectories")
        .Method<&DirectoryGetFiles>("GetFiles");
    DefineClass(kCorlib, "System.IO", "Path", sizeof(Object))
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract)
        .Method<&PathCombine>("Combine")
        .Method<&PathGetFileName>("GetFileName");
}
