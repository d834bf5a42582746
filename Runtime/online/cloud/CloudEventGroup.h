#pragma once
// Cloud events and their groups: one queued event (shared by reference
// count), a batch of events under one session header, its archive directory
// ("<group id>.<header hash>" holding "e", the events one per line, and "s",
// the header) and the JSON body of one posted block with its identifier.
#include "core/memory/EngineString.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace VeltoEngine::CloudWebService
{
class CloudEventHandler;

enum CloudEventFlagBits : uint32_t
{
    kCloudEventCloseGroup = 1, // the group closes right after this event
    kCloudEventSaveGroup = 2,  // the group is saved right after this event
};

class CloudEvent
{
public:
    CloudEvent(const char* text, size_t length, uint32_t flags);
    CloudEvent(const CloudEvent&) = delete;
    CloudEvent& operator=(const CloudEvent&) = delete;

    // From the engine's own heap: events are made on the recording thread
    // and freed on the cloud worker, and the system heap's arena, taking
    // those frees back, made a later request on the recording thread sort
    // them (up to a millisecond inside one call).
    static void* operator new(size_t size);
    static void operator delete(void* block);

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_seq_cst); }
    // The last release frees the event.
    void Release();

    const EngineString& GetText() const { return m_Text; }
    uint32_t GetFlags() const { return m_Flags; }
    CloudEventHandler* GetOwner() const { return m_Owner; }
    void SetOwner(CloudEventHandler* owner) { m_Owner = owner; }
    int32_t GetRefCount() const { return m_RefCount.load(); }

private:
    ~CloudEvent() = default;

    EngineString m_Text;
    uint32_t m_Flags;
    CloudEventHandler* m_Owner = nullptr;
    std::atomic<int32_t> m_RefCount{1};
};

// Seconds since 1970 x 100000 plus the counter.
uint64_t MakeCloudGroupId(uint32_t creationTime, uint16_t counter);
// "%llu.%08x": the id, then the low 32 bits of the header's first SpookyHash
// word (both seeds 0x12345678).
EngineString MakeCloudGroupDirectoryName(uint64_t groupId, const EngineString& header);
// The request header "data_block_id" of a body: its SpookyHash (seeds 0) as
// 32 hexadecimal digits in memory order.
EngineString MakeCloudBlockIdentifier(const EngineString& body);

class CloudEventGroup
{
public:
    CloudEventGroup() = default;
    ~CloudEventGroup();
    CloudEventGroup(const CloudEventGroup&) = delete;
    CloudEventGroup& operator=(const CloudEventGroup&) = delete;

    void Initialize(const EngineString& archiveFolder, uint16_t slotIndex, CloudEventHandler* owner);
    // Releases the events and clears everything but the archive folder, the
    // owner and the slot.
    void Reset();

    // Adds a reference; stamps the id on the first event; marks dirty.
    void AddEvent(CloudEvent* event);
    // Removes (and releases) the first count events; marks dirty when any.
    void RemoveFront(size_t count);
    // Takes the creation time and the next process-wide counter value when
    // the id is still 0.
    void StampId();

    // Writes "e" and "s" into the group's directory, naming it first when it
    // has no name; true when either file was written (dirty is then cleared).
    bool Save();
    // Reads the directory of that name through the buffer (chunks of at most
    // length bytes); true when either file was read.
    bool Load(const EngineString& directoryName, char* buffer, size_t length);

    // "{", the header member when there is a header, the events member with
    // the non-empty texts of the first count events, "}".
    EngineString BuildBlockBody(size_t count, const EngineString& headerKey, const EngineString& eventsKey) const;

    EngineString GetDirectoryPath() const;
    const EngineString& GetArchiveFolder() const { return m_ArchiveFolder; }
    const EngineString& GetDirectoryName() const { return m_DirectoryName; }
    const EngineString& GetHeader() const { return m_Header; }
    void SetHeader(const EngineString& header) { m_Header = header; }
    const std::vector<CloudEvent*>& GetEvents() const { return m_Events; }
    size_t GetEventCount() const { return m_Events.size(); }
    uint64_t GetGroupId() const { return m_GroupId; }
    uint32_t GetCreationTime() const { return m_CreationTime; }
    uint16_t GetSlotIndex() const { return m_SlotIndex; }
    // The slot index (low 16 bits) and the creation time (high 32 bits).
    uint64_t GetToken() const { return uint64_t(m_SlotIndex) | (uint64_t(m_CreationTime) << 32); }

    bool inUse = false;
    bool dirty = false;
    bool heldByDispatcher = false;
    // Written by the main thread's timer and read by the job thread.
    std::atomic<bool> timerArmed{false};
    std::atomic<bool> timerExpired{false};

private:
    bool LoadEvents(char* buffer, size_t length);
    bool LoadHeader();

    EngineString m_ArchiveFolder;
    EngineString m_DirectoryName;
    CloudEventHandler* m_Owner = nullptr;
    EngineString m_Header;
    std::vector<CloudEvent*> m_Events;
    uint64_t m_GroupId = 0;
    uint16_t m_SlotIndex = 0;
    uint32_t m_CreationTime = 0;
    uint16_t m_Counter = 0;
};

// Parses one line of an events file: "(%u)" in front gives the flags.
CloudEvent* ParseCloudEventLine(const char* line, size_t length);

// Keeps the archive folder at or below maxBytes by deleting whole group
// directories, oldest group id first (names that do not read as an id count
// as oldest); `keep` is never deleted. Once over maxBytes it deletes down to
// trimTo (when lower), so that a folder filling steadily is not listed again
// at the next save. Returns how many were deleted; *remaining gets the bytes
// left.
int TrimCloudArchive(const EngineString& archiveFolder, uint64_t maxBytes, const EngineString& keep,
                     uint64_t* remaining = nullptr, uint64_t trimTo = UINT64_MAX);
// The bytes of a group directory's two files.
uint64_t CloudGroupDirectorySize(const EngineString& directoryPath);
} // namespace VeltoEngine::CloudWebService
