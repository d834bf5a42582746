/*
 * Passes objects through serialized files held in memory, swaps the player loop's callbacks for
 * recorders, and measures what the process holds. A round trip writes its source under path ID 1
 * and hands the bytes to the same reader that tests use for files they lay out themselves. The
 * recorder's call list and hook are static, shared by the whole process, and its constructor and
 * destructor must pair up to bring the registered callbacks back.
 */
#include "tests/player/PlayerTestSupport.h"

#include "Platform/ambrel/Ambrel.h"
#include "core/memory/BaseAllocator.h"
#include "core/memory/MemoryManager.h"
#include "Runtime/loop/PlayerLoopOrder.h"

#include <cstdio>
#include <unistd.h>
#include <utility>

namespace player_test
{
namespace
{
class OwnedMemoryReader : public MemoryCacheReader
{
public:
    explicit OwnedMemoryReader(const dynamic_array<uint8_t>& bytes) : MemoryCacheReader(m_Bytes), m_Bytes(bytes) {}

private:
    dynamic_array<uint8_t> m_Bytes;
};

// After everything a module could add to the stage.
constexpr int kRecorderOrder = 1 << 30;

// The stage is a template argument because the callback takes no parameters, so each stage needs a
// function of its own. It records before calling the hook, so the hook already finds its stage in
// the list.
template <int Stage> void RecordStage()
{
    ScopedStageRecorder::Calls().push_back(static_cast<PlayerLoopStage>(Stage));
    if (ScopedStageRecorder::during)
        ScopedStageRecorder::during(static_cast<PlayerLoopStage>(Stage));
}

// Expands to one replacement per stage; a null function takes the recorder out again.
template <int... Stages> void SetRecorders(std::integer_sequence<int, Stages...>, bool on)
{
    (ReplacePlayerLoopCallback(static_cast<PlayerLoopStage>(Stages), kRecorderOrder,
                               on ? &RecordStage<Stages> : nullptr),
     ...);
}
} // namespace

bool ReadFromFile(const dynamic_array<uint8_t>& bytes, Object& destination)
{
    SerializedFile* file = new SerializedFile();
    const int result = file->OpenFromReader(new OwnedMemoryReader(bytes), ResourceImageGroup(), 0, 0, -1);
    // A failed open skips the read and leaves the destination untouched by it. The file is
    // released either way.
    bool ok = result == 0 && file->ReadObject(1, 1, false, nullptr, nullptr, destination);
    file->Release();
    return ok;
}

bool RoundTrip(Object& source, Object& destination, bool bigEndian, bool typeTrees)
{
    SerializedFileWriterOptions options;
    options.bigEndian = bigEndian;
    options.typeTrees = typeTrees;
    SerializedFileWriter writer(options);
    writer.AddObject(&source, 1);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!writer.Write(bytes))
        return false;
    return ReadFromFile(bytes, destination);
}
ScopedStageRecorder::ScopedStageRecorder() : m_Registered(ListPlayerLoopCallbacks())
{
    // Works from the list copied in the initializer, since the registrations change during the
    // loop.
    for (const PlayerLoopCallbackEntry& entry : m_Registered)
        if (entry.order != kOrderPlatform)
            ReplacePlayerLoopCallback(entry.stage, entry.order, nullptr);
    SetRecorders(std::make_integer_sequence<int, kPlayerLoopStageCount>(), true);
    Clear();
    during = nullptr;
}

ScopedStageRecorder::~ScopedStageRecorder()
{
    // Recorders go first, then the saved callbacks return under their old stage and order.
    SetRecorders(std::make_integer_sequence<int, kPlayerLoopStageCount>(), false);
    for (const PlayerLoopCallbackEntry& entry : m_Registered)
        ReplacePlayerLoopCallback(entry.stage, entry.order, entry.fn);
    during = nullptr;
}

std::vector<PlayerLoopStage>& ScopedStageRecorder::Calls()
{
    static std::vector<PlayerLoopStage> calls;
    return calls;
}

int ScopedStageRecorder::Count(PlayerLoopStage stage)
{
    int n = 0;
    for (PlayerLoopStage s : Calls())
        n += s == stage;
    return n;
}
namespace
{
size_t ResidentBytes()
{
    long pages = 0, resident = 0;
    // The second field is resident pages, so 2500 pages of 4096 bytes give 10240000. An unreadable
    // file counts as 0.
    if (FILE* f = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
}

size_t EngineAllocatedBytes()
{
    MemoryManager& manager = GetMemoryManager();
    size_t total = 0;
    for (int i = 0; i < manager.GetAllocatorCount(); ++i)
        if (BaseAllocator* a = manager.GetAllocator(i))
            total += a->GetAllocatedMemorySize();
    return total;
}
} // namespace

MemoryReading ReadMemoryAfterCollection()
{
    // Finalizers may still release objects and handles, so the counts wait until they have run.
    ambrel::CollectGarbage();
    ambrel::WaitForPendingFinalizers();
    MemoryReading r;
    r.objects = Object::GetLiveObjectCount();
    r.resident = ResidentBytes();
    r.engine = EngineAllocatedBytes();
    r.handles = ambrel::GCHandleCount();
    r.managed = ambrel::GetUsedHeapSize();
    return r;
}
} // namespace player_test
