// Spline paths of the tween engine: GetPointOnPath on 1,000-node paths
// (Catmull-Rom and straight lines), the call a path tween makes every
// update, against the plain evaluation of the same segment from a node array
// (no arc-length table, no list, no dispatch). The gap is what constant
// speed and the managed object model cost per point.
#include "Platform/ambrel/Ambrel.h"
#include "Platform/ambrel/New.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/player/EngineRegistration.h"
#include "bench/support/BenchMain.h"
#include "managed/game-support/tween/SplinePath.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using Tween::SplinePath;
using VeltoEngine::Vector3;

constexpr int kNodes = 1000;

// Globals are roots of the managed heap.
SplinePath* gCatmullRom = nullptr;
SplinePath* gStraight = nullptr;
std::vector<Vector3> gNodes;

bool StartRuntime()
{
    RegisterEngineModules();
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "velto-bench-tween-paths";
    std::filesystem::create_directories(data / "Metadata");
    std::string error;
    if (!ambrel::WriteMetadataFile((data / "Metadata" / "global-metadata.dat").c_str(), &error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    const char* argv[] = {""};
    return InitializeScriptingRuntime(data.c_str(), data.c_str(), 1, argv);
}

bool SetUp()
{
    if (!StartRuntime())
    {
        std::fprintf(stderr, "the managed runtime did not start\n");
        return false;
    }
    for (int i = 0; i < kNodes; ++i)
        gNodes.push_back(Vector3{float(i), 5.0f * std::sin(i * 0.3f), 3.0f * std::cos(i * 0.17f)});
    auto makePath = [](bool straight)
    {
        ambrel::List* list = Tween::NodeList::New(kNodes);
        for (const Vector3& n : gNodes)
            Tween::NodeList::Add(list, n);
        SplinePath* path = ambrel::New<SplinePath>(list, straight);
        path->BuildPath();
        return path;
    };
    gCatmullRom = makePath(false);
    gStraight = makePath(true);
    return true;
}

// Fractions spread over the whole path, different each call.
struct Fractions
{
    float t = 0.0f;
    float Next()
    {
        t += 0.6180339f;
        if (t >= 1.0f)
            t -= 1.0f;
        return t;
    }
};

void BM_CatmullRomPointOnPath(benchmark::State& state)
{
    Fractions f;
    for (auto _ : state)
        benchmark::DoNotOptimize(gCatmullRom->GetPointOnPath(f.Next()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CatmullRomPointOnPath);

// The segment the parameter falls in, evaluated straight from the array.
void BM_CatmullRomDirectSegment(benchmark::State& state)
{
    Fractions f;
    const Vector3* n = gNodes.data();
    const int sections = kNodes - 3;
    for (auto _ : state)
    {
        const float u = sections * f.Next();
        const int i = std::min(int(std::floor(u)), kNodes - 4);
        const float v = u - float(i);
        const Vector3 a = n[i], b = n[i + 1], c = n[i + 2], d = n[i + 3];
        benchmark::DoNotOptimize(0.5f * ((-a + 3.0f * b - 3.0f * c + d) * (v * v * v) +
                                         (2.0f * a - 5.0f * b + 4.0f * c - d) * (v * v) + (-a + c) * v + 2.0f * b));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CatmullRomDirectSegment);

void BM_StraightLinePointOnPath(benchmark::State& state)
{
    Fractions f;
    for (auto _ : state)
        benchmark::DoNotOptimize(gStraight->GetPointOnPath(f.Next()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StraightLinePointOnPath);

void BM_StraightLineDirectSegment(benchmark::State& state)
{
    Fractions f;
    const Vector3* n = gNodes.data();
    const int segments = kNodes - 1;
    for (auto _ : state)
    {
        const float u = segments * f.Next();
        const int i = std::min(int(u), segments - 1);
        benchmark::DoNotOptimize(Vector3::Lerp(n[i], n[i + 1], u - float(i)));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StraightLineDirectSegment);

const BenchPair kPairs[] = {
    {"catmull-rom point on path, 1000 nodes", "BM_CatmullRomPointOnPath", "BM_CatmullRomDirectSegment"},
    {"straight-line point on path, 1000 nodes", "BM_StraightLinePointOnPath", "BM_StraightLineDirectSegment"},
};
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program = BenchProgramWithPairs(kPairs);
    program.setUp = &SetUp;
    return RunBenchmarkProgram(argc, argv, program);
}
