#pragma once
// A serialized scene or asset file opened for reading: header and metadata
// checked once, objects filled on request with the transfer that fits.
#include "core/memory/dynamic_array.h"
#include "Runtime/objects/ObjectPersistence.h"
#include "Runtime/objects/serialize/BlockStream.h"
#include "Runtime/objects/serialize/CacheReader.h"
#include "Runtime/objects/serialize/TypeTree.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TypeCheckedReadTransfer;
class TypeCheckedFieldPlan;

class Object;

enum : uint32_t
{
    kSerializedFileMaxVersion = 15,
    kSerializedFileHeaderSize = 20,
    kSerializedFileTargetPlatform = 9,
    kBuiltinResourcesOption = 0x1000000,
};

extern const char* const kSerializedFileEngineVersion; // "5.2.3p1"

struct SerializedType
{
    uint32_t scriptID[4] = {0, 0, 0, 0};
    uint32_t typeHash[4] = {0, 0, 0, 0};
    TypeTree* tree = nullptr;
    int matchState = -1; // -1 not compared, 0 equal to the running class, 1 different
    // Where type-checked reads found the tree's fields; made by the first.
    TypeCheckedFieldPlan* plan = nullptr;
    // A stored tree that differs from the running class's only by fields of
    // other names around the class's own: those are one run of equal
    // subtrees behind fixed-size fields, so objects of the type read as
    // binary from runOffset on. Taken only once a type-checked read of the
    // type asked for just the run's fields (a class may look for others).
    enum RunState : int8_t
    {
        kRunNotLooked = -1,
        kRunNone = 0,
        kRunToConfirm = 1,
        kRunConfirmed = 2,
    };
    RunState runState = kRunNotLooked;
    uint32_t runOffset = 0;
    uint32_t runFirst = 0; // node index of the run's first stored field
    uint32_t runCount = 0;
};

struct SerializedObjectInfo
{
    int64_t pathID;
    uint32_t byteStart; // data offset added, relative to the read offset
    uint32_t byteSize;
    int32_t typeID;
    int16_t classID;
    int16_t scriptTypeIndex; // -1 none
    uint8_t stripped;
};

struct ScriptTypeReference
{
    int32_t localFileID;
    int64_t pathID;
};

struct ExternalReference
{
    std::string pathName;
    int32_t kind = 0;
    uint32_t guid[4] = {0, 0, 0, 0};
};

class SerializedFile
{
public:
    SerializedFile();
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // 0 success, 1 version too new, -1 any other failure.
    int Open(const std::string& path, ResourceImageGroup resources, uint64_t cacheBlockSize, int cacheBlockCount,
             uint32_t options, uint32_t readOffset = 0, int64_t readEnd = -1);
    // The same over a reader the file takes ownership of.
    int OpenFromReader(CacheReaderBase* reader, ResourceImageGroup resources, uint32_t options, uint32_t readOffset,
                       int64_t readEnd);
    void Retain() { m_RefCount.fetch_add(1); }
    void Release();

    bool HasObject(int64_t pathID) const { return FindObject(pathID) != nullptr; }
    int GetClassID(int64_t pathID) const;
    // Class ID, script reference ((-1, 0) without one) and memory label.
    bool GetProduceData(int64_t pathID, int& classID, LocalObjectID& script, MemoryLabel& label) const;
    // classIDs, when given, gets the class ID of each.
    void GetProducibleObjects(std::vector<int64_t>& out, std::vector<int>* classIDs = nullptr) const;
    void AddExternalReference(const ExternalReference& reference) { m_Externals.push_back(reference); }

    // Fills object with the stored fields; false when the path ID is unknown
    // or the read failed (a short or failed block read, a size mismatch).
    // fresh: object was produced for this read, never read into or changed.
    bool ReadObject(int64_t pathID, int threaded, bool persistent, TypeTree** storedTree, bool* readWithTypeTree,
                    Object& object, bool fresh = false);
    enum ReadResult
    {
        kReadOK = 0,
        // Every byte was there but the object read more or fewer of them.
        kReadSizeMismatch = 1,
        // Bytes missing: unknown path ID, a failed or short block read, or a
        // read past the object's data.
        kReadFailed = 2,
    };
    // How the last ReadObject went.
    ReadResult GetLastReadResult() const { return m_LastReadResult; }

    const std::vector<SerializedObjectInfo>& GetObjects() const { return m_Objects; }
    const std::map<int, SerializedType>& GetTypes() const { return m_Types; }
    const std::vector<ExternalReference>& GetExternals() const { return m_Externals; }
    const std::vector<ScriptTypeReference>& GetScriptTypes() const { return m_ScriptTypes; }
    // The script reference stored in the object table for pathID; false when none.
    bool GetStoredScript(int64_t pathID, ScriptTypeReference& out) const;
    bool HasTypeTrees() const { return m_HasTypeTrees; }
    bool IsSwapped() const { return m_Endianess != 0; }
    uint32_t GetOptions() const { return m_Options; }
    uint32_t GetVersion() const { return m_Version; }
    void SetExternalStream(bool external) { m_IsExternalStream = external; }
    bool IsExternalStream() const { return m_IsExternalStream; }
    const std::string& GetPath() const { return m_Path; }
    CacheReaderBase* GetReader() const { return m_Reader; }

private:
    ~SerializedFile();
    const SerializedObjectInfo* FindObject(int64_t pathID) const;
    bool ReadMetadata(const uint8_t* data, size_t size, uint32_t dataOffset, uint32_t dataLimit);
    bool DeriveScriptTypes();
    void ReplaceClassIDs();

    std::map<int, SerializedType> m_Types;
    uint32_t m_ReadOffset;
    uint64_t m_ReadEnd;
    std::vector<SerializedObjectInfo> m_Objects;
    uint8_t m_Endianess;
    bool m_IsExternalStream;
    uint32_t m_Options;
    bool m_HasTypeTrees;
    MemoryLabel m_ObjectMemLabel;
    uint32_t m_Version;
    std::vector<ScriptTypeReference> m_ScriptTypes;
    std::vector<ExternalReference> m_Externals;
    CacheReaderBase* m_Reader;
    ResourceImageGroup m_Resources;
    std::atomic<int> m_RefCount;
    std::string m_Path;
    ReadResult m_LastReadResult = kReadOK;
    // Index of the last object found; a hint only, so threads may race on it.
    mutable std::atomic<size_t> m_FindHint{0};
    // Kept from one type-checked read to the next; busy while one runs.
    TypeCheckedReadTransfer* m_TypeCheckedTransfer = nullptr;
    // The top-level field names a confirming type-checked read asked for.
    std::vector<const char*> m_AskedFields;
    bool m_TypeCheckedBusy = false;
    // The block the last object read ended in, still locked for the next.
    BlockStreamReader::HeldBlock m_HeldBlock;
};

// Builds object's current type tree into tree.
void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t flags);
void WriteObjectToBuffer(Object& object, dynamic_array<uint8_t>& buffer, uint32_t flags);
void ReadObjectFromBuffer(Object& object, const dynamic_array<uint8_t>& buffer, uint32_t flags);
// Copies source's serialized state into destination (same class).
void CopySerializedObject(Object& source, Object& destination);
void ReportSerializationSizeMismatch(Object& object, int classID, uint32_t expected, uint64_t read);
