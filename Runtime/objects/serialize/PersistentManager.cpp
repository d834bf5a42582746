#include "Runtime/objects/serialize/PersistentManager.h"

// Interface first; the bodies follow.
bool InstanceIDRemapper::InstanceIDToGlobal(InstanceID, GlobalObjectID& out) const { out = GlobalObjectID(); return false; }
InstanceID InstanceIDRemapper::GlobalToInstanceID(const GlobalObjectID&) { return 0; }
void InstanceIDRemapper::Remove(InstanceID) {}
bool InstanceIDRemapper::PreallocateIDs(const int64_t*, size_t, int32_t) { return false; }
void InstanceIDRemapper::ClearPreallocatedIDs() {}
void LoadProgress::Step() {}
void LoadProgress::Invoke(Object*) const {}
struct PersistentManager::ThreadedTable {};
static PersistentManager* gManager = nullptr;
PersistentManager::PersistentManager(int cacheCount) : m_Remapper(new InstanceIDRemapper), m_CacheCount(cacheCount), m_ActiveFileIndex(-1), m_WriteFileIndex(-1), m_Threaded(nullptr) { gManager = this; }
PersistentManager::~PersistentManager() { delete m_Remapper; gManager = nullptr; }
int PersistentManager::InsertExternalReference(const ExternalReference& r, bool create) { return InsertPathName(r.pathName, create); }
void PersistentManager::Lock() { m_Mutex.Lock(); }
void PersistentManager::Unlock() { m_Mutex.Unlock(); }
void PersistentManager::SetPathRemap(const std::string&, const std::string&) {}
std::string PersistentManager::RemapPath(const std::string& p) { return p; }
bool PersistentManager::LoadExternalStream(const std::string&, const std::string&, uint32_t, uint32_t, int64_t) { return false; }
void PersistentManager::UnloadStream(const std::string&, bool) {}
void PersistentManager::UnloadUnusedStreams() {}
bool PersistentManager::IsStreamLoaded(const std::string&) { return false; }
bool PersistentManager::IsExternalStream(const std::string&) { return false; }
std::string PersistentManager::GetLoadErrorMessage(const std::string&) { return std::string(); }
void PersistentManager::GetLoadablePathIDs(const std::string&, std::vector<int64_t>&) {}
void PersistentManager::GetLoadableObjects(const std::string&, std::vector<int64_t>&, std::vector<int>&) {}
int PersistentManager::GetStreamCount() { return 0; }
int PersistentManager::GetLoadedStreamCount() { return 0; }
InstanceID PersistentManager::GetInstanceIDForPath(const std::string&, int64_t) { return 0; }
bool PersistentManager::InstanceIDToGlobalObjectID(InstanceID, GlobalObjectID&) { return false; }
int PersistentManager::GetSerializedClassID(InstanceID) { return -1; }
bool PersistentManager::IsObjectAvailableOnDisk(InstanceID) { return false; }
InstanceID PersistentManager::LocalObjectIDToInstanceID(const LocalObjectID&) { return 0; }
LocalObjectID PersistentManager::InstanceIDToLocalObjectID(InstanceID) { return LocalObjectID{0, 0}; }
void PersistentManager::MakeObjectUnpersistent(InstanceID, UnpersistMode) {}
void PersistentManager::SetupInstanceIDRanges() {}
Object* PersistentManager::LoadObject(InstanceID) { return nullptr; }
Object* PersistentManager::LoadObjectThreaded(InstanceID) { return nullptr; }
Object* PersistentManager::GetOrProduceObject(InstanceID) { return nullptr; }
void PersistentManager::LoadObjectsThreaded(const InstanceID*, int, LoadProgress&) {}
bool PersistentManager::LoadFileCompletelyThreaded(const std::string&, const int64_t*, InstanceID*, int, bool, LoadProgress&) { return true; }
bool PersistentManager::ReloadFromDisk(Object*) { return false; }
Object* PersistentManager::FindCompletedThreadedObject(InstanceID) { return nullptr; }
Object* PersistentManager::FindThreadedObject(InstanceID) { return nullptr; }
Object* PersistentManager::IntegrateThreadedObject(InstanceID) { return nullptr; }
Object* PersistentManager::IntegrateThreadedObjectLocked(InstanceID) { return nullptr; }
void PersistentManager::IntegrateAllThreadedObjects() {}
void PersistentManager::MoveThreadedObjectsToQueue(const InstanceID*, int, AwakeFromLoadQueue&) {}
void PersistentManager::CopyThreadedIDsToIntegrationQueue(ThreadedIDQueue&) {}
bool PersistentManager::TryLockThreadedTable() { return m_ThreadedMutex.TryLock(); }
void PersistentManager::LockThreadedTable() { m_ThreadedMutex.Lock(); }
void PersistentManager::UnlockThreadedTable() { m_ThreadedMutex.Unlock(); }
size_t PersistentManager::GetThreadedObjectCount() { return 0; }
void PersistentManager::MakeObjectUnpersistent(InstanceID id, bool d) { MakeObjectUnpersistent(id, d ? kDestroyFromFile : kDontDestroyFromFile); }
bool PersistentManager::GetStoredClassID(InstanceID, ClassID&) { return false; }
LocalObjectID PersistentManager::InstanceIDToFileAndPathID(InstanceID id) { return InstanceIDToLocalObjectID(id); }
InstanceID PersistentManager::FileAndPathIDToInstanceID(const LocalObjectID& id) { return LocalObjectIDToInstanceID(id); }
bool PersistentManager::ListObjectsInFile(const std::string&, std::vector<SerializedObjectEntry>&) { return false; }
void PersistentManager::AddStreamSlot() {}
PathNamePersistentManager::PathNamePersistentManager(int c) : PersistentManager(c) {}
PathNamePersistentManager::~PathNamePersistentManager() {}
int PathNamePersistentManager::InsertPathName(const std::string&, bool) { return -1; }
std::string PathNamePersistentManager::FileIndexToPathName(int) { return std::string(); }
ExternalReference PathNamePersistentManager::FileIndexToExternalReference(int) { return ExternalReference(); }
void InitPersistentManager() { if (!gManager) new PathNamePersistentManager(PersistentManager::kCacheCount); }
void CleanupPersistentManager() { delete gManager; }
PersistentManager& GetPersistentManager() { return *gManager; }
PersistentManager* GetPersistentManagerPtr() { return gManager; }
