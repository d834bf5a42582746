#pragma once
// Writes serialized files: header, metadata (format versions 9 to 15, type
// trees in either stored form, either byte order) and the objects' data
// through the engine's own write transfer. Tools and tests make every file
// the engine reads with it.
#include "core/memory/dynamic_array.h"
#include "Runtime/objects/ObjectDefines.h"
#include "Runtime/objects/serialize/SerializedFile.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Object;

struct SerializedFileWriterOptions
{
    uint32_t version = 15;
    bool bigEndian = false;
    bool typeTrees = true;
    std::string engineVersion = kSerializedFileEngineVersion;
    int32_t targetPlatform = kSerializedFileTargetPlatform;
};

class SerializedFileWriter
{
public:
    explicit SerializedFileWriter(const SerializedFileWriterOptions& options = SerializedFileWriterOptions());

    // Objects in ascending path-ID order are not required; the table is sorted.
    void AddObject(Object* object, int64_t pathID);
    // Returns the local file ID (1 and up) of the referenced file.
    int32_t AddExternal(const std::string& pathName, int32_t kind = 0, const uint32_t* guid = nullptr);
    // A reference to an object of another file.
    void MapExternalObject(InstanceID id, int32_t localFileID, int64_t pathID);
    // A raw object entry (for files no class of this build writes).
    void AddRawObject(int64_t pathID, int32_t classID, const dynamic_array<uint8_t>& data, const TypeTree* tree);

    bool Write(dynamic_array<uint8_t>& out);
    bool WriteToFile(const std::string& path);

private:
    struct Entry
    {
        int64_t pathID;
        int32_t typeID; // key of the type table: the class ID, negative for a script's own type
        int32_t classID;
        int16_t scriptIndex;
        dynamic_array<uint8_t> data;
    };
    SerializedFileWriterOptions m_Options;
    std::vector<Object*> m_Objects;
    std::vector<int64_t> m_PathIDs;
    std::vector<ExternalReference> m_Externals;
    std::map<InstanceID, LocalObjectID> m_IDs;
    std::vector<Entry> m_RawEntries;
    std::map<int32_t, TypeTree> m_RawTrees;
};
