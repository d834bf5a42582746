/*
 * Holds the per-class component rules in one allocated record and answers lookups from it. Each
 * lookup goes through Tables, which creates the record if the start-up entry has not and fills it
 * on first use. Required and conflicting rules are copied to derived classes during the fill, so a
 * lookup is one map access with no walk up the hierarchy. Classes must therefore be registered
 * before the first lookup: one registered later inherits no rules until the tables are destroyed
 * and built again.
 */
#include "Runtime/objects/ComponentRequirements.h"

#include "core/log/StartupShutdown.h"
#include "core/memory/MemoryManager.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/ObjectModelRegistration.h"

#include <initializer_list>
#include <map>
#include <set>
#include <vector>

namespace
{
struct RequirementTables
{
    std::map<ClassID, SortedClassIDSet> required;
    std::map<ClassID, SortedClassIDSet> conflicting;
    std::set<ClassID> multipleAllowed;
    // Separate from the pointer test, since the start-up entry allocates the record without
    // filling it.
    bool built = false;
};

RequirementTables* gTables = nullptr;

// The start-up entry and Tables may both get here; whichever comes second keeps the existing
// record. The parameter is there for the callback signature.
void CreateTables(void*)
{
    if (gTables == nullptr)
        gTables = velto::NewWithLabel<RequirementTables>(kMemDefault);
}

void DestroyTables(void*)
{
    velto::DeleteWithLabel(gTables, kMemDefault);
    // Back to null, so that a later lookup allocates and fills a new record instead of using the
    // freed one.
    gTables = nullptr;
}

} // namespace

void AddComponentRequirementsStartupEntry()
{
    AddStartupShutdownEntry(&CreateTables, &DestroyTables, 0, nullptr);
}

namespace
{
// The class itself (registered or not) and every registered class derived from it.
std::vector<ClassID> SelfAndDerived(ClassID classID)
{
    std::vector<ClassID> classes;
    FindAllDerivedClasses(classID, classes, false);
    bool hasSelf = false;
    for (ClassID c : classes)
        hasSelf |= c == classID;
    // Adds the class itself only if the search did not return it, so a class number that is not
    // registered still gets its own rule.
    if (!hasSelf)
        classes.push_back(classID);
    return classes;
}

// Only classID is expanded to derived classes; required is stored as given. Rules for one class
// add up over several calls. gTables must already exist.
void AddRequiredComponentRule(ClassID classID, ClassID required)
{
    for (ClassID c : SelfAndDerived(classID))
        gTables->required[c].Insert(required);
}

// Stores one direction only: the set of classID gains conflicting, not the reverse. A pair that
// must be found from both sides needs a second call with the arguments swapped. A -1 on either
// side drops the rule.
void AddConflictingComponentRule(ClassID classID, ClassID conflicting)
{
    if (classID == -1 || conflicting == -1)
        return;
    for (ClassID c : SelfAndDerived(classID))
        gTables->conflicting[c].Insert(conflicting);
}

void BuildTables()
{
    RequirementTables& t = *gTables;
    t.required.clear();
    t.conflicting.clear();
    t.multipleAllowed.clear();

    // Required classes. Bare numbers are classes this build does not register.
    for (ClassID c : std::initializer_list<ClassID>{
             kClassRenderer, kClassMeshFilter, kClassParticleSystem, kClassParticleSystemRenderer, kClassCamera,
             kClassLight, kClassSpriteRenderer, kClassRigidbody2D, kClassCollider2D, kClassGUIElement,
             kClassAudioSource, kClassAudioListener, kClassCollider, 12, 15, 54, 76, 122, 167})
        AddRequiredComponentRule(c, kClassTransform);
    AddRequiredComponentRule(230, kClassTransform);
    AddRequiredComponentRule(230, kClassRigidbody2D);
    AddRequiredComponentRule(247, kClassRigidbody2D);
    for (ClassID c : std::initializer_list<ClassID>{164, 165, 166, 168, 169, 170})
        AddRequiredComponentRule(c, kClassAudioBehaviour);
    AddRequiredComponentRule(102, kClassTransform);
    AddRequiredComponentRule(102, kClassMeshRenderer);
    // Requirements are not followed through: this gives 57 the class 54, but not the
    // kClassTransform that 54 itself requires.
    AddRequiredComponentRule(57, 54);
    AddRequiredComponentRule(75, 54);
    AddRequiredComponentRule(kClassFlareLayer, kClassCamera);
    AddRequiredComponentRule(kClassGUILayer, kClassCamera);
    AddRequiredComponentRule(kClassCanvas, kClassRectTransform);
    AddRequiredComponentRule(183, kClassTransform);
    AddRequiredComponentRule(183, kClassSkinnedMeshRenderer);

    // Conflicting classes.
    AddConflictingComponentRule(kClassMeshFilter, 102);
    AddConflictingComponentRule(kClassMeshFilter, kClassSpriteRenderer);
    AddConflictingComponentRule(102, kClassMeshFilter);
    AddConflictingComponentRule(kClassMeshRenderer, kClassSpriteRenderer);
    AddConflictingComponentRule(kClassSpriteRenderer, kClassMeshFilter);
    AddConflictingComponentRule(kClassSpriteRenderer, kClassMeshRenderer);
    // This loop and the next mirror each other: four classes times three here, three times four
    // there, so each of the 12 pairs is stored from both sides.
    for (ClassID c : std::initializer_list<ClassID>{kClassCollider, 54, 57, 75})
    {
        AddConflictingComponentRule(c, kClassRigidbody2D);
        AddConflictingComponentRule(c, kClassCollider2D);
        AddConflictingComponentRule(c, 230);
    }
    for (ClassID c : std::initializer_list<ClassID>{kClassRigidbody2D, kClassCollider2D, 230})
    {
        AddConflictingComponentRule(c, 54);
        AddConflictingComponentRule(c, kClassCollider);
        AddConflictingComponentRule(c, 57);
        AddConflictingComponentRule(c, 75);
    }
    AddConflictingComponentRule(246, 54);
    AddConflictingComponentRule(246, kClassCollider);
    AddConflictingComponentRule(246, 57);
    AddConflictingComponentRule(kClassEffector2D, 54);
    AddConflictingComponentRule(kClassEffector2D, kClassCollider);
    // Derived classes receive the base number kClassEffector2D here, not their own.
    AddConflictingComponentRule(kClassEffector2D, kClassEffector2D);

    // Classes a game object may hold more than once.
    for (ClassID c : std::initializer_list<ClassID>{kClassAudioSource,
                                                    kClassMonoBehaviour,
                                                    kClassSphereCollider,
                                                    kClassMeshCollider,
                                                    kClassCircleCollider2D,
                                                    kClassBoxCollider2D,
                                                    kClassEdgeCollider2D,
                                                    kClassPolygonCollider2D,
                                                    45,
                                                    59,
                                                    65,
                                                    136,
                                                    138,
                                                    144,
                                                    145,
                                                    148,
                                                    153,
                                                    191,
                                                    231,
                                                    232,
                                                    233,
                                                    234,
                                                    235,
                                                    247})
        t.multipleAllowed.insert(c);
    t.built = true;
}

// The access point for the lookups: after it returns, the record exists and is filled.
RequirementTables& Tables()
{
    if (gTables == nullptr)
        CreateTables(nullptr);
    if (!gTables->built)
        BuildTables();
    return *gTables;
}
} // namespace

void InitComponentRequirements()
{
    Tables();
}

void CleanupComponentRequirements()
{
    DestroyTables(nullptr);
}

const SortedClassIDSet& GetRequiredComponentClasses(ClassID classID)
{
    // A class without rules gets an empty set added here, so the lookup itself can change the map.
    // Map nodes do not move, so the reference stays valid while other classes are added, until the
    // tables are destroyed.
    return Tables().required[classID];
}

const SortedClassIDSet& GetConflictingComponentClasses(ClassID classID)
{
    return Tables().conflicting[classID];
}

bool IsMultipleComponentAllowed(ClassID classID)
{
    // Unlike the two lookups above, count adds no entry for an unknown class.
    return Tables().multipleAllowed.count(classID) != 0;
}
