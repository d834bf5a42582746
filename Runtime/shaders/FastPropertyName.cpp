/*
 * Maps shader property names to integer indices and back. Names matching a built-in vector, matrix
 * or texture get that entry's index with tag bits, and others get the next user index. Before the
 * table exists, Init only queues the request, and InitializePropertyNameTable replays the queue
 * once the table is published. Lookups by name share gTableMutex and insertions hold it alone,
 * while GetName reads without a lock, relying on chunks that stay put and on the atomic userCount.
 */
#include "Runtime/shaders/FastPropertyName.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/utility/CRC32.h"
#include "Runtime/gfx/BuiltinShaderParams.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace
{
// Orders keys by their text; without it the map would compare pointer addresses.
struct CStrLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

// User names live in fixed chunks so that readers never see a moved array.
constexpr int kChunkBits = 10;
// 1024 names a chunk and 4096 chunks allow 4,194,304 user indices.
constexpr int kChunkSize = 1 << kChunkBits;
constexpr int kMaxChunks = 4096;

struct NameTable
{
    std::map<const char*, int, CStrLess> byName;
    const char** chunks[kMaxChunks] = {};
    std::atomic<int> userCount{0};
};

std::atomic<NameTable*> gTable{nullptr};
std::shared_mutex gTableMutex;
int gNextUserIndex = 0; // not reset at shut-down
std::atomic<bool> gMainStarted{false};

struct PendingName
{
    FastPropertyName* target;
    const char* name;
};
// Queue of names interned before start-up. Static initialisers of other
// files may run before this file's, so it is made on first use; it grows
// instead of overflowing its first 500 places.
std::vector<PendingName>& PendingQueue()
{
    static std::vector<PendingName>* queue = [] {
        auto* q = new std::vector<PendingName>();
        q->reserve(500);
        return q;
    }();
    return *queue;
}

// The caller must hold gTableMutex exclusively. The text is copied, so the caller's string need
// not outlive the call.
int InternLocked(NameTable& table, const char* name)
{
    auto it = table.byName.find(name);
    if (it != table.byName.end())
        return it->second;
    const size_t length = std::strlen(name);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    std::memcpy(copy, name, length + 1);
    int group = 0;
    int index;
    if (FindBuiltinVector(copy, &group))
        index = group | kPropertyBuiltinVectorBit;
    else if (FindBuiltinMatrix(copy, &group))
        index = group | kPropertyBuiltinMatrixBit;
    else if (FindBuiltinTexture(copy, &group))
        index = group | kPropertyBuiltinTextureBits;
    else
    {
        index = gNextUserIndex++;
        const int chunk = index >> kChunkBits;
        VELTO_ASSERT(chunk < kMaxChunks);
        if (table.chunks[chunk] == nullptr)
            table.chunks[chunk] = static_cast<const char**>(std::calloc(kChunkSize, sizeof(const char*)));
        // Index 1029 lands in chunk 1, slot 5. The slot shares its text with the map key, so the
        // text has one owner and is freed once.
        table.chunks[chunk][index & (kChunkSize - 1)] = copy;
        // Published after the text pointer is in place.
        table.userCount.store(index + 1, std::memory_order_release);
    }
    table.byName.emplace(copy, index);
    return index;
}
} // namespace

void FastPropertyName::Init(FastPropertyName* target, const char* name)
{
    NameTable* table = gTable.load(std::memory_order_acquire);
    if (table == nullptr && gMainStarted)
    {
        // Past static initialisation nothing fills the queue later: intern now.
        InitializePropertyNameTable();
        table = gTable.load(std::memory_order_acquire);
    }
    if (table == nullptr)
    {
        // Only the two pointers are kept, so both target and name must stay valid until the table
        // is created.
        PendingQueue().push_back(PendingName{target, name});
        return;
    }
    {
        // Known names take just the shared lock. It is released before the exclusive one is taken,
        // so another thread may add the name in between; InternLocked therefore looks again.
        std::shared_lock<std::shared_mutex> lock(gTableMutex);
        auto it = table->byName.find(name);
        if (it != table->byName.end())
        {
            target->index = it->second;
            return;
        }
    }
    std::unique_lock<std::shared_mutex> lock(gTableMutex);
    target->index = InternLocked(*table, name);
}

int FastPropertyName::IndexForName(const char* name)
{
    // Asked before start-up: the table comes into being now, queued names first.
    if (gTable.load(std::memory_order_acquire) == nullptr)
        InitializePropertyNameTable();
    FastPropertyName result;
    Init(&result, name);
    return result.index;
}

const char* FastPropertyName::GetName(int index)
{
    // Checked first because -1 has both top bits set and would pass for a texture.
    if (index == -1)
        return "<noninit>";
    // The top two bits tell the kind and the rest is the index within it; 0x40000003 is built-in
    // vector 3.
    const uint32_t top = static_cast<uint32_t>(index) & 0xC0000000u;
    const int low = index & 0x3FFFFFFF;
    const char* name = nullptr;
    if (top == 0x80000000u)
        name = GetBuiltinMatrixName(low);
    else if (top == 0xC0000000u)
        name = GetBuiltinTextureName(low);
    else if (top == 0x40000000u)
        name = GetBuiltinVectorName(low);
    else
    {
        NameTable* table = gTable.load(std::memory_order_acquire);
        if (table != nullptr && index < table->userCount.load(std::memory_order_acquire))
            name = table->chunks[index >> kChunkBits][index & (kChunkSize - 1)];
    }
    return name != nullptr ? name : "<noninit>";
}

uint32_t GetPropertyNameHash(const char* text)
{
    const uint32_t crc = CRC32Finalize(CRC32Update(CRC32Begin(), text, std::strlen(text)));
    return crc & 0x0FFFFFFFu;
}

// Walks every name and hashes it again, so the cost grows with the table. If several names share a
// hash, the last in text order wins; no match leaves -1.
void FastPropertyName::FindByNameHash(FastPropertyName* target, uint32_t hash)
{
    target->index = -1;
    NameTable* table = gTable.load(std::memory_order_acquire);
    if (table == nullptr)
        return;
    std::shared_lock<std::shared_mutex> lock(gTableMutex);
    for (const auto& entry : table->byName)
        if (GetPropertyNameHash(entry.first) == hash)
            target->index = entry.second;
}

void InitializePropertyNameTable()
{
    static std::mutex initMutex;
    std::lock_guard<std::mutex> lock(initMutex);
    if (gTable.load() != nullptr)
        return;
    InitBuiltinShaderParamTable();
    // Published before the replay, or Init would put each name back in the queue. The built-in
    // table is set up earlier still, because interning consults it.
    gTable.store(new NameTable(), std::memory_order_release);
    std::vector<PendingName> pending;
    pending.swap(PendingQueue());
    for (const PendingName& p : pending)
        FastPropertyName::Init(p.target, p.name);
}

void CleanupPropertyNameTable()
{
    // Detached first, so later calls find no table. Map keys own the texts and chunks own only the
    // pointer arrays; chunks never allocated are null, which free accepts.
    NameTable* table = gTable.exchange(nullptr);
    if (table == nullptr)
        return;
    std::unique_lock<std::shared_mutex> lock(gTableMutex);
    for (auto& entry : table->byName)
        std::free(const_cast<char*>(entry.first));
    for (const char** chunk : table->chunks)
        std::free(chunk);
    delete table;
    CleanupBuiltinShaderParamTable();
}

bool IsPropertyNameTableInitialized()
{
    return gTable.load(std::memory_order_acquire) != nullptr;
}

int GetPendingPropertyNameCount()
{
    return static_cast<int>(PendingQueue().size());
}

// Once this is set, Init creates a missing table at once instead of queueing.
void NotePropertyNamesPastStaticInitialization(bool past)
{
    gMainStarted = past;
}
