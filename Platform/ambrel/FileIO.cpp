// System.IO's whole-file read and path joining, over the operating system's
// files as the class library has them.
#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/ClassLibrary.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace ambrel
{
namespace
{
constexpr const char* kCorlib = "mscorlib.dll";

[[noreturn]] void RaiseIO(const char* name, const std::string& message)
{
    Raise(NewException(GetCorlib(), "System.IO", name, message.c_str()));
}

bool IsSeparator(char16_t c)
{
    return c == u'/';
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
        if (errno == ENOENT || errno == ENOTDIR)
            RaiseIO("FileNotFoundException", "Could not find file \"" + name + "\".");
        RaiseIO("IOException", "Sharing violation on path " + name);
    }
    if (S_ISDIR(info.st_mode))
        RaiseIO("IOException", "Access to the path \"" + name + "\" is denied.");
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr)
        RaiseIO("IOException", "Sharing violation on path " + name);
    // The size the file has now, not what stat saw: a file may change between.
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    if (size < 0)
    {
        std::fclose(file);
        RaiseIO("IOException", "Could not read file \"" + name + "\".");
    }
    auto* bytes = static_cast<ArrayOf<uint8_t>*>(
        NewArray(FindClass(GetCorlib(), "System", "Byte"), static_cast<uintptr_t>(size)));
    const size_t read = size > 0 ? std::fread(bytes->Data(), 1, static_cast<size_t>(size), file) : 0;
    std::fclose(file);
    if (read != static_cast<size_t>(size))
        RaiseIO("IOException", "Could not read file \"" + name + "\".");
    return bytes;
}

String* PathCombine(String* first, String* second)
{
    if (first == nullptr)
        RaiseArgumentNull("path1");
    if (second == nullptr)
        RaiseArgumentNull("path2");
    if (second->length == 0)
        return first;
    if (first->length == 0 || IsSeparator(second->Chars()[0]))
        return second;
    std::u16string joined(first->Chars(), static_cast<size_t>(first->length));
    if (!IsSeparator(joined.back()))
        joined.push_back(u'/');
    joined.append(second->Chars(), static_cast<size_t>(second->length));
    return NewStringUTF16(joined.data(), joined.size());
}
} // namespace ambrel

AMBREL_CLASSES(AmbrelFileIO)
{
    using namespace ambrel;
    DefineClass<Exception>(kCorlib, "System.IO", "IOException").Parent("System", "SystemException");
    DefineClass<Exception>(kCorlib, "System.IO", "FileNotFoundException").Parent("System.IO", "IOException");
    DefineClass(kCorlib, "System.IO", "File", sizeof(Object))
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract)
        .Method<&FileReadAllBytes>("ReadAllBytes");
    DefineClass(kCorlib, "System.IO", "Path", sizeof(Object))
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract)
        .Method<&PathCombine>("Combine");
}
