/*
 * Maps a built-in asset's name and class to an instance ID and fetches the object through that ID.
 * InitializeResources turns the fixed rows into entries and sorts them; the lookups are binary
 * searches, so they depend on that order. Objects made in memory can be bound into the same table
 * with the public RegisterResource. One manager serves the process: it is created at start-up or
 * on first use, whichever comes first, and deleted at shutdown.
 */
#include "Runtime/player/BuiltinResourceManager.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/log/StartupShutdown.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/serialize/PersistentManager.h"
#include "Runtime/player/EngineRegistration.h"

#include <algorithm>
#include <cstring>

const char* const BuiltinResourceManager::kResourcePath = "Library/velto default resources";

namespace
{
const ClassID kShader = 48, kTexture2D = 28, kMaterial = 21, kFont = 128, kMesh = 43, kMonoBehaviour = 114,
              kMonoScript = 115;

// The rows are in local ID order, not in lookup order. A name may repeat with different classes:
// "Arial.ttf" stands for a material, a font and a texture, so a name alone does not identify an
// entry.
const BuiltinResourceRow kRows[] = {
    {17, "Internal-ErrorShader.shader", kShader},
    {62, "Camera-DepthNormalTexture.shader", kShader},
    {64, "Internal-PrePassCollectShadows.shader", kShader},
    {65, "Internal-CombineDepthNormals.shader", kShader},
    {66, "Internal-BlitCopy.shader", kShader},
    {68, "Internal-Clear.shader", kShader},
    {69, "Internal-Colored.shader", kShader},
    {70, "Internal-SplashShadowCaster.shader", kShader},
    {71, "Internal-SplashShadowBlur.shader", kShader},
    {72, "Internal-SplashShadowReceiver.shader", kShader},
    {73, "Internal-SplashShadowReceiverSimple.shader", kShader},
    {102, "Internal-Flare.shader", kShader},
    {105, "Internal-Halo.shader", kShader},
    {111, "Internal-BlitScaleCopy.shader", kShader},
    {9000, "Internal-GUITextureClip.shader", kShader},
    {9001, "Internal-GUITextureClipText.shader", kShader},
    {9002, "Internal-GUITexture.shader", kShader},
    {9003, "Internal-GUITextureBlit.shader", kShader},
    {10001, "Soft.psd", kTexture2D},
    {10100, "Arial.ttf", kMaterial},
    {10101, "Font.shader", kShader},
    {10102, "Arial.ttf", kFont},
    {10103, "Arial.ttf", kTexture2D},
    {10200, "Sphere.fbx", kMesh},
    {10202, "Cube.fbx", kMesh},
    {10203, "Cylinder.fbx", kMesh},
    {10204, "Plane.fbx", kMesh},
    {10205, "Capsule.fbx", kMesh},
    {10206, "New-Cylinder.fbx", kMesh},
    {10207, "New-Sphere.fbx", kMesh},
    {10208, "New-Capsule.fbx", kMesh},
    {10209, "New-Plane.fbx", kMesh},
    {10210, "Quad.fbx", kMesh},
    {10211, "icosphere.fbx", kMesh},
    {10212, "icosahedron.fbx", kMesh},
    {10213, "pyramid.fbx", kMesh},
    {10401, "EscToExit_back.png", kTexture2D},
    {10402, "EscToExit_text.png", kTexture2D},
    {10411, "WarningSign.psd", kTexture2D},
    {10753, "Sprites-Default.shader", kShader},
    {10754, "Sprites-Default.mat", kMaterial},
    {11000, "GameSkin/GameSkin.guiskin", kMonoBehaviour},
    {11001, "GameSkin/box.png", kTexture2D},
    {11002, "GameSkin/button active.png", kTexture2D},
    {11003, "GameSkin/button hover.png", kTexture2D},
    {11004, "GameSkin/button on hover.png", kTexture2D},
    {11005, "GameSkin/button on.png", kTexture2D},
    {11006, "GameSkin/button.png", kTexture2D},
    {11007, "GameSkin/horizontal scrollbar thumb.png", kTexture2D},
    {11008, "GameSkin/horizontal scrollbar.png", kTexture2D},
    {11009, "GameSkin/horizontalslider.png", kTexture2D},
    {11010, "GameSkin/slider thumb active.png", kTexture2D},
    {11011, "GameSkin/slider thumb.png", kTexture2D},
    {11012, "GameSkin/slidert humb hover.png", kTexture2D},
    {11013, "GameSkin/toggle active.png", kTexture2D},
    {11014, "GameSkin/toggle hover.png", kTexture2D},
    {11015, "GameSkin/toggle on hover.png", kTexture2D},
    {11016, "GameSkin/toggle on.png", kTexture2D},
    {11017, "GameSkin/toggle on active.png", kTexture2D},
    {11018, "GameSkin/toggle.png", kTexture2D},
    {11019, "GameSkin/vertical scrollbar thumb.png", kTexture2D},
    {11020, "GameSkin/vertical scrollbar.png", kTexture2D},
    {11021, "GameSkin/verticalslider.png", kTexture2D},
    {11022, "GameSkin/window on.png", kTexture2D},
    {11023, "GameSkin/window.png", kTexture2D},
    {11024, "GameSkin/textfield.png", kTexture2D},
    {11025, "GameSkin/textfield on.png", kTexture2D},
    {11026, "GameSkin/textfield hover.png", kTexture2D},
    {11998, "DeveloperConsole", kMonoScript},
    {11999, "UserAuthorizationDialog", kMonoScript},
    {12001, "GUISkin", kMonoScript},
};

// Requests for these are answered before the table is filled.
const char* const kEarlyNames[] = {"Internal-Halo.shader", "Internal-GUITexture.shader", "Soft.psd",
                                   "UI/UI-Default.shader", "UI/UI-DefaultFont.shader", "Normal-Diffuse.shader"};

// Orders by the bytes of the name, then by class ID. The three "Arial.ttf" entries therefore sort
// as 21, 28, 128, and "Sphere.fbx" comes before "icosphere.fbx" because capitals have smaller byte
// values. Sorting, inserting and searching must all use this one order.
bool EntryLess(const BuiltinResourceEntry& a, const char* name, ClassID classID)
{
    const int c = std::strcmp(a.name, name);
    return c < 0 || (c == 0 && a.classID < classID);
}

BuiltinResourceManager* gManager = nullptr;

void CreateBuiltinResourceManager(void*)
{
    // The test lets both the start-up entry and GetBuiltinResourceManager call this without
    // replacing a live table.
    if (gManager == nullptr)
        gManager = new BuiltinResourceManager();
}

void DestroyBuiltinResourceManager(void*)
{
    delete gManager;
    // Cleared so that a later create builds a new manager instead of handing out the deleted one.
    gManager = nullptr;
}
} // namespace

void AddBuiltinResourceStartupEntry()
{
    AddStartupShutdownEntry(&CreateBuiltinResourceManager, &DestroyBuiltinResourceManager, 0, nullptr);
}

const BuiltinResourceRow* GetBuiltinResourceRows(size_t& count)
{
    count = sizeof(kRows) / sizeof(kRows[0]);
    return kRows;
}

void BuiltinResourceManager::InitializeResources()
{
    // The path must be set before the loop, because RegisterResource asks the persistent manager
    // for IDs within this file.
    m_Path = kResourcePath;
    m_AllResourcesAccessible = true;
    for (const BuiltinResourceRow& row : kRows)
        RegisterResource(row.localID, row.name, row.classID);
    // The rows were appended unsorted, and a binary search over them would miss entries until this
    // runs.
    Sort();
}

// Appends without searching or sorting, so the caller must call Sort before the next lookup. Only
// an ID is obtained here; the object itself is fetched in GetResource.
void BuiltinResourceManager::RegisterResource(int64_t localID, const char* name, ClassID classID)
{
    // Without a persistent manager nothing can load; the entry answers 0.
    PersistentManager* persistent = GetPersistentManagerPtr();
    const InstanceID id = persistent ? persistent->GetInstanceIDForPath(std::string(m_Path), localID) : 0;
    m_Resources.push_back({name, classID, localID, id});
}

// Finds the place by binary search and inserts there, so the table stays sorted and no Sort is
// needed afterwards. A new entry gets local ID 0, as it has no row in the resources file.
void BuiltinResourceManager::RegisterResource(ClassID classID, const char* name, InstanceID id)
{
    auto it = std::lower_bound(m_Resources.begin(), m_Resources.end(), name,
                               [classID](const BuiltinResourceEntry& e, const char* n) { return EntryLess(e, n, classID); });
    if (it != m_Resources.end() && it->classID == classID && std::strcmp(it->name, name) == 0)
        it->instanceID = id;
    else
        m_Resources.insert(it, {name, classID, 0, id});
}

void BuiltinResourceManager::Sort()
{
    // Stability matters when a key was bound before the rows were added: the earlier entry stays
    // in front, and lower_bound finds that one first.
    std::stable_sort(m_Resources.begin(), m_Resources.end(),
                     [](const BuiltinResourceEntry& a, const BuiltinResourceEntry& b)
                     { return EntryLess(a, b.name, b.classID); });
}

InstanceID BuiltinResourceManager::GetResourceInstanceID(ClassID classID, const std::string& name) const
{
    auto it = std::lower_bound(m_Resources.begin(), m_Resources.end(), name.c_str(),
                               [classID](const BuiltinResourceEntry& e, const char* n) { return EntryLess(e, n, classID); });
    // lower_bound gives the first entry not less than the key, which may be a different one or the
    // end, so class and name are both compared again. A miss answers 0.
    if (it != m_Resources.end() && it->classID == classID && name == it->name)
        return it->instanceID;
    return 0;
}

Object* BuiltinResourceManager::GetResource(ClassID classID, const std::string& name)
{
    // Until the table is filled, names outside the early list give null silently. Early names go
    // on to the lookup, which can succeed if an object was already bound under that name;
    // otherwise they end in the error below.
    if (!m_AllResourcesAccessible &&
        std::find(std::begin(kEarlyNames), std::end(kEarlyNames), name) == std::end(kEarlyNames))
        return nullptr;
    const InstanceID id = GetResourceInstanceID(classID, name);
    Object* object = id != 0 ? InstanceIDToObject(id) : nullptr;
    // The table key needs the exact class, but the object found may also be of a class derived
    // from it.
    VELTO_FAIL_IF_V(object == nullptr || !IsDerivedFrom(object->GetClassID(), classID),
                    "The resource " + name + " could not be loaded from the resource file!", nullptr);
    return object;
}

void BuiltinResourceManager::DestroyAllResources()
{
    for (const BuiltinResourceEntry& entry : m_Resources)
    {
        // Entries with no object behind their ID are skipped; there is nothing to delete for them.
        if (Object* object = Object::IDToPointer(entry.instanceID))
            DeleteObject(object);
    }
    m_Resources.clear();
}

BuiltinResourceManager& GetBuiltinResourceManager()
{
    CreateBuiltinResourceManager(nullptr);
    return *gManager;
}
