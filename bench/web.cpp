// Streamed web files and asset bundles: a 64 MiB "VeltoWeb" stream decoded
// into mem:/ through the web stream's thread, beside the LZMA SDK decoding
// the same data straight into one buffer (the efficient form of the same
// work), with the peak memory the pipeline adds over its output; and an
// asset bundle of 1,000 objects loaded from a disk-cache entry.
#include "core/files/FileSystem.h"
#include "core/files/FileUtilities.h"
#include "core/files/PathNameUtility.h"
#include "Runtime/objects/ClassID.h"
#include "Runtime/objects/PPtr.h"
#include "Runtime/objects/Texture.h"
#include "Runtime/objects/serialize/PersistentManager.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "Runtime/online/AssetBundle.h"
#include "Runtime/online/AssetBundleFromDownload.h"
#include "Runtime/online/CachingManager.h"
#include "Runtime/online/WebStream.h"
#include "Runtime/player/RegistrationLists.h"
#include "tests/online/WebStreamWriter.h"

#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern "C"
{
#include "LzmaDec.h"
}

namespace
{
constexpr size_t kPayloadBytes = size_t(64) << 20;

struct Fixture
{
    std::vector<uint8_t> stream; // the whole "VeltoWeb" download
    std::vector<uint8_t> lzma;   // its 13-byte LZMA header and data
    size_t uncompressed = 0;
};

const Fixture& GetFixture()
{
    static Fixture fixture = []
    {
        Fixture f;
        // Text-like data with some noise: about 4:1 under LZMA.
        std::vector<uint8_t> bytes = webtest::PatternBytes(kPayloadBytes, 5);
        const std::vector<uint8_t> noise = webtest::RandomBytes(kPayloadBytes / 64, 6);
        for (size_t i = 0; i < noise.size(); ++i)
            bytes[i * 64] = noise[i];
        const std::vector<webtest::StreamFile> files = {{"CAB-bench", std::move(bytes)}};
        const std::vector<uint8_t> payload = webtest::BuildPayload(files);
        f.uncompressed = payload.size();
        f.lzma = webtest::CompressLzma(payload, 0, 1);
        webtest::StreamOptions options;
        options.levelEnds = {static_cast<uint32_t>(payload.size())};
        f.stream = webtest::BuildWebStream(files, options);
        return f;
    }();
    return fixture;
}

void* Alloc(void*, size_t size)
{
    return std::malloc(size);
}
void Free(void*, void* p)
{
    std::free(p);
}
ISzAlloc gAlloc = {&Alloc, &Free};

long ReadStatusKiB(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::strtol(line.c_str() + std::strlen(key), nullptr, 10);
    return 0;
}

// Resets the peak resident size to the current one (Linux).
bool ResetPeakResident()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear);
}

void BM_LzmaSdkDecodeIntoBuffer(benchmark::State& state)
{
    const Fixture& f = GetFixture();
    std::vector<uint8_t> out(f.uncompressed);
    for (auto _ : state)
    {
        SizeT outLength = out.size();
        SizeT inLength = f.lzma.size() - 13;
        ELzmaStatus status;
        const SRes result = LzmaDecode(out.data(), &outLength, f.lzma.data() + 13, &inLength, f.lzma.data(), 5,
                                       LZMA_FINISH_END, &status, &gAlloc);
        if (result != SZ_OK || outLength != out.size())
            state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.uncompressed));
}
BENCHMARK(BM_LzmaSdkDecodeIntoBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

// The download arrives in 1 MiB blocks on the main thread, as a fast
// transfer delivers it; the stream's thread decodes into mem:/.
void BM_WebStreamDecodeIntoMemory(benchmark::State& state)
{
    const Fixture& f = GetFixture();
    GetFileSystem().MountMemoryFileSystem();
    StartupWebStreams();
    double peakGrowthMiB = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        const long before = ReadStatusKiB("VmRSS:");
        const bool peakKnown = ResetPeakResident();
        state.ResumeTiming();
        WebStream* stream = new WebStream(nullptr, 0, 0, 0);
        stream->Retain();
        const size_t block = 1 << 20;
        for (size_t at = 0; at < f.stream.size(); at += block)
            stream->Feed(f.stream.data() + at, std::min(block, f.stream.size() - at), false);
        stream->Feed(nullptr, 0, true);
        stream->WaitForCompletion(nullptr);
        if (stream->HasError())
            state.SkipWithError(stream->GetError().c_str());
        state.PauseTiming();
        if (peakKnown)
        {
            // What the pipeline held beyond the files it wrote.
            const double growth = static_cast<double>(ReadStatusKiB("VmHWM:") - before) / 1024.0 -
                                  static_cast<double>(f.uncompressed) / (1 << 20);
            peakGrowthMiB = std::max(peakGrowthMiB, growth);
        }
        stream->Release();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.uncompressed));
    state.counters["output_MiB"] = static_cast<double>(f.uncompressed) / (1 << 20);
    state.counters["peak_beyond_output_MiB"] = peakGrowthMiB;
}
BENCHMARK(BM_WebStreamDecodeIntoMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

// A bundle and 999 textures in one serialized file of a cache entry; each
// iteration opens the entry, reads the bundle and loads its preload run
// (every object), as a bundle loaded from the cache does.
void BM_AssetBundleFromDiskCache(benchmark::State& state)
{
    static bool started = (StartObjectModelClasses(), true);
    (void)started;
    InitPersistentManager();
    char pattern[] = "/tmp/velto-bench-cache-XXXXXX";
    static std::string library = mkdtemp(pattern) ? pattern : "/tmp";
    static const CacheLibraryPath kLibrary{[] { return library.c_str(); }};
    Service<const CacheLibraryPath>::Set(&kLibrary);
    DestroyCachingManager();
    Cache& cache = GetCachingManager().GetCurrentCache();
    const EngineString entry = cache.GetPath(cache.GetEntryName("http://bench/objects.bundle", 0, 0), false);
    MakeDirectoryTree(entry);
    {
        SerializedFileWriter writer;
        std::vector<Object*> made;
        AssetBundle* bundle =
            static_cast<AssetBundle*>(Object::Produce(kClassAssetBundle, 0, kMemBaseObject, kCreateObjectDefault));
        bundle->Reset();
        for (int i = 0; i < 999; ++i)
        {
            Object* texture = Object::Produce(kClassTexture2D, 0, kMemBaseObject, kCreateObjectDefault);
            texture->Reset();
            made.push_back(texture);
            bundle->m_PreloadTable.push_back(PPtr<Object>(texture));
            writer.AddObject(texture, i + 2);
        }
        AssetInfo all;
        all.preloadIndex = 0;
        all.preloadSize = 999;
        all.asset = PPtr<Object>(made.front());
        bundle->AddAsset("assets/all", all);
        bundle->m_MainAsset = all;
        writer.AddObject(bundle, 1);
        if (!writer.WriteToFile(std::string(JoinPath(entry, "CAB-objects").c_str())))
            state.SkipWithError("cannot write the bundle");
        Cache::WriteEntryInfoNow(entry, {"CAB-objects"});
        for (Object* obj : made)
            DeleteObject(obj);
        DeleteObject(bundle);
    }
    const std::string file = JoinPath(entry, "CAB-objects").c_str();
    for (auto _ : state)
    {
        AssetBundle* bundle = LoadAssetBundleFromCacheEntry(entry);
        if (bundle == nullptr)
        {
            state.SkipWithError("no bundle");
            break;
        }
        bundle->LoadPreloadRun(bundle->m_MainAsset, false);
        state.PauseTiming();
        std::vector<Object*> loaded;
        FindAllObjectsDerivedFrom(kClassTexture2D, loaded, false);
        state.counters["objects"] = static_cast<double>(loaded.size() + 1);
        for (Object* obj : loaded)
            DeleteObject(obj);
        DeleteObject(bundle);
        GetPersistentManager().UnloadStream(file);
        state.ResumeTiming();
    }
    CleanupPersistentManager();
    DestroyCachingManager();
    std::filesystem::remove_all(library);
}
BENCHMARK(BM_AssetBundleFromDiskCache)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarkProgram(argc, argv, BenchProgram{});
}
