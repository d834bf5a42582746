/*
 * Collects rebuild targets in two queues and drains both in RunRebuild, which the constructor
 * hooks to the canvas event. A pass drops null and destroyed targets, sorts the layout queue by
 * hierarchy depth and runs its three stages, calls the clip pass, then runs the two render stages.
 * Two flags on the single instance tell which queue is being walked: while one is up, Unregister
 * leaves that queue alone, and the graphic queue takes no additions either. Completion notices go
 * out before a queue is cleared.
 */
#include "managed/ui/CanvasUpdateRegistry.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "core/log/Assert.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Canvas.h"

#include <string>

namespace VeltoEngine::UI
{
namespace
{
// A global, so the collector sees it.
CanvasRebuildRegistry* gInstance = nullptr;
// Null until SetClipPass is called; RunRebuild then goes straight from layout to graphics.
CanvasRebuildRegistry::ClipPass gClipPass = nullptr;

bool IsEngineObject(Object* o)
{
    return o != nullptr && ambrel::IsSubclassOf(o->klass, ManagedClassOf<EngineObject>());
}

// Not null, and an engine object only while it exists.
bool IsValid(Object* target)
{
    if (target == nullptr)
        return false;
    // IsAlive takes an engine object, so the class test must come first; any other managed object
    // is valid by being non-null.
    return !IsEngineObject(target) || ambrel::IsAlive(static_cast<EngineObject*>(target));
}

// Reads the target's class, so the target must not be null. The object's own name is added only
// while it is alive.
String* TargetName(Object* target)
{
    const std::string type = ambrel::GetTypeFullName(&target->klass->byValue);
    if (IsEngineObject(target) && ambrel::IsAlive(static_cast<EngineObject*>(target)))
        return ambrel::Concat(type, " (", static_cast<EngineObject*>(target)->get_name(), ")");
    return ambrel::Concat(type);
}

void LogRefusedRemoval(Object* target)
{
    Debug::LogError(
        ambrel::Concat("Can't remove ", TargetName(target),
                       " from the rebuild queues while that queue is being rebuilt; it leaves with the queue."));
}

Object* At(UniqueIndexedList* queue, int32_t i)
{
    VELTO_ASSERT(queue != nullptr);
    return queue->get_Item(i);
}

// Negative when a has fewer ancestors, so parents sort ahead of children: a root (0) against its
// grandchild (2) gives -2.
int32_t CompareDepth(Object* a, Object* b)
{
    return CanvasRebuildRegistry::ParentDepth(ICanvasRebuildTarget::GetTransform::Call(a)) -
           CanvasRebuildRegistry::ParentDepth(ICanvasRebuildTarget::GetTransform::Call(b));
}

// Rebuilds every valid target of the queue for one stage; targets added
// meanwhile are reached since the count is read again each step.
void RunStage(UniqueIndexedList* queue, CanvasRebuildStage stage)
{
    VELTO_ASSERT(queue != nullptr);
    for (int32_t j = 0; j < queue->get_Count(); ++j)
    {
        Object* target = At(queue, j);
        // Tested anew for each stage, because an earlier rebuild in the same pass can destroy a
        // target further on.
        if (!IsValid(target))
            continue;
        // A managed exception is logged and the loop goes on, so one failing target does not cost
        // the others their rebuild.
        try
        {
            ICanvasRebuildTarget::Rebuild::Call(target, stage);
        }
        catch (const ambrel::ManagedException& e)
        {
            Transform* context = nullptr;
            // This calls into the target that has just failed and can throw again; the context
            // then stays null and the first exception is still logged.
            try
            {
                context = ICanvasRebuildTarget::GetTransform::Call(target);
            }
            catch (const ambrel::ManagedException&)
            {
            }
            Debug::LogException(static_cast<ambrel::Exception*>(e.GetObject()), context);
        }
    }
}
} // namespace

// ---- the registry ---------------------------------------------------------------------------------------
void CanvasRebuildRegistry::Ctor()
{
    ambrel::Class* element = ManagedClassOf<ICanvasRebuildTarget>();
    m_LayoutQueue = UniqueIndexedList::New(element);
    m_GraphicQueue = UniqueIndexedList::New(element);
    // Looked up by name and parameter count, so both must match the class table below. The
    // delegate has no target object because RunRebuild is static.
    static const ambrel::Method* const pass = DeclaredMethod(ManagedClassOf<CanvasRebuildRegistry>(), "RunRebuild", 0);
    Canvas::add_willRenderCanvases(static_cast<WillRenderCanvasesHandler*>(
        ambrel::NewDelegate(ManagedClassOf<WillRenderCanvasesHandler>(), nullptr, pass)));
}

CanvasRebuildRegistry* CanvasRebuildRegistry::get_instance()
{
    if (gInstance == nullptr)
        gInstance = New<CanvasRebuildRegistry>();
    return gInstance;
}

// True only when the target was newly queued. Additions are accepted even while the layout stages
// run: a target queued during Layout still gets Layout and AfterLayout, but it has missed
// BeforeLayout and the depth sort.
bool CanvasRebuildRegistry::TryRegisterForLayout(Object* target)
{
    CanvasRebuildRegistry* self = get_instance();
    if (self->m_LayoutQueue->Contains(target))
        return false;
    self->m_LayoutQueue->Add(target);
    return true;
}

bool CanvasRebuildRegistry::TryRegisterForGraphic(Object* target)
{
    CanvasRebuildRegistry* self = get_instance();
    // Tested before the duplicate check, so a target that is already queued is logged and refused
    // too.
    if (self->m_GraphicRebuilding)
    {
        Debug::LogError(ambrel::Concat("Can't queue ", target ? TargetName(target) : ambrel::NewString("null"),
                                       " for a graphic rebuild while the graphic rebuild is running."));
        return false;
    }
    if (self->m_GraphicQueue->Contains(target))
        return false;
    self->m_GraphicQueue->Add(target);
    return true;
}

// The two queues are judged separately: during the layout stages the target stays in the layout
// queue but still leaves the graphic one. The notices do not depend on the target having been
// queued. The target must not be null, since the notices are dispatched on its class.
void CanvasRebuildRegistry::Unregister(Object* target)
{
    CanvasRebuildRegistry* self = get_instance();
    if (self->m_LayoutRebuilding)
        LogRefusedRemoval(target);
    else
    {
        // The notice comes before the removal, so a target that queues itself again from inside it
        // still ends up outside the queue.
        ICanvasRebuildTarget::OnLayoutRebuilt::Call(target);
        self->m_LayoutQueue->Remove(target);
    }
    if (self->m_GraphicRebuilding)
        LogRefusedRemoval(target);
    else
    {
        ICanvasRebuildTarget::OnGraphicRebuilt::Call(target);
        self->m_GraphicQueue->Remove(target);
    }
}

// True from just before the depth sort until the layout queue has been cleared; false during the
// clip pass.
bool CanvasRebuildRegistry::IsLayoutRebuilding()
{
    return get_instance()->m_LayoutRebuilding;
}

bool CanvasRebuildRegistry::IsGraphicRebuilding()
{
    return get_instance()->m_GraphicRebuilding;
}

// Walks up to the root: for canvas, panel, label the results are 0, 1 and 2. A destroyed transform
// also gives 0 and sorts with the roots.
int32_t CanvasRebuildRegistry::ParentDepth(Transform* transform)
{
    if (!ambrel::IsAlive(transform))
        return 0;
    int32_t depth = 0;
    for (Transform* t = transform->get_parent(); t != nullptr; t = t->get_parent())
        ++depth;
    return depth;
}

void CanvasRebuildRegistry::SetClipPass(ClipPass pass)
{
    gClipPass = pass;
}

void CanvasRebuildRegistry::DropInvalid()
{
    // Going down from the last index, a removal cannot disturb the entries still to be visited.
    for (UniqueIndexedList* queue : {m_LayoutQueue, m_GraphicQueue})
        for (int32_t i = queue->get_Count() - 1; i >= 0; --i)
        {
            Object* target = At(queue, i);
            // Null is handled apart because IsDestroyed is dispatched on the target's class.
            if (target == nullptr)
                queue->RemoveAt(i);
            else if (ICanvasRebuildTarget::IsDestroyed::Call(target))
            {
                queue->RemoveAt(i);
                if (queue == m_LayoutQueue)
                    ICanvasRebuildTarget::OnLayoutRebuilt::Call(target);
                else
                    ICanvasRebuildTarget::OnGraphicRebuilt::Call(target);
            }
        }
}

void CanvasRebuildRegistry::RunRebuild()
{
    CanvasRebuildRegistry* self = get_instance();
    // Must come before the sort, since CompareDepth cannot dispatch on a null entry. Both flags
    // are still down, so code run by the notices may register and unregister.
    self->DropInvalid();

    // Raised before the sort because the comparison calls into the targets, and a removal from
    // there would change the queue under it.
    self->m_LayoutRebuilding = true;
    self->m_LayoutQueue->Sort(&CompareDepth);
    // The whole queue is walked for one stage before the next begins, so no target reaches Layout
    // until BeforeLayout has been offered to the last one.
    for (CanvasRebuildStage stage :
         {CanvasRebuildStage::BeforeLayout, CanvasRebuildStage::Layout, CanvasRebuildStage::AfterLayout})
        RunStage(self->m_LayoutQueue, stage);
    for (int32_t i = 0; i < self->m_LayoutQueue->get_Count(); ++i)
        ICanvasRebuildTarget::OnLayoutRebuilt::Call(At(self->m_LayoutQueue, i));
    self->m_LayoutQueue->Clear();
    self->m_LayoutRebuilding = false;

    // The layout stages are done, so clip rectangles can use the new sizes, and the graphic flag
    // is still down, so clipping code can queue graphics for the stages below.
    if (gClipPass != nullptr)
        gClipPass();

    // From here a graphic request is refused, while a layout request is accepted and waits for the
    // next pass. This queue is walked unsorted.
    self->m_GraphicRebuilding = true;
    for (CanvasRebuildStage stage : {CanvasRebuildStage::BeforeRender, CanvasRebuildStage::LateBeforeRender})
        RunStage(self->m_GraphicQueue, stage);
    for (int32_t i = 0; i < self->m_GraphicQueue->get_Count(); ++i)
        ICanvasRebuildTarget::OnGraphicRebuilt::Call(At(self->m_GraphicQueue, i));
    self->m_GraphicQueue->Clear();
    self->m_GraphicRebuilding = false;
}
} // namespace VeltoEngine::UI

// Registers the types under their managed names. The constructor finds RunRebuild through this
// table, so renaming it here without changing the lookup breaks the subscription.
AMBREL_CLASSES(VeltoUICanvasUpdateRegistry)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    const char* ns = kUINamespace;
    DefineEnum<int32_t>(kUIAssembly, ns, "CanvasRebuildStage");
    DefineInterface(kUIAssembly, ns, "ICanvasRebuildTarget")
        .Abstract<ICanvasRebuildTarget::Rebuild>()
        .Abstract<ICanvasRebuildTarget::GetTransform>()
        .Abstract<ICanvasRebuildTarget::OnLayoutRebuilt>()
        .Abstract<ICanvasRebuildTarget::OnGraphicRebuilt>()
        .Abstract<ICanvasRebuildTarget::IsDestroyed>();
    DefineClass<CanvasRebuildRegistry>(kUIAssembly, ns, "CanvasRebuildRegistry")
        .Flags(kTypePublic | kTypeSealed)
        .Field("m_LayoutRebuilding", &CanvasRebuildRegistry::m_LayoutRebuilding, kFieldPrivate)
        .Field("m_GraphicRebuilding", &CanvasRebuildRegistry::m_GraphicRebuilding, kFieldPrivate)
        .Field("m_LayoutQueue", &CanvasRebuildRegistry::m_LayoutQueue, kFieldPrivate)
        .Field("m_GraphicQueue", &CanvasRebuildRegistry::m_GraphicQueue, kFieldPrivate)
        .Method<&CanvasRebuildRegistry::Ctor>(".ctor", kMethodPrivate)
        .Method<&CanvasRebuildRegistry::get_instance>("get_instance")
        .Method<&CanvasRebuildRegistry::RegisterForLayout>("RegisterForLayout")
        .Method<&CanvasRebuildRegistry::TryRegisterForLayout>("TryRegisterForLayout")
        .Method<&CanvasRebuildRegistry::RegisterForGraphic>("RegisterForGraphic")
        .Method<&CanvasRebuildRegistry::TryRegisterForGraphic>("TryRegisterForGraphic")
        .Method<&CanvasRebuildRegistry::Unregister>("Unregister")
        .Method<&CanvasRebuildRegistry::IsLayoutRebuilding>("IsLayoutRebuilding")
        .Method<&CanvasRebuildRegistry::IsGraphicRebuilding>("IsGraphicRebuilding")
        .Method<&CanvasRebuildRegistry::RunRebuild>("RunRebuild", kMethodPrivate | kMethodStatic)
        .Method<&CanvasRebuildRegistry::ParentDepth>("ParentDepth", kMethodPrivate | kMethodStatic);
}
