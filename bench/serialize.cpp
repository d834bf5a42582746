// Serialized-file loading: a file of 100,000 small objects and one of 1,000
// large float arrays, each read through the binary path and through the
// type-checked path (stored trees that differ from the classes'), side by side
// with reading the same file's bytes from disk in the same run.
#include "core/log/StartupShutdown.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/PersistentManager.h"
#include "Runtime/objects/serialize/SerializedFile.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/player/RegistrationLists.h"
#include "tests/objects/serialize/SerializeTestSupport.h"

#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kSmallCount = 100000;
constexpr int kLargeCount = 1000;
constexpr int kLargeFloats = 16384; // 64 KiB per object

// An asset with one large plain array.
class BenchArrays : public EditorExtension
{
    VELTO_OBJECT_CLASS(BenchArrays, EditorExtension, 312, "BenchArrays", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    BenchArrays(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    dynamic_array<float> values{kMemDynamicArray};
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(values, "m_Values");
    }
};
VELTO_IMPLEMENT_OBJECT_CLASS(BenchArrays)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(BenchArrays)

struct BenchFile
{
    std::string path;
    uint64_t bytes = 0;
    uint64_t payload = 0; // object data bytes
    int objects = 0;
    ClassID classID = 0;
    double rawBytesPerSecond = 0;
};

enum FileKind
{
    kSmallBinary,
    kSmallTypeChecked,
    kLargeBinary,
    kLargeTypeChecked,
    kFileKindCount
};
BenchFile gFiles[kFileKindCount];

void StartObjectModel()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    StartObjectModelClasses([] {
        RegisterClassCallbacks(312, &BenchArrays::RegisterClass, nullptr, nullptr, nullptr);
    });
    RegisterAllowTypeNameConversions();
}

std::string TempPath(const char* name)
{
    return "/tmp/velto_bench_serialize_" + std::to_string(getpid()) + "_" + name;
}

void WriteFile(FileKind kind, const std::vector<Object*>& objects, bool foreign, const char* name)
{
    SerializedFileWriterOptions options;
    options.typeTrees = foreign;
    SerializedFileWriter writer(options);
    const std::map<InstanceID, LocalObjectID> none;
    const TypeTree tree = serialize_test::ForeignTree(*objects[0]);
    for (size_t i = 0; i < objects.size(); ++i)
    {
        if (foreign)
            serialize_test::AddWithForeignTree(writer, *objects[i], int64_t(i + 1), false, none, &tree);
        else
            writer.AddObject(objects[i], int64_t(i + 1));
    }
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!writer.Write(bytes))
        std::abort();
    BenchFile& f = gFiles[kind];
    f.path = TempPath(name);
    FILE* out = std::fopen(f.path.c_str(), "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0)
        std::abort();
    f.bytes = bytes.size();
    f.objects = static_cast<int>(objects.size());
    f.classID = objects[0]->GetClassID();
}

void MakeSmallFiles();
void MakeLargeFiles();

void MakeFiles(int kind)
{
    static bool madeSmall = false, madeLarge = false;
    StartObjectModel();
    const bool small = kind == kSmallBinary || kind == kSmallTypeChecked;
    if (small ? madeSmall : madeLarge)
        return;
    (small ? madeSmall : madeLarge) = true;
    if (small)
        MakeSmallFiles();
    else
        MakeLargeFiles();
}

void MakeSmallFiles()
{
    std::vector<Object*> small;
    for (int i = 0; i < kSmallCount; ++i)
    {
        Transform* t = NewObject<Transform>();
        t->SetLocalPosition(Vector3f(float(i), 1, 2));
        small.push_back(t);
    }
    WriteFile(kSmallBinary, small, false, "small_binary");
    WriteFile(kSmallTypeChecked, small, true, "small_typechecked");
    for (Object* o : small)
        DestroySingleObject(o);
}

void MakeLargeFiles()
{
    std::vector<Object*> large;
    for (int i = 0; i < kLargeCount; ++i)
    {
        BenchArrays* a = NewObject<BenchArrays>();
        a->values.resize_uninitialized(kLargeFloats);
        for (int k = 0; k < kLargeFloats; ++k)
            a->values[k] = float(i + k);
        large.push_back(a);
    }
    WriteFile(kLargeBinary, large, false, "large_binary");
    WriteFile(kLargeTypeChecked, large, true, "large_typechecked");
    for (Object* o : large)
        DestroySingleObject(o);
}

void RemoveFiles()
{
    for (const BenchFile& f : gFiles)
        if (!f.path.empty())
            std::remove(f.path.c_str());
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// The file's bytes from disk, in 1 MiB reads.
void BM_RawRead(benchmark::State& state)
{
    MakeFiles(int(state.range(0)));
    BenchFile& f = gFiles[state.range(0)];
    std::vector<uint8_t> buffer(1 << 20);
    double seconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        FILE* in = std::fopen(f.path.c_str(), "rb");
        size_t total = 0;
        size_t n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
            total += n;
        std::fclose(in);
        benchmark::DoNotOptimize(total);
        seconds += Seconds(start, std::chrono::steady_clock::now());
    }
    f.rawBytesPerSecond = double(f.bytes) * double(state.iterations()) / seconds;
    state.SetBytesProcessed(int64_t(f.bytes) * state.iterations());
}

// The file's bytes read into one fresh buffer per stored object, as a load
// must produce them: a sceptic's floor for the large arrays, whose load
// pays for first touching 64 MiB of new memory that the hot 1 MiB buffer
// above never does. The buffers are freed outside the timing, as the
// loaded objects are.
void BM_RawReadIntoFresh(benchmark::State& state)
{
    MakeFiles(int(state.range(0)));
    BenchFile& f = gFiles[state.range(0)];
    const size_t piece = size_t(f.bytes / uint64_t(f.objects));
    std::vector<void*> buffers(size_t(f.objects), nullptr);
    for (auto _ : state)
    {
        const int fd = open(f.path.c_str(), O_RDONLY);
        uint64_t offset = 0;
        for (void*& buffer : buffers)
        {
            buffer = std::malloc(piece);
            if (pread(fd, buffer, piece, off_t(offset)) != ssize_t(piece))
                state.SkipWithError("short read");
            offset += piece;
        }
        close(fd);
        benchmark::DoNotOptimize(buffers.data());
        state.PauseTiming();
        for (void*& buffer : buffers)
            std::free(buffer);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(f.bytes) * state.iterations());
}

// The small objects made in code instead of loaded: the file's bytes read
// raw, then one Transform produced per stored object, its position set from
// those bytes and post-loaded. What a load cannot avoid doing per object;
// the objects are destroyed outside the timing, as the loaded ones are.
void BM_ProduceInCode(benchmark::State& state)
{
    MakeFiles(int(state.range(0)));
    BenchFile& f = gFiles[state.range(0)];
    std::vector<uint8_t> bytes(size_t(f.bytes));
    std::vector<Transform*> made(size_t(f.objects), nullptr);
    const size_t stride = bytes.size() / made.size();
    for (auto _ : state)
    {
        FILE* in = std::fopen(f.path.c_str(), "rb");
        const size_t got = std::fread(bytes.data(), 1, bytes.size(), in);
        std::fclose(in);
        for (size_t i = 0; i < made.size(); ++i)
        {
            float xyz[3];
            std::memcpy(xyz, bytes.data() + std::min(i * stride, got - sizeof(xyz)), sizeof(xyz));
            Transform* t = NewObject<Transform>();
            t->SetLocalPosition(Vector3f(xyz[0], xyz[1], xyz[2]));
            t->PostLoad(kPostLoadFromFile);
            made[i] = t;
        }
        state.PauseTiming();
        for (Transform* t : made)
            DestroySingleObject(t);
        state.ResumeTiming();
    }
    state.counters["objects/s"] =
        benchmark::Counter(double(f.objects) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Opens the file and reads every object into one object of its class.
void BM_Load(benchmark::State& state)
{
    MakeFiles(int(state.range(0)));
    const FileKind kind = static_cast<FileKind>(state.range(0));
    BenchFile& f = gFiles[kind];
    Object* target = Object::Produce(f.classID, 0, kMemBaseObject, kCreateObjectDefault);
    double seconds = 0;
    bool typeChecked = false;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        SerializedFile* file = new SerializedFile();
        if (file->Open(f.path, ResourceImageGroup(), kSerializedFileCacheBlockSize, 2, 0) != 0)
        {
            state.SkipWithError("open failed");
            file->Release();
            break;
        }
        for (const SerializedObjectInfo& info : file->GetObjects())
            if (!file->ReadObject(info.pathID, 0, false, nullptr, &typeChecked, *target))
            {
                state.SkipWithError("read failed");
                break;
            }
        file->Release();
        seconds += Seconds(start, std::chrono::steady_clock::now());
    }
    DestroySingleObject(target);
    const double iterations = double(state.iterations());
    state.SetBytesProcessed(int64_t(f.bytes) * state.iterations());
    state.counters["objects/s"] = benchmark::Counter(double(f.objects) * iterations, benchmark::Counter::kIsRate);
    state.counters["type_checked"] = typeChecked ? 1 : 0;
    if (gFiles[kind].rawBytesPerSecond > 0 && seconds > 0)
        state.counters["vs_raw_read"] = (double(f.bytes) * iterations / seconds) / f.rawBytesPerSecond;
}

// A load as the player makes it: PersistentManager reads the file and
// produces one object per stored object, then integrates them. The objects
// are destroyed and the file unloaded outside the timing.
void BM_PersistentLoad(benchmark::State& state)
{
    MakeFiles(int(state.range(0)));
    const FileKind kind = static_cast<FileKind>(state.range(0));
    BenchFile& f = gFiles[kind];
    if (GetPersistentManagerPtr() == nullptr)
        InitPersistentManager();
    PersistentManager& pm = GetPersistentManager();
    std::vector<int64_t> pathIDs;
    std::vector<InstanceID> ids;
    for (auto _ : state)
    {
        pathIDs.clear();
        pm.GetLoadablePathIDs(f.path, pathIDs);
        ids.assign(pathIDs.size(), 0);
        LoadProgress progress;
        if (pm.LoadFileCompletelyThreaded(f.path, pathIDs.data(), ids.data(), int(ids.size()), false, progress))
        {
            state.SkipWithError("load failed");
            break;
        }
        pm.IntegrateAllThreadedObjects();
        state.PauseTiming();
        int produced = 0;
        for (InstanceID id : ids)
            if (Object* o = Object::IDToPointer(id))
            {
                ++produced;
                DestroySingleObject(o);
            }
        if (produced != f.objects)
            state.SkipWithError("not every stored object was produced");
        pm.UnloadStream(f.path);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(f.bytes) * state.iterations());
    state.counters["objects/s"] =
        benchmark::Counter(double(f.objects) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Each file's raw read runs first, so its load can name the ratio.
// The read thread does the file work: every rate is wall-clock.
BENCHMARK(BM_RawRead)->Arg(kSmallBinary)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(kSmallBinary)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PersistentLoad)->Arg(kSmallBinary)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProduceInCode)->Arg(kSmallBinary)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRead)->Arg(kSmallTypeChecked)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(kSmallTypeChecked)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PersistentLoad)->Arg(kSmallTypeChecked)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRead)->Arg(kLargeBinary)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(kLargeBinary)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PersistentLoad)->Arg(kLargeBinary)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawReadIntoFresh)->Arg(kLargeBinary)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRead)->Arg(kLargeTypeChecked)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawReadIntoFresh)->Arg(kLargeTypeChecked)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(kLargeTypeChecked)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PersistentLoad)->Arg(kLargeTypeChecked)->UseRealTime()->Unit(benchmark::kMillisecond);

// Goal for the large arrays: at least half the raw read rate, i.e. at most
// twice its time. Small objects load in at most twice the time of making
// them in code.
const BenchPair kPairs[] = {
    {"small objects, binary: load vs raw read", "BM_PersistentLoad/0/real_time", "BM_RawRead/0/real_time", 0.0},
    {"small objects, type-checked: load vs raw read", "BM_PersistentLoad/1/real_time", "BM_RawRead/1/real_time",
     0.0},
    {"small objects, binary: load vs made in code", "BM_PersistentLoad/0/real_time",
     "BM_ProduceInCode/0/real_time", 2.0},
    {"small objects, type-checked: load vs made in code", "BM_PersistentLoad/1/real_time",
     "BM_ProduceInCode/0/real_time", 2.0},
    {"64 KiB arrays, binary: load vs raw read", "BM_PersistentLoad/2/real_time", "BM_RawRead/2/real_time", 2.0},
    {"64 KiB arrays, type-checked: load vs raw read", "BM_PersistentLoad/3/real_time", "BM_RawRead/3/real_time",
     2.0},
    // What bounds the pairs above: the same bytes into 1,000 fresh buffers.
    // The fair peer: it pays for the buffers the load fills, as the load does.
    {"64 KiB arrays, binary: load vs read into fresh buffers", "BM_PersistentLoad/2/real_time",
     "BM_RawReadIntoFresh/2/real_time", 1.0},
    {"64 KiB arrays, type-checked: load vs read into fresh buffers", "BM_PersistentLoad/3/real_time",
     "BM_RawReadIntoFresh/3/real_time", 1.0},
};
}

int main(int argc, char** argv)
{
    BenchProgram program = BenchProgramWithPairs(kPairs);
    program.tearDown = &RemoveFiles;
    return RunBenchmarkProgram(argc, argv, program);
}
