/*
 * Makes the two downloadable files in memory and writes them below the data folder.
 * WriteWebContent drives it: BuildBundleFile serializes a small asset bundle, BuildRawWebStream
 * wraps named byte arrays in a header and a directory, and WriteBytes puts the result on disk.
 * Each file is added to the report only after its write succeeded, and the first failure ends the
 * run.
 */
#include "tools/databuild/WebContent.h"

#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "Runtime/online/AssetBundle.h"
#include "tools/databuild/DataBuilder.h"

#include <fstream>

namespace databuild
{
namespace
{
// Highest byte first on any machine: 0x01020304 becomes 01 02 03 04.
void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// The zero byte ends the text and no length is stored, so the text must not contain a zero itself.
void PutText(std::vector<uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

bool WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, std::string* error)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Tested after close, so a failed open, write or final flush all end up here. The error
    // pointer may be null.
    if (!out && error)
        *error = "could not write " + path.string();
    return static_cast<bool>(out);
}

bool BuildBundleFile(std::vector<uint8_t>& bytes, std::string* error)
{
    Velto::GameObject& crate = CreateGameObject(kWebBundleObjectName, "Transform", nullptr);
    AssetBundle* bundle =
        static_cast<AssetBundle*>(Object::Produce(kClassAssetBundle, 0, kMemBaseObject, kCreateObjectDefault));
    bundle->Reset();
    bundle->SetName("crate");
    bundle->m_AssetBundleName.Set("crate", kMemString);
    PPtr<Object> root(&crate), transform(&crate.GetTransform());
    bundle->m_PreloadTable.push_back(root);
    bundle->m_PreloadTable.push_back(transform);
    AssetInfo info;
    // Entries 0 and 1 of the preload table, the object and its transform; a further push to the
    // table needs a larger preloadSize.
    info.preloadIndex = 0;
    info.preloadSize = 2;
    info.asset = root;
    bundle->AddAsset(kWebBundleAsset, info);
    bundle->m_MainAsset = info;
    SerializedFileWriter writer;
    writer.AddObject(bundle, 1);
    writer.AddObject(&crate, 2);
    writer.AddObject(&crate.GetTransform(), 3);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    const bool ok = writer.Write(data);
    // Cleaned up before the result is looked at, so a failed write leaves neither object behind,
    // and only after Write, which needs them alive.
    DestroyObjectImmediate(&crate, true);
    DeleteObject(bundle);
    if (!ok)
    {
        if (error)
            *error = "could not serialize the web bundle";
        return false;
    }
    bytes.assign(data.begin(), data.end());
    return true;
}
} // namespace

std::vector<uint8_t> BuildRawWebStream(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files)
{
    std::vector<uint8_t> payload;
    // Offsets count from the start of the payload, not of the file. They begin past the file count
    // (4 bytes) and one entry per file: name, zero byte and two 4-byte numbers. A single
    // "CAB-webcrate" gives 4 + 12 + 1 + 8 = 25.
    uint32_t offset = 4;
    for (const auto& [name, bytes] : files)
        offset += static_cast<uint32_t>(name.size() + 1 + 8);
    PutU32(payload, static_cast<uint32_t>(files.size()));
    for (const auto& [name, bytes] : files)
    {
        PutText(payload, name);
        PutU32(payload, offset);
        PutU32(payload, static_cast<uint32_t>(bytes.size()));
        offset += static_cast<uint32_t>(bytes.size());
    }
    // Must follow the directory's order, as the offsets were summed up in it.
    for (const auto& [name, bytes] : files)
        payload.insert(payload.end(), bytes.begin(), bytes.end());

    std::vector<uint8_t> header;
    PutText(header, "VeltoRaw");
    PutU32(header, 3);
    PutText(header, "5.x.x");
    PutText(header, "5.2.3p1");
    PutU32(header, 0);
    // Both sizes are known only once the header is complete, so zeros hold their places and the
    // positions are kept for the loop below.
    const size_t headerSizeAt = header.size();
    PutU32(header, 0);
    PutU32(header, 1); // levels needed
    PutU32(header, 1); // level count
    PutU32(header, 0);
    PutU32(header, static_cast<uint32_t>(payload.size()));
    const size_t fileSizeAt = header.size();
    PutU32(header, 0);
    PutU32(header, 0);
    const uint32_t headerSize = static_cast<uint32_t>(header.size());
    const uint32_t complete = static_cast<uint32_t>(header.size() + payload.size());
    for (int i = 0; i < 4; ++i)
    {
        // Overwrites the zeros in the byte order of PutU32: i = 0 takes the top byte, i = 3 the
        // lowest.
        header[headerSizeAt + i] = static_cast<uint8_t>(headerSize >> (24 - 8 * i));
        header[fileSizeAt + i] = static_cast<uint8_t>(complete >> (24 - 8 * i));
    }
    header.insert(header.end(), payload.begin(), payload.end());
    return header;
}

// If the notes fail, the bundle already written stays on disk and in the report.
bool WriteWebContent(const std::filesystem::path& dataFolder, DataBuildReport& report, std::string* error)
{
    std::vector<uint8_t> bundleFile;
    if (!BuildBundleFile(bundleFile, error))
        return false;
    if (!WriteBytes(dataFolder / kWebBundleFile, BuildRawWebStream({{"CAB-webcrate", bundleFile}}), error))
        return false;
    report.files.push_back(kWebBundleFile);
    const std::string notes = kWebNotesText;
    if (!WriteBytes(dataFolder / kWebNotesFile,
                    BuildRawWebStream({{"notes/hello.txt", std::vector<uint8_t>(notes.begin(), notes.end())}}), error))
        return false;
    report.files.push_back(kWebNotesFile);
    return true;
}
} // namespace databuild
