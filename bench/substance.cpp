// Procedural outputs of the sample material (two 512 x 512 RGBA outputs
// with full mip chains): a computation on the processing side (the seed
// changed each time, so every output is generated) against the same outputs
// read back from the output cache.
#include "core/base/Service.h"
#include "Runtime/online/CachingManager.h"
#include "Runtime/textures/procedural/SubstanceLinkingInternal.h"
#include "Runtime/textures/procedural/SubstanceSystem.h"
#include "bench/support/BenchMain.h"
#include "tools/databuild/SubstanceContent.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
// SetUp fills this before it registers kLibrary. LibraryPath returns a pointer into the string, so
// a later assignment would leave earlier results dangling.
std::string gLibrary;
const char* LibraryPath()
{
    return gLibrary.c_str();
}
const CacheLibraryPath kLibrary{&LibraryPath};

// A linked snapshot of the sample: two outputs whose textures hold nothing.
struct Sample
{
    ProceduralMaterialData data;
    SubstanceRef<SubstancePackageData> package;
};

// Builds one sample per loading behaviour on first use and returns the same object afterwards; a
// non-null linkedData marks it as built. The argument indexes a six-element array, so it must lie
// between 0 and 5.
Sample& LinkedSample(int loadingBehavior)
{
    static Sample samples[6];
    Sample& s = samples[loadingBehavior];
    if (s.data.linkedData)
        return s;
    SubstancePackageData* package = new SubstancePackageData();
    package->bytes = databuild::BuildSampleSubstancePackage(9);
    s.package = SubstanceRef<SubstancePackageData>(package);
    s.data.packageData = s.package;
    s.data.prototypeName = "bricks";
    s.data.loadingBehavior = loadingBehavior;
    // The behaviour is added to the first half, so samples built for different behaviours have
    // different hashes.
    s.data.hash = Hash128(0x5eed0000u + uint64_t(loadingBehavior), 42);
    for (uint32_t uid : {databuild::kSampleDiffuseUid, databuild::kSampleNormalUid})
    {
        SubstanceOutputDescriptor out;
        out.textureInstanceID = int32_t(uid);
        out.textureFormat = 4;
        out.alphaSourceIsGrayscale = 0;
        // The id goes in the upper 32 bits; the widening has to come before the shift, because
        // shifting a 32-bit value by 32 is undefined.
        out.textureUID = uint64_t(uid) << 32;
        s.data.outputs.push_back(out);
    }
    const char* names[] = {"$outputsize", "$randomseed", "tint"};
    const int types[] = {8, 4, 2};
    // The order matters: both benchmarks reach $randomseed as inputs[1]. Only the first input gets
    // 9, the same number the package was built with; the other two get 0.5.
    for (int i = 0; i < 3; ++i)
    {
        SubstanceInput in;
        in.name = names[i];
        in.internalType = types[i];
        in.internalIdentifier = uint32_t(i + 1);
        in.value.scalar[0] = in.value.scalar[1] = i == 0 ? 9.0f : 0.5f;
        in.alteredTexturesUID = {databuild::kSampleDiffuseUid, databuild::kSampleNormalUid};
        s.data.inputs.push_back(in);
    }
    std::vector<ProceduralMaterialData*> list = {&s.data};
    LinkProceduralMaterials(list);
    return s;
}

// The entries hold raw pixel pointers, so each is handed to OnFree before the map is cleared.
// Emptying it also lets the next size check count one computation's outputs only.
void FreeResults(SubstanceResults& results)
{
    for (auto& r : results)
        SubstanceSystem::OnFree(r.second.pixels);
    results.clear();
}

void BM_GenerateSample512(benchmark::State& state)
{
    Sample& s = LinkedSample(LoadGenerate);
    float seed = 0.0f;
    for (auto _ : state)
    {
        // The seed runs 1, 2, 3 and so on, and the changed flag is set again before each
        // computation.
        s.data.inputs[1].value.scalar[0] = (seed += 1.0f);
        s.data.inputs[1].flags |= kInputChanged;
        SubstanceResults& results = GetSubstanceSystem()->GetResults();
        benchmark::DoNotOptimize(StartSubstanceComputation(s.data, results));
        if (results.size() != 2)
            state.SkipWithError("the computation gave no outputs");
        FreeResults(results);
    }
}
BENCHMARK(BM_GenerateSample512)->Unit(benchmark::kMillisecond);

// One computation before the timed loop fills the cache. The seed then stays as it is, so each
// iteration looks up the outputs just stored. The loop frees what it loaded, as the computing
// benchmark does, so both times include that cost.
void BM_CacheHitSample512(benchmark::State& state)
{
    Sample& s = LinkedSample(LoadGenerateCached);
    SubstanceResults& results = GetSubstanceSystem()->GetResults();
    s.data.inputs[1].flags |= kInputChanged;
    StartSubstanceComputation(s.data, results); // computes and writes the cache
    FreeResults(results);
    for (auto _ : state)
    {
        std::set<uint32_t> loaded;
        if (!LoadSubstanceOutputsFromCache(s.data, loaded))
            state.SkipWithError("the cache did not hold both outputs");
        FreeResults(GetSubstanceSystem()->GetResults());
    }
}
BENCHMARK(BM_CacheHitSample512)->Unit(benchmark::kMillisecond);

bool SetUp()
{
    // The process id keeps programs running at the same time out of each other's cache
    // directories.
    gLibrary = (std::filesystem::temp_directory_path() / ("velto-bench-substance-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(gLibrary);
    Service<const CacheLibraryPath>::Set(&kLibrary);
    RegisterSubstanceCacheStore();
    CreateSubstanceSystem();
    return true;
}

void TearDown()
{
    // With an error code the removal reports failure without throwing, so a leftover directory
    // does not end the program.
    std::error_code ignored;
    std::filesystem::remove_all(gLibrary, ignored);
}

// The goal of 0.1 asks that a cache hit take at most a tenth of the computation's time.
const BenchPair kPairs[] = {
    {"sample outputs: cache hit vs computation", "BM_CacheHitSample512", "BM_GenerateSample512", 0.1},
};
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program = BenchProgramWithPairs(kPairs);
    program.setUp = &SetUp;
    program.tearDown = &TearDown;
    return RunBenchmarkProgram(argc, argv, program);
}
