#pragma once
// The native side of game-object creation and lookup used by the managed API,
// and small services around game objects: primitives, broadcasting a message
// to every active game object, tag and main-camera lookups, ToString texts,
// scene hierarchy paths and component searches up and down the hierarchy.
#include "core/base/Service.h"
#include "core/memory/EngineString.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/ScriptingTypes.h"

#include <string>
#include <vector>

class Behaviour;
struct CollisionRecord;

enum PrimitiveType : int
{
    kPrimitiveSphere = 0,
    kPrimitiveCapsule = 1,
    kPrimitiveCylinder = 2,
    kPrimitiveCube = 3,
    kPrimitivePlane = 4,
    kPrimitiveQuad = 5,
};

// Null for a type outside 0 to 5.
Velto::GameObject* CreatePrimitive(int type);
Velto::GameObject* CreatePrimitiveNamed(const char* name, int type);
// "New Game Object" for a null name; the only component is a Transform.
Velto::GameObject& CreateGameObjectFromScript(const char* name);
// The helpers that work on managed types (AddComponentWithType,
// TagFromManagedString, FindComponentOfClassOrScript) are the scripting
// bridge's: Runtime/Mono/ScriptComponents.h.

void SendMessageToAllActiveGameObjects(const EngineMessage& message, MessageData& data);
Velto::GameObject* FindFirstGameObjectWithTag(int tag);
// The first enabled camera of an active "MainCamera" game object.
Behaviour* FindMainCamera();
EngineString ObjectToString(Object* obj);
EngineString GetSceneHierarchyPath(Object* obj);
EngineString FormatSceneHierarchyPath(Object* obj);

Velto::Component* FindComponentInParents(Velto::GameObject& go, ClassID classID);
void CollectComponentsInChildren(Velto::GameObject& go, bool includeInactive, ClassID classID,
                                 std::vector<Velto::Component*>& out);
// Reset, ContextReset, then PostLoad with mode 0.
void InitializeNewObject(Object& obj);

// The managed "Collision" a script's collision message receives, seen from the
// side the record's swapped flag names; null for a null record or when the
// managed classes are missing. The 3D physics module converts it when it is
// registered; else the converter that the 2D module fills; null without either.
ScriptingObjectPtr ConvertCollisionToManaged(const CollisionRecord* record);
// Provided as Service<const CollisionConverter>.
struct CollisionConverter
{
    ScriptingObjectPtr (*convert)(const CollisionRecord* record);
};

// -1 for a null string; else the interned shader property index.
int PropertyNameToID(ICallString name);
// The pause flag handed to the audio module: "pause state is not 0".
void SetAudioPausedForPlayerPause(int pauseState, int value);

// The player loop unit's start-up and shut-down callbacks, and the empty
// start-up step of engine initialization.
void PlayerLoopUnitStartup();
void PlayerLoopUnitShutdown();
void EmptyStartupStep();
EngineString*& PlayerLoopUnitString();

// Dereferences used by the managed API.
Velto::GameObject* InstanceIDToGameObject(InstanceID id);
Object* InstanceIDToAnyObject(InstanceID id);
