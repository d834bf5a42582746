// "global-metadata.dat": the registry's classes, fields and methods as the
// build wrote them. Start-up refuses a file that is missing, damaged or that
// describes other classes than the ones compiled in.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Platform/ambrel/RuntimeInternal.h"

namespace ambrel
{
namespace
{
// Serialises the linked class registry to bytes and checks a file against those bytes.
// BuildPayload writes the classes in a fixed order, and BuildMetadata puts a header with magic,
// version, size and hash before it. WriteMetadataFile stores the result, while CheckMetadataFile
// validates the header and then builds the payload again to compare it byte for byte. Any change
// to what BuildPayload writes, or to its order, therefore makes existing files fail the check.
constexpr char kMagic[8] = {'A', 'M', 'B', 'R', 'E', 'L', 'M', 'D'};
constexpr uint32_t kVersion = 1;
// Offsets in the file: magic at 0, version at 8, payload size at 12, hash at 16, payload from 24.
// CheckMetadataFile reads by these numbers, so both sides change together.
constexpr size_t kHeaderSize = 8 + 4 + 4 + 8;

// 64-bit FNV-1a: xor the byte in, then multiply, wrapping modulo 2^64. Swapping those two steps
// would give another hash and refuse files already written.
uint64_t Fnv1a(const uint8_t* data, size_t size)
{
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

// Appends values in little-endian order by shifting, whatever the host's byte order:
// U32(0x01020304) adds 04 03 02 01.
struct Writer
{
    std::vector<uint8_t> bytes;
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U64(uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    // A byte count, then the bytes without a terminator: "ab" becomes 02 00 00 00 61 62. The count
    // keeps neighbouring strings from running together.
    void Str(const std::string& s)
    {
        U32(static_cast<uint32_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
};

// A null class gives an empty name, which is how a class without a parent is written.
std::string ClassName(const Class* k)
{
    return k ? GetTypeFullName(&k->byValue) : std::string();
}

std::vector<uint8_t> BuildPayload()
{
    internal::Registry& reg = internal::GetRegistry();
    std::vector<const Class*> classes(reg.classes.begin(), reg.classes.end());
    // Sorted by image and then full name, so the bytes do not depend on the order in which
    // registration functions ran.
    std::sort(classes.begin(), classes.end(), [](const Class* a, const Class* b) {
        if (a->image->name != b->image->name)
            return a->image->name < b->image->name;
        return ClassName(a) < ClassName(b);
    });
    Writer w;
    w.U32(static_cast<uint32_t>(classes.size()));
    for (const Class* k : classes)
    {
        w.Str(k->image->name);
        w.Str(k->nameSpace);
        w.Str(k->name);
        std::string parent = ClassName(k->parent);
        // A closed instance is a class of its own and its name is enough. With an open one the
        // parent is still the generic definition, so the arguments are appended, as in "<A,B>", or
        // a change in them would go unnoticed.
        if (!k->parentArguments.empty() && k->parent && k->parent->genericDefinition == nullptr)
        {
            // An open instance parent: the arguments in terms of the class's own parameters.
            parent += "<";
            for (size_t i = 0; i < k->parentArguments.size(); ++i)
                parent += (i ? "," : "") + ClassName(k->parentArguments[i]);
            parent += ">";
        }
        w.Str(parent);
        w.U32(k->flags);
        w.U32(static_cast<uint32_t>(k->instanceSize));
        w.U32(static_cast<uint32_t>(k->interfaces.size()));
        for (const Class* i : k->interfaces)
            w.Str(ClassName(i));
        w.U32(static_cast<uint32_t>(k->attributes.size()));
        for (const Class* a : k->attributes)
            w.Str(ClassName(a));
        w.U32(static_cast<uint32_t>(k->fields.size()));
        // Fields and methods keep their registration order, so reordering them counts as a
        // difference.
        for (const Field* f : k->fields)
        {
            w.Str(f->name);
            w.Str(GetTypeFullName(f->type));
            w.U32(static_cast<uint32_t>(f->offset));
            w.U32(f->flags);
        }
        w.U32(static_cast<uint32_t>(k->methods.size()));
        for (const Method* m : k->methods)
        {
            w.Str(m->name);
            w.U32(m->flags);
            w.Str(GetTypeFullName(m->returnType));
            w.U32(static_cast<uint32_t>(m->params.size()));
            for (const Type* p : m->params)
                w.Str(GetTypeFullName(p));
        }
    }
    // A member of a local is not moved on return by itself; without std::move the whole buffer
    // would be copied.
    return std::move(w.bytes);
}
}

std::vector<uint8_t> BuildMetadata()
{
    std::vector<uint8_t> payload = BuildPayload();
    Writer w;
    w.bytes.reserve(kHeaderSize + payload.size());
    for (char c : kMagic)
        w.bytes.push_back(static_cast<uint8_t>(c));
    w.U32(kVersion);
    w.U32(static_cast<uint32_t>(payload.size()));
    w.U64(Fnv1a(payload.data(), payload.size()));
    w.bytes.insert(w.bytes.end(), payload.begin(), payload.end());
    return std::move(w.bytes);
}

bool WriteMetadataFile(const char* path, std::string* error)
{
    const std::vector<uint8_t> bytes = BuildMetadata();
    // Write beside the target, then rename, so a reader never sees half a file.
    const std::string temp = std::string(path) + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr)
    {
        if (error)
            *error = std::string("cannot write ") + path;
        return false;
    }
    // fwrite may only fill the stream's buffer, so a full disk can first show in fclose. Both
    // results are taken before the test, which closes the file in either case.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const bool closed = std::fclose(f) == 0;
    // The rename runs only after a complete write and close, so a failure up to there leaves the
    // old target as it was.
    if (!written || !closed || std::rename(temp.c_str(), path) != 0)
    {
        std::remove(temp.c_str());
        if (error)
            *error = std::string("cannot write ") + path;
        return false;
    }
    return true;
}

// Answers false with a reason in `error`, which may be null, at the first test that fails. The
// order matters: the length test makes the header reads valid, and the version is settled before
// size and hash are interpreted.
bool CheckMetadataFile(const char* path, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr)
        return fail(std::string("missing ") + path);
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, 8) != 0)
        return fail(std::string("not a metadata file: ") + path);
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
        return v;
    };
    uint64_t hash = 0;
    for (int i = 0; i < 8; ++i)
        hash |= static_cast<uint64_t>(bytes[16 + i]) << (8 * i);
    if (u32(8) != kVersion)
        return fail(std::string("unsupported metadata version in ") + path);
    const uint32_t size = u32(12);
    // The subtraction cannot wrap, as the length was tested above. The sizes must be equal: a
    // payload of 100 bytes needs a file of exactly 124, so both truncated and extended files are
    // refused.
    if (bytes.size() - kHeaderSize != size || Fnv1a(bytes.data() + kHeaderSize, size) != hash)
        return fail(std::string("damaged metadata file: ") + path);
    // An intact file can still describe other classes; comparing with a fresh payload of this
    // program finds that.
    const std::vector<uint8_t> expected = BuildPayload();
    if (expected.size() != size || std::memcmp(expected.data(), bytes.data() + kHeaderSize, size) != 0)
        return fail(std::string("metadata does not match the compiled classes: ") + path);
    return true;
}
}
