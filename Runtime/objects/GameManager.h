/*
 * Declares the manager base classes and the functions that work on one shared ManagerContext,
 * indexed by ManagerSlot. The base class decides the treatment: the file loaders accept objects
 * derived from GlobalGameManager, while CollectLevelGameManagers and DestroyLevelGameManagers pick
 * those derived from LevelGameManager. The loading and validating functions return an empty string
 * on success and an error text otherwise.
 */
#pragma once
// Manager objects and the 25 fixed manager slots through which the engine
// reaches them: global managers loaded from "mainData", per-scene managers
// refilled on every scene load.
#include "core/memory/EngineString.h"
#include "Runtime/objects/BaseObject.h"

#include <string>
#include <vector>

class AwakeFromLoadQueue;

class GameManager : public Object
{
    VELTO_OBJECT_CLASS(GameManager, Object, kClassGameManager, "GameManager", true)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    GameManager(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    ~GameManager() override;

    // Empties every slot that points to this manager.
    void OnBeforeDestroy() override;

    // Read by CollectLevelGameManagers when its filter is on. A level manager that returns false
    // is left out then, but DestroyLevelGameManagers runs without the filter and still destroys
    // it.
    virtual bool IsDestroyedWithScene() const { return true; }
    virtual void NetworkShutdown() {}
    virtual void NetworkUpdate() {}

    template <class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
};

class GlobalGameManager : public GameManager
{
    VELTO_OBJECT_CLASS(GlobalGameManager, GameManager, kClassGlobalGameManager, "GlobalGameManager", true)
public:
    GlobalGameManager(MemoryLabel label, ObjectCreationMode mode) : GameManager(label, mode) {}
    ~GlobalGameManager() override;
    const char* GetName() const override { return GetClassName(); }
};

class LevelGameManager : public GameManager
{
    VELTO_OBJECT_CLASS(LevelGameManager, GameManager, kClassLevelGameManager, "LevelGameManager", true)
public:
    LevelGameManager(MemoryLabel label, ObjectCreationMode mode) : GameManager(label, mode) {}
    ~LevelGameManager() override;
    const char* GetName() const override { return GetClassName(); }
};

// A value is at once the index into both context arrays, the index into the class name table and
// the bit number in the load masks. Renumbering a slot therefore means moving its name as well.
enum ManagerSlot : int
{
    kPlayerSettingsSlot = 0,
    kInputManagerSlot = 1,
    kTagManagerSlot = 2,
    kAudioManagerSlot = 3,
    kScriptMapperSlot = 4,
    kMonoManagerSlot = 5,
    kGraphicsSettingsSlot = 6,
    kTimeManagerSlot = 7,
    kDelayedCallManagerSlot = 8,
    kPhysicsManagerSlot = 9,
    kBuildSettingsSlot = 10,
    kQualitySettingsSlot = 11,
    kResourceManagerSlot = 12,
    kNetworkManagerSlot = 13,
    kMasterServerInterfaceSlot = 14,
    kNavMeshAreasSlot = 15,
    kPhysics2DSettingsSlot = 16,
    kVeltoAdsSettingsSlot = 17,
    kRuntimeInitializeOnLoadManagerSlot = 18,
    kCloudWebServicesManagerSlot = 19,
    kVeltoAnalyticsManagerSlot = 20,
    kSceneSettingsSlot = 21,
    kRenderSettingsSlot = 22,
    kLightmapSettingsSlot = 23,
    kNavMeshSettingsSlot = 24,
    kManagerSlotCount = 25,
    // Has to stay one above kVeltoAnalyticsManagerSlot, the bound that the loading and validating
    // loops use for global slots.
    kFirstLevelManagerSlot = 21,
};

// The arrays run in parallel: managers[i] belongs to class managerClassIDs[i]. An ID of -1 marks a
// slot without a class, which the filling functions set to null.
struct ManagerContext
{
    Object* managers[kManagerSlotCount];
    ClassID managerClassIDs[kManagerSlotCount];
};

const char* GetManagerSlotClassName(int slot);
void InitializeManagerContext();
ManagerContext& GetManagerContext();
Object* GetGlobalManager(int slot);
Object* GetGlobalManagerPointer(int slot);
bool HasGlobalManager(int slot);
void SetManagerSlot(int slot, Object* manager);

// The player's flag; never changed.
bool IsWorldPlaying();

EngineString PreloadGlobalManagers(const std::string& path);
EngineString PlayerLoadGlobalManagers(const std::string& path, unsigned mask);
EngineString ValidateManagerSlots(unsigned mask);
void FillManagerSlotsAfterLoad(AwakeFromLoadQueue& queue);
void CollectLevelGameManagers(std::vector<InstanceID>& out, bool onlyDestroyedWithScene);
void DestroyLevelGameManagers();
