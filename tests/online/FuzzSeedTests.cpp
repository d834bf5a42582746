// Writes the seed corpora of the online fuzz targets (fuzz/corpus/<target>)
// from the tests' own writers; run by hand:
//   test_online --gtest_also_run_disabled_tests --gtest_filter=FuzzSeeds.*
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "Runtime/online/AssetBundle.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/online/WebStreamWriter.h"
#include "tests/player/PlayerTestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace webtest;

namespace
{
void Seed(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::filesystem::path folder = std::filesystem::path(VELTO_SOURCE_DIR) / "fuzz" / "corpus" / target;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::vector<uint8_t> Text(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

PPtr<Object> Ref(InstanceID id)
{
    PPtr<Object> p;
    p.SetInstanceID(id);
    return p;
}
} // namespace

TEST(FuzzSeeds, DISABLED_WriteSeeds)
{
    const std::vector<StreamFile> files = {{"CAB-seed", PatternBytes(3000, 1)}, {"sub/b.resS", RandomBytes(100, 2)}};
    for (uint32_t version : {0u, 1u, 2u, 3u})
    {
        StreamOptions options;
        options.version = version;
        options.compressed = version % 2 == 0;
        options.levelEnds = {100, 3200};
        options.levelsNeeded = 1;
        std::vector<uint8_t> stream = BuildWebStream(files, options);
        stream.resize(std::min<size_t>(stream.size(), 160));
        Seed("web_stream_header", "v" + std::to_string(version), stream);
    }
    Seed("web_stream_header", "not_a_stream", Text("PK\x03\x04 plain zip"));
    Seed("web_stream_directory", "two_files", BuildPayload(files));
    Seed("web_stream_directory", "climbing", BuildPayload({{"a/../../x", {1}}}));
    Seed("web_stream_directory", "absolute", BuildPayload({{"/etc/x", {1}}, {"ok", {2}}}));
    Seed("web_stream_directory", "empty", BuildPayload({}));
    Seed("cache_info", "entry", Text("-1\n1700000000\n2\nCAB-a\nCAB-a.resS\n"));
    Seed("cache_info", "negative_count", Text("-1\n5\n-2147483648\nname\n"));
    Seed("cache_info", "huge_count", Text("-1\n5\n2147483647\nname\n"));
    Seed("cache_info", "cache", Text("2000000000\n1\n1700000000\n"));
    for (int piece : {0, 3, 255})
    {
        std::vector<uint8_t> lzma = CompressLzma(BuildPayload(files));
        lzma.insert(lzma.begin(), static_cast<uint8_t>(piece));
        Seed("web_stream_lzma", "piece" + std::to_string(piece), lzma);
        std::vector<uint8_t> corrupt = lzma;
        for (size_t i = 30; i < corrupt.size(); i += 41)
            corrupt[i] ^= 0x55;
        Seed("web_stream_lzma", "corrupt" + std::to_string(piece), corrupt);
    }
    std::vector<uint8_t> huge = CompressLzma(BuildPayload(files), 0xFFFFFFFF);
    huge.insert(huge.begin(), 7);
    Seed("web_stream_lzma", "size_high_half", huge);

    objects_test::EnsureObjectModel();
    AssetBundle* bundle = NewObject<AssetBundle>();
    bundle->SetName("seed");
    bundle->m_PreloadTable.push_back(Ref(0));
    bundle->AddAsset("assets/a.prefab", AssetInfo{0, 1, Ref(0)});
    bundle->AddAsset("assets/bad.prefab", AssetInfo{5, 100, Ref(0)});
    bundle->m_Dependencies.resize(1);
    bundle->m_Dependencies[0].Set("shared", kMemString);
    for (bool big : {false, true})
        for (bool trees : {false, true})
        {
            SerializedFileWriterOptions options;
            options.bigEndian = big;
            options.typeTrees = trees;
            SerializedFileWriter writer(options);
            writer.AddObject(bundle, 1);
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            ASSERT_TRUE(writer.Write(bytes));
            Seed("asset_bundle_read", std::string(big ? "big" : "little") + (trees ? "_trees" : "_plain"),
                 std::vector<uint8_t>(bytes.begin(), bytes.end()));
        }
    DestroySingleObject(bundle);
    for (const char* text : {"Mesa Intel(R) UHD & Co", "\xC3\xA9\x01", "a=b&c=d%+"})
        Seed("form_escape", std::to_string(std::hash<std::string>()(text) % 1000), Text(text));
    for (const char* name : {"CAB-x", "a/../b", "../x", "a\\b", "/abs"})
        Seed("stream_names", std::to_string(std::hash<std::string>()(name) % 1000), Text(name));
}
