/*
 * Implements the script components that the UI tests attach to game objects and registers them as
 * managed classes of the test assembly. Handlers, the raycaster and the input module report to one
 * shared journal, so a test can read back which calls arrived and in what order. What they do and
 * answer depends on fields the test sets, such as throws, toAppend and wants. The registration
 * block at the end gives the managed classes their parents, interfaces, fields and virtual
 * methods.
 */
#include "tests/managed/ui/UITestClasses.h"

#include "Platform/ambrel/ClassLibrary.h"

namespace uitest
{
// One pointer for the whole process, empty by default. A test that sets it must set it back to
// null, or handlers in later tests would run its code.
void (*gInsideHandler)(Handler* handler, const char* operation) = nullptr;

// Notes first, then runs the callback, then raises, so an operation that throws still leaves its
// entry. A null record on an object A gives "A:down (no record)".
void Handler::Note(const char* operation, UIEventData* record)
{
    Journal().push_back(NameOf(get_gameObject()) + ":" + operation + (record == nullptr ? " (no record)" : ""));
    if (gInsideHandler != nullptr)
        gInsideHandler(this, operation);
    // throws is read after the callback, which can therefore switch the exception on or off for
    // the operation in progress.
    if (throws)
        ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "InvalidOperationException",
                                           (std::string("thrown in ") + operation).c_str()));
}

void GameKindHandler::OnGameKind(UIEventData* record)
{
    Journal().push_back(NameOf(get_gameObject()) + ":game" + (record == nullptr ? " (no record)" : ""));
}

void AddHit(ambrel::List* hits, VE::GameObject* go, RaycasterBase* raycaster)
{
    RaycastHitInfo info{};
    info.m_HitObject = go;
    info.m_Raycaster = raycaster;
    HitList::Add(hits, info);
}

void FakeRaycaster::CastPointer(PointerEventRecord*, ambrel::List* hits)
{
    Journal().push_back(NameOf(get_gameObject()) + ":cast");
    if (toAppend == nullptr)
        return;
    // Copies in list order and leaves toAppend as it was. toAppend must be a different list from
    // hits: appending a list to itself would raise its size on each pass and the loop would not
    // end.
    for (int32_t i = 0; i < toAppend->size; ++i)
        HitList::Add(hits, HitList::At(toAppend, i));
}

void FakeModule::Note(const char* what)
{
    Journal().push_back("module" + std::to_string(id) + ":" + what);
}
} // namespace uitest

AMBREL_REGISTER(UITestClasses)
{
    using namespace ambrel;
    using namespace uitest;
    const char* dll = kTestAssembly;
    const char* ui = "VeltoEngine.UI";
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    DefineClass<Handler>(dll, "Tests", "Handler")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Implements(ui, "IPointerDownTarget")
        .Implements(ui, "IPointerClickTarget")
        .Implements(ui, "ISubmitTarget")
        .Implements(ui, "ISelectTarget")
        .Implements(ui, "IDeselectTarget")
        .Implements(ui, "IMoveTarget")
        .Field("throws", &Handler::throws)
        .Method<&Handler::HandlePointerDown>("HandlePointerDown", kVirtual)
        .Method<&Handler::HandlePointerClick>("HandlePointerClick", kVirtual)
        .Method<&Handler::HandleSubmit>("HandleSubmit", kVirtual)
        .Method<&Handler::HandleSelect>("HandleSelect", kVirtual)
        .Method<&Handler::HandleDeselect>("HandleDeselect", kVirtual)
        .Method<&Handler::HandleMove>("HandleMove", kVirtual);
    DefineInterface(dll, "Tests", "IGameKind")
        .Implements(ui, "IEventTarget")
        .AbstractMethod("OnGameKind", TypeRefOf<void>(), {TypeRefOf<VeltoEngine::UI::UIEventData*>()});
    DefineClass<GameKindHandler>(dll, "Tests", "GameKindHandler")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Implements("Tests", "IGameKind")
        .Method<&GameKindHandler::OnGameKind>("OnGameKind", kVirtual);
    // toAppend is a plain ambrel::List* in C++ and does not tell its element type, so the generic
    // type is spelled out along with the member's offset.
    DefineClass<FakeRaycaster>(dll, "Tests", "FakeRaycaster")
        .Parent(ui, "RaycasterBase")
        .Field("camera", &FakeRaycaster::camera)
        .Field("sortOrder", &FakeRaycaster::sortOrder)
        .Field("renderOrder", &FakeRaycaster::renderOrder)
        .FieldOfGenericType("toAppend", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{ui, "RaycastHitInfo"}}, detail::MemberOffset(&FakeRaycaster::toAppend))
        .Method<&FakeRaycaster::CastPointer>("CastPointer", kVirtual)
        .Method<&FakeRaycaster::get_raycastCamera>("get_raycastCamera", kVirtual)
        .Method<&FakeRaycaster::get_sortOrderPriority>("get_sortOrderPriority", kVirtual)
        .Method<&FakeRaycaster::get_renderOrderPriority>("get_renderOrderPriority", kVirtual);
    // unsupported is the negated form, so a module whose flag is left false counts as supported.
    DefineClass<FakeModule>(dll, "Tests", "FakeModule")
        .Parent(ui, "InputModuleBase")
        .Field("id", &FakeModule::id)
        .Field("wants", &FakeModule::wants)
        .Field("unsupported", &FakeModule::unsupported)
        .Method<&FakeModule::ProcessFrame>("ProcessFrame", kVirtual)
        .Method<&FakeModule::WantsActivation>("WantsActivation", kVirtual)
        .Method<&FakeModule::IsSupportedOnDevice>("IsSupportedOnDevice", kVirtual)
        .Method<&FakeModule::OnModuleActivated>("OnModuleActivated", kVirtual)
        .Method<&FakeModule::OnModuleDeactivated>("OnModuleDeactivated", kVirtual)
        .Method<&FakeModule::TickModule>("TickModule", kVirtual);
}
