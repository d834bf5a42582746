#pragma once
// What the object model asks of the persistent manager (the file side of
// instance IDs). The persistent manager installs itself here at start-up;
// without one, no object is persistent, nothing loads and no file is known.
#include "core/base/Service.h"
#include "Runtime/objects/ClassID.h"
#include "Runtime/objects/ObjectDefines.h"

#include <cstdint>
#include <string>
#include <vector>

class Object;

// A reference as files store it: (local file ID, path ID).
struct LocalObjectID
{
    int32_t fileID;
    int64_t pathID;
};

struct SerializedObjectEntry
{
    ClassID classID;
    InstanceID instanceID;
};

class PersistentObjectProvider
{
public:
    virtual ~PersistentObjectProvider() = default;

    // Forgets the ID and clears the object's persistent bit; destroying says
    // the object is on its way out.
    virtual void MakeObjectUnpersistent(InstanceID id, bool destroying) = 0;
    // Integrates or reads the object of a file ID; null when none.
    virtual Object* LoadObject(InstanceID id) = 0;
    // Loading thread: the object, produced without reading its data.
    virtual Object* GetOrProduceObject(InstanceID id) = 0;
    // The object of a completed threaded load, else null.
    virtual Object* FindCompletedThreadedObject(InstanceID id) = 0;
    // The class stored for id when a loaded file holds it; false otherwise.
    virtual bool GetStoredClassID(InstanceID id, ClassID& classID) = 0;
    virtual LocalObjectID InstanceIDToFileAndPathID(InstanceID id) = 0;
    virtual InstanceID FileAndPathIDToInstanceID(const LocalObjectID& id) = 0;
    virtual bool IsExternalStream(const std::string& path) = 0;
    // Raises the highest persistent ID to 10000 and reserves the run-time range.
    virtual void SetupInstanceIDRanges() = 0;
    // The (class ID, instance ID) of every object a file stores; false when the
    // file cannot be opened. Takes its own lock.
    virtual bool ListObjectsInFile(const std::string& path, std::vector<SerializedObjectEntry>& out) = 0;
};

// Service<PersistentObjectProvider> holds the running persistent manager;
// null when none runs.

LocalObjectID InstanceIDToFileAndPathID(InstanceID id);
InstanceID FileAndPathIDToInstanceID(const LocalObjectID& id);
