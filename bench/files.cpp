// File services: asynchronous reads against a plain read() loop of the same
// file, and the memory file system's small-file throughput.
#include "core/files/AsyncReadManager.h"
#include "core/files/FileSystem.h"
#include "core/files/FileUtilities.h"
#include "core/files/MemoryFileSystem.h"

#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// The serialized-file cache reads blocks of this size, two slots ahead.
constexpr size_t kEngineRequestSize = 7168;
// 64 MiB, or 67108864 bytes, which is not a multiple of 7168: blocks of that size leave a last one
// of 2048 bytes, so the loops below must clamp their final request.
constexpr size_t kFileSize = size_t(64) << 20;

// Owns a temporary folder with one data file. A failed or short write aborts the program, so no
// benchmark runs on a truncated file.
struct TestFile
{
    TestFile()
    {
        // A writable array, since mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/velto-bench-files-XXXXXX";
        folder = mkdtemp(pattern);
        path = folder + "/data.bin";
        std::vector<char> bytes(kFileSize);
        // The product alone repeats every 256 bytes; the shifted term adds one for each 8 KiB, so
        // byte 0 holds 0 and byte 8192 holds 1.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 131 + (i >> 13));
        const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            std::abort();
        close(fd);
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~TestFile()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::string folder;
    std::string path;
};

// Built on the first call and shared by the file-reading benchmarks; removed at normal program
// exit.
const TestFile& File()
{
    static TestFile file;
    return file;
}

// Takes one byte in 64, so a 7168-byte block costs 112 loads. Callers pass the sum to
// DoNotOptimize, or the loads could be dropped.
uint64_t Touch(const char* data, size_t size)
{
    // Reads the block the way a consumer would, so neither side skips work.
    uint64_t sum = 0;
    for (size_t i = 0; i < size; i += 64)
        sum += static_cast<unsigned char>(data[i]);
    return sum;
}

void ReadLoop(benchmark::State& state)
{
    const size_t request = static_cast<size_t>(state.range(0));
    std::vector<char> buffer(request);
    for (auto _ : state)
    {
        // Opened anew in each iteration so that reading starts at offset 0; the open and close are
        // part of the timing.
        const int fd = open(File().path.c_str(), O_RDONLY);
        uint64_t sum = 0;
        ssize_t n;
        while ((n = read(fd, buffer.data(), request)) > 0)
            sum += Touch(buffer.data(), static_cast<size_t>(n));
        close(fd);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

// Reads the file through the manager with `depth` commands in flight: wait
// for the oldest, use it, queue the next block in its place.
void AsyncReads(benchmark::State& state)
{
    const size_t request = static_cast<size_t>(state.range(0));
    const size_t depth = static_cast<size_t>(state.range(1));
    // The file system is created before the manager and destroyed after it, both outside the timed
    // loop.
    CreateFileSystem();
    CreateAsyncReadManager();
    AsyncReadManager& manager = GetAsyncReadManager();
    // Neither vector is resized later, so buffer pointers and command addresses stay valid while
    // requests are in flight.
    std::vector<std::vector<char>> buffers(depth, std::vector<char>(request));
    std::vector<AsyncReadCommand> commands(depth);
    const EngineString path(File().path.c_str());
    // Rounds up to count the partial block: 9363 blocks at 7168 bytes, 64 at 1 MiB.
    const size_t blocks = (kFileSize + request - 1) / request;
    for (auto _ : state)
    {
        uint64_t sum = 0;
        size_t next = 0;
        // Fills the slot's command with the next unread block and advances. Callers check next <
        // blocks first; past the end, the unsigned subtraction for the size would wrap.
        auto queue = [&](size_t slot)
        {
            AsyncReadCommand& command = commands[slot];
            command.path = path;
            command.buffer = buffers[slot].data();
            command.offset = next * request;
            // Block 9362 at 7168 bytes starts at 67106816 and gets the remaining 2048.
            command.size = std::min(request, kFileSize - command.offset);
            manager.Request(command);
            ++next;
        };
        for (size_t slot = 0; slot < depth && next < blocks; ++slot)
            queue(slot);
        for (size_t block = 0; block < blocks; ++block)
        {
            // Blocks are queued in order, so block n always sits in slot n % depth. With depth 2,
            // blocks 0 and 1 fill the slots, then block 2 reuses slot 0 once block 0 is consumed.
            const size_t slot = block % depth;
            manager.WaitDone(commands[slot]);
            if (commands[slot].GetStatus() != kAsyncReadDone)
                state.SkipWithError("read failed");
            // Must come before the slot is queued again, which overwrites the command's size and
            // hands its buffer to a new read.
            sum += Touch(buffers[slot].data(), commands[slot].size);
            if (next < blocks)
                queue(slot);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
    manager.CloseCachedFile(path.c_str());
    DestroyAsyncReadManager();
    DestroyFileSystem();
}

// The thread side alone: the same blocks read in turn through SimpleFile.
void SimpleFileReadAt(benchmark::State& state)
{
    CreateFileSystem();
    std::vector<char> buffer(kEngineRequestSize);
    for (auto _ : state)
    {
        SimpleFile file;
        file.Open(File().path.c_str(), kFileOpenRead, 0);
        uint64_t sum = 0;
        for (uint64_t offset = 0; offset < kFileSize; offset += kEngineRequestSize)
        {
            // The offset is passed with each read, and the sum covers only the bytes reported as
            // read.
            const uint64_t n =
                file.ReadAt(offset, buffer.data(), std::min<uint64_t>(kEngineRequestSize, kFileSize - offset));
            sum += Touch(buffer.data(), n);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
    DestroyFileSystem();
}

// Write and read back 10^5 small files.
void MemoryFileSystemSmallFiles(benchmark::State& state)
{
    const int count = 100000;
    CreateFileSystem();
    GetFileSystem().MountMemoryFileSystem();
    std::vector<EngineString> names;
    names.reserve(count);
    for (int i = 0; i < count; ++i)
    {
        char name[64];
        // Spreads the files over 100 folders, 1000 in each: file 12345 becomes
        // mem:/cache/045/file-012345.bin. Names are made here to keep formatting out of the
        // timing.
        std::snprintf(name, sizeof(name), "mem:/cache/%03d/file-%06d.bin", i % 100, i);
        names.emplace_back(name);
    }
    char payload[200];
    std::memset(payload, 'p', sizeof(payload));
    for (auto _ : state)
    {
        state.PauseTiming();
        GetFileSystem().GetMemoryFileSystem()->CreateDirectory("mem:/cache");
        state.ResumeTiming();
        uint64_t total = 0;
        for (const EngineString& name : names)
        {
            if (!WriteBytesToFile(payload, sizeof(payload), name))
                state.SkipWithError("write failed");
        }
        // One string serves all the reads, which start only after every file has been written.
        EngineString bytes;
        for (const EngineString& name : names)
        {
            ReadFileToString(bytes, name);
            total += bytes.size();
        }
        benchmark::DoNotOptimize(total);
        state.PauseTiming();
        // Clears the folder and mounts again with the timer paused; the next iteration creates the
        // folder anew.
        GetFileSystem().DeletePath("mem:/cache", true);
        GetFileSystem().MountMemoryFileSystem();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
    // The library scales this count by the iterations itself, unlike the items figure above. One
    // file stands for a write plus a read back.
    state.counters["files_per_s"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
    DestroyFileSystem();
}
} // namespace

// Wall time, because work done on other threads would not show in the main thread's CPU time. It
// also adds the "/real_time" suffix that the pair names in main must match.
BENCHMARK(ReadLoop)->Arg(kEngineRequestSize)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(AsyncReads)
    ->Args({kEngineRequestSize, 2})
    ->Args({kEngineRequestSize, 8})
    ->Args({1 << 20, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(SimpleFileReadAt)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MemoryFileSystemSmallFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

bool WarmPageCache()
{
    // Written and read once before any timing, so every run finds the file
    // in the page cache.
    std::vector<char> buffer(1 << 20);
    const int fd = open(File().path.c_str(), O_RDONLY);
    while (read(fd, buffer.data(), buffer.size()) > 0)
    {
    }
    close(fd);
    return true;
}

// The 1.25 in each pair is the goal as a time ratio: at 80% of the rate, the same bytes take 1 /
// 0.8 = 1.25 times as long.
int main(int argc, char** argv)
{
    // Goal: the asynchronous reads at least 80% of the plain loop's rate.
    static const BenchPair pairs[] = {
        {"async reads 7 KiB x2 vs read loop", "AsyncReads/7168/2/real_time", "ReadLoop/7168/real_time", 1.25},
        {"async reads 7 KiB x8 vs read loop", "AsyncReads/7168/8/real_time", "ReadLoop/7168/real_time", 1.25},
        {"async reads 1 MiB x2 vs read loop", "AsyncReads/1048576/2/real_time", "ReadLoop/1048576/real_time", 1.25},
    };
    BenchProgram program = BenchProgramWithPairs(pairs);
    program.setUp = &WarmPageCache;
    return RunBenchmarkProgram(argc, argv, program);
}
