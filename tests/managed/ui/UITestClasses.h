#pragma once
// Script components of the UI tests ("Assembly - UITests.dll"): a handler
// of several kinds that notes "<object>:<operation>" in the journal, a
// raycaster that appends hits it is given, and an input module whose
// choices the test sets. A test may run code inside a handler through
// gInsideHandler.
#include "managed/ui/EventDispatch.h"
#include "managed/ui/InputModuleBase.h"
#include "managed/ui/Raycasters.h"
#include "tests/managed/ui/UITestSupport.h"

namespace uitest
{
using namespace VeltoEngine::UI;

struct Handler : VE::MonoBehaviour
{
    bool throws; // every operation raises after noting

    void Note(const char* operation, UIEventData* record);
    void HandlePointerDown(PointerEventRecord* r) { Note("down", r); }
    void HandlePointerClick(PointerEventRecord* r) { Note("click", r); }
    void HandleSubmit(UIEventData* r) { Note("submit", r); }
    void HandleSelect(UIEventData* r) { Note("select", r); }
    void HandleDeselect(UIEventData* r) { Note("deselect", r); }
    void HandleMove(NavigationEventData* r) { Note("move", r); }
};

// Appends a hit of go found by raycaster.
void AddHit(ambrel::List* hits, VE::GameObject* go, RaycasterBase* raycaster);

// Called by every handler operation after it noted itself.
extern void (*gInsideHandler)(Handler* handler, const char* operation);

// The game's own kind: an interface of the test assembly.
struct IGameKind : IEventTarget
{
};
struct GameKindHandler : VE::MonoBehaviour
{
    void OnGameKind(UIEventData* record);
};

struct FakeRaycaster : RaycasterBase
{
    VE::Camera* camera;
    int32_t sortOrder;
    int32_t renderOrder;
    ambrel::List* toAppend; // List`1 of RaycastHitInfo, appended by CastPointer

    void CastPointer(PointerEventRecord* record, ambrel::List* hits);
    VE::Camera* get_raycastCamera() { return camera; }
    int32_t get_sortOrderPriority() { return sortOrder; }
    int32_t get_renderOrderPriority() { return renderOrder; }
};

struct FakeModule : InputModuleBase
{
    int32_t id; // noted as "module<id>"
    bool wants;
    bool unsupported;

    void Note(const char* what);
    void ProcessFrame() { Note("process"); }
    bool WantsActivation() { return wants; }
    bool IsSupportedOnDevice() { return !unsupported; }
    void OnModuleActivated() { Note("activated"); }
    void OnModuleDeactivated() { Note("deactivated"); }
    void TickModule() { Note("tick"); }
};
} // namespace uitest

AMBREL_MANAGED_NAME(uitest::Handler, "Tests", "Handler")
AMBREL_MANAGED_NAME(uitest::IGameKind, "Tests", "IGameKind")
AMBREL_MANAGED_NAME(uitest::GameKindHandler, "Tests", "GameKindHandler")
AMBREL_MANAGED_NAME(uitest::FakeRaycaster, "Tests", "FakeRaycaster")
AMBREL_MANAGED_NAME(uitest::FakeModule, "Tests", "FakeModule")
