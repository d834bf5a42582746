/*
 * Collects reference-counted events into a group, keeps the group on disk and turns it into a
 * request body. The first event or the first save stamps the group with an id made from time and a
 * counter; the first save also fixes its directory name, and later saves write to that same
 * directory. Each directory holds one file of event lines and one with the header, which Load
 * reads back. Trimming works on the directories alone and relies on the id at the front of their
 * names to find the oldest. Changes set a dirty flag that a full save or a load clears.
 */
#include "Runtime/online/cloud/CloudEventGroup.h"

#include "core/files/FileUtilities.h"
#include "core/files/PathNameUtility.h"
#include "core/memory/MemoryManager.h"
#include "core/utility/Hash128.h"
#include "core/utility/HashFunctions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>

namespace VeltoEngine::CloudWebService
{
namespace
{
constexpr const char* kEventsFileName = "e";
constexpr const char* kHeaderFileName = "s";
// Keeps archived files out of device backups.
constexpr uint32_t kExcludeFromBackup = 10;

// Shared by the groups of the process; wraps from 65535 to 0.
std::atomic<uint16_t> gGroupCounter{0};

// Up to the first zero byte, as the body is built from C texts.
std::string_view Terminated(const EngineString& text)
{
    // The view borrows the string's memory, so it is valid only while that string lives unchanged.
    return std::string_view(text.c_str(), std::strlen(text.c_str()));
}

bool WriteWholeFile(const EngineString& path, const EngineString& bytes)
{
    if (!CreateFileIfMissing(path))
        return false;
    SetFileAttributeFlags(path, kExcludeFromBackup, kExcludeFromBackup);
    SimpleFile file;
    if (!file.Open(path, kFileOpenWrite, 0))
        return false;
    // Empty content counts as written without a call to Write, so a group with no header still
    // saves.
    const bool written = bytes.empty() || file.Write(bytes.data(), bytes.size());
    file.Close();
    return written;
}

// The leading decimal id of a directory name, or 0.
uint64_t GroupIdOfName(const char* name)
{
    // Stops at the first character that is no digit: "170000000000042.1a2b3c4d" gives
    // 170000000000042. A name without a leading digit gives 0 and so sorts among the oldest when
    // trimming.
    uint64_t id = 0;
    for (const char* c = name; *c >= '0' && *c <= '9'; ++c)
        id = id * 10 + uint64_t(*c - '0');
    return id;
}
} // namespace

CloudEvent::CloudEvent(const char* text, size_t length, uint32_t flags) : m_Text(text, length), m_Flags(flags) {}

void* CloudEvent::operator new(size_t size)
{
    // Must use the same memory label as operator delete below, which "delete this" in Release ends
    // up in.
    return VELTO_MALLOC(kMemCloudService, size);
}

void CloudEvent::operator delete(void* block)
{
    VELTO_FREE(kMemCloudService, block);
}

void CloudEvent::Release()
{
    // fetch_sub returns the count before the subtraction, so just the caller that drops the last
    // reference sees 1 and deletes.
    if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
        delete this;
}

uint64_t MakeCloudGroupId(uint32_t creationTime, uint16_t counter)
{
    // The counter stays below 65536 and so fits in the five decimal digits the factor frees: time
    // 1700000000 and counter 42 give 170000000000042. An id from a later second is larger whatever
    // the counters are, which lets ids be sorted by age.
    return uint64_t(creationTime) * 100000ull + counter;
}

EngineString MakeCloudGroupDirectoryName(uint64_t groupId, const EngineString& header)
{
    uint64_t first = 0x12345678, second = 0x12345678;
    SpookyHash::Hash128(header.data(), header.size(), &first, &second);
    // The longest name is 20 digits, a dot, 8 hex digits and the closing zero, 30 bytes in all.
    char name[48];
    std::snprintf(name, sizeof(name), "%llu.%08x", static_cast<unsigned long long>(groupId),
                  static_cast<unsigned>(first & 0xFFFFFFFFu));
    return EngineString(name);
}

EngineString MakeCloudBlockIdentifier(const EngineString& body)
{
    // The seeds are fixed, so equal bodies get equal identifiers.
    uint64_t first = 0, second = 0;
    SpookyHash::Hash128(body.data(), body.size(), &first, &second);
    return Hash128ToHex(Hash128(first, second));
}

CloudEventGroup::~CloudEventGroup()
{
    Reset();
}

void CloudEventGroup::Initialize(const EngineString& archiveFolder, uint16_t slotIndex, CloudEventHandler* owner)
{
    // Releases the events of any earlier use before the new settings go in. Reset leaves the
    // archive folder, slot index and owner as they are.
    Reset();
    m_ArchiveFolder = archiveFolder;
    m_SlotIndex = slotIndex;
    m_Owner = owner;
}

void CloudEventGroup::Reset()
{
    m_DirectoryName.clear();
    m_Header.clear();
    for (CloudEvent* event : m_Events)
        event->Release();
    m_Events.clear();
    m_GroupId = 0;
    m_CreationTime = 0;
    m_Counter = 0;
    inUse = false;
    dirty = false;
    heldByDispatcher = false;
    timerArmed.store(false);
    timerExpired.store(false);
}

void CloudEventGroup::StampId()
{
    // An id of 0 means not stamped yet. Later events keep the id of the first, so the group's age
    // is that of its first stamp.
    if (m_GroupId != 0)
        return;
    m_CreationTime = static_cast<uint32_t>(std::time(nullptr));
    m_Counter = gGroupCounter.fetch_add(1);
    m_GroupId = MakeCloudGroupId(m_CreationTime, m_Counter);
}

void CloudEventGroup::AddEvent(CloudEvent* event)
{
    // The group holds its own reference, given back in RemoveFront, LoadEvents or Reset; the
    // caller keeps the one it had.
    event->AddRef();
    m_Events.push_back(event);
    StampId();
    dirty = true;
}

void CloudEventGroup::RemoveFront(size_t count)
{
    // A count beyond the end empties the group. A count of 0 returns early and leaves dirty
    // untouched.
    count = std::min(count, m_Events.size());
    if (count == 0)
        return;
    for (size_t i = 0; i < count; ++i)
        m_Events[i]->Release();
    m_Events.erase(m_Events.begin(), m_Events.begin() + static_cast<std::ptrdiff_t>(count));
    dirty = true;
}

EngineString CloudEventGroup::GetDirectoryPath() const
{
    return JoinPath(m_ArchiveFolder, m_DirectoryName);
}

bool CloudEventGroup::Save()
{
    // The name is chosen once. A header changed afterwards does not alter the hash in it, so later
    // saves land in the same directory rather than starting a second one.
    if (m_DirectoryName.empty())
    {
        StampId();
        m_DirectoryName = MakeCloudGroupDirectoryName(m_GroupId, m_Header);
    }
    const EngineString directory = GetDirectoryPath();
    if (!CreateDirectoryIfMissing(directory))
        return false;
    EngineString lines;
    for (const CloudEvent* event : m_Events)
    {
        // Flags go in front of the text as "(4)text", the form ParseCloudEventLine takes apart;
        // zero flags write no prefix. The longest prefix, "(4294967295)", needs 13 bytes with its
        // zero.
        if (event->GetFlags() != 0)
        {
            char prefix[16];
            std::snprintf(prefix, sizeof(prefix), "(%u)", event->GetFlags());
            lines += prefix;
        }
        lines += event->GetText();
        lines += '\n';
    }
    const bool eventsWritten = WriteWholeFile(JoinPath(directory, kEventsFileName), lines);
    // Tried even when the events file failed; the two results are judged together below.
    const bool headerWritten = WriteWholeFile(JoinPath(directory, kHeaderFileName), m_Header);
    // Half a group on disk is no save: it stays dirty and the next save
    // writes both files again.
    if (!eventsWritten || !headerWritten)
        return false;
    dirty = false;
    return true;
}

CloudEvent* ParseCloudEventLine(const char* line, size_t length)
{
    // Copied because sscanf needs a terminating zero, which a slice of a larger buffer lacks.
    // "(4)abc" gives flags 4 and text "abc", while "(x)abc" fails the scan and is kept whole with
    // flags 0.
    const EngineString text(line, length);
    unsigned flags = 0;
    const char* close = static_cast<const char*>(std::memchr(text.c_str(), ')', text.size()));
    if (!text.empty() && text[0] == '(' && close != nullptr && std::sscanf(text.c_str(), "(%u)", &flags) >= 1)
    {
        const size_t start = static_cast<size_t>(close - text.c_str()) + 1;
        return new CloudEvent(text.c_str() + start, text.size() - start, flags);
    }
    return new CloudEvent(text.c_str(), text.size(), 0);
}

bool CloudEventGroup::LoadEvents(char* buffer, size_t length)
{
    // A load replaces the events in memory instead of adding to them.
    for (CloudEvent* event : m_Events)
        event->Release();
    m_Events.clear();
    SimpleFile file;
    if (length == 0 || !file.Open(JoinPath(GetDirectoryPath(), kEventsFileName), kFileOpenRead, 0))
        return false;
    const uint64_t size = GetFileLength(JoinPath(GetDirectoryPath(), kEventsFileName));
    if (size == 0)
        return false;
    // Carries a line over the edge of the buffer. With a 4-byte buffer and the file "ab\ncd\n",
    // the first read yields the event "ab" and leaves "c" here; the second completes "cd".
    EngineString partial;
    for (uint64_t done = 0; done < size;)
    {
        const uint64_t count = file.Read(buffer, std::min<uint64_t>(length, size - done));
        if (count == 0)
            return false;
        done += count;
        size_t start = 0;
        for (size_t i = 0; i < count; ++i)
        {
            if (buffer[i] != '\n')
                continue;
            partial.append(buffer + start, i - start);
            // Blank lines make no event. The new event is stored without AddRef, unlike in
            // AddEvent, because the group takes over the reference from its creation.
            if (!partial.empty())
                m_Events.push_back(ParseCloudEventLine(partial.data(), partial.size()));
            partial.clear();
            start = i + 1;
        }
        partial.append(buffer + start, count - start);
    }
    return true;
}

bool CloudEventGroup::LoadHeader()
{
    const EngineString path = JoinPath(GetDirectoryPath(), kHeaderFileName);
    if (GetFileLength(path) == 0)
        return false;
    // Read into a local first, so m_Header keeps its old value when the read fails or finds
    // nothing.
    EngineString header;
    if (!ReadFileToString(header, path) || header.empty())
        return false;
    m_Header = header;
    return true;
}

bool CloudEventGroup::Load(const EngineString& directoryName, char* buffer, size_t length)
{
    m_DirectoryName = directoryName;
    const bool events = LoadEvents(buffer, length);
    const bool header = LoadHeader();
    // Either file is enough for the group to count as loaded.
    if (!events && !header)
        return false;
    dirty = false;
    return true;
}

EngineString CloudEventGroup::BuildBlockBody(size_t count, const EngineString& headerKey,
                                             const EngineString& eventsKey) const
{
    // Header and events are pasted in unquoted and unescaped, so they must already be JSON. Header
    // {"a":1}, keys "h" and "e" and one event {"x":1} give {"h":{"a":1},"e":[{"x":1}]}.
    EngineString body = "{";
    const std::string_view header = Terminated(m_Header);
    if (!header.empty())
    {
        body += '"';
        body += Terminated(headerKey);
        body += "\":";
        body += header;
        body += ',';
    }
    body += '"';
    body += Terminated(eventsKey);
    body += "\":[";
    bool first = true;
    // count covers stored events, including empty ones that print nothing, so RemoveFront with the
    // same count drops exactly the events considered here.
    for (size_t i = 0; i < count && i < m_Events.size(); ++i)
    {
        const std::string_view text = Terminated(m_Events[i]->GetText());
        if (text.empty())
            continue;
        // Tests a flag rather than i, since skipped empty events at the front would otherwise
        // leave a leading comma.
        if (!first)
            body += ',';
        body += text;
        first = false;
    }
    body += "]}";
    return body;
}

uint64_t CloudGroupDirectorySize(const EngineString& directoryPath)
{
    return GetFileLength(JoinPath(directoryPath, kEventsFileName)) +
           GetFileLength(JoinPath(directoryPath, kHeaderFileName));
}

int TrimCloudArchive(const EngineString& archiveFolder, uint64_t maxBytes, const EngineString& keep,
                     uint64_t* remaining, uint64_t trimTo)
{
    std::set<EngineString> paths;
    ListDirectory(archiveFolder, paths);
    // Oldest first: by group id, then by name.
    std::multimap<std::pair<uint64_t, EngineString>, uint64_t> groups;
    uint64_t total = 0;
    for (const EngineString& path : paths)
    {
        // Loose files in the archive folder are neither counted nor deleted.
        if (!DirectoryExists(path))
            continue;
        const EngineString name = GetFileNameFromPath(path);
        const uint64_t size = CloudGroupDirectorySize(path);
        total += size;
        // The kept group counts towards the total but is no candidate, so the total can stay above
        // the target once the others are gone.
        if (name != keep)
            groups.emplace(std::make_pair(GroupIdOfName(name.c_str()), name), size);
    }
    int deleted = 0;
    // Nothing is deleted until maxBytes is exceeded; then trimming goes down to the lower of the
    // two limits. With maxBytes 100, trimTo 60 and groups of 50, 40 and 30 from oldest to newest,
    // the total falls from 120 to 70 to 30, and two are deleted.
    const uint64_t target = total > maxBytes ? std::min(maxBytes, trimTo) : maxBytes;
    for (auto it = groups.begin(); it != groups.end() && total > target; ++it)
    {
        DeleteIfExists(JoinPath(archiveFolder, it->first.second), true);
        total -= it->second;
        ++deleted;
    }
    if (remaining != nullptr)
        *remaining = total;
    return deleted;
}
} // namespace VeltoEngine::CloudWebService
