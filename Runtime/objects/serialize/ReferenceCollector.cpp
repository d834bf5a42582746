// The objects kept across level loads are everything their roots reference
// strongly, found by the reference visit of every class's field routine.
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/objects/ObjectModelRegistration.h"
#include "Runtime/objects/serialize/PPtrVisitTransfer.h"

namespace
{
void CollectStrongReferences(Object& root, std::set<Object*>& objects)
{
    std::set<InstanceID> ids;
    CollectReferencedInstanceIDs(root, ids);
    for (InstanceID id : ids)
        if (Object* object = Object::IDToPointer(id))
            objects.insert(object);
}
} // namespace

const ReferencedObjectCollector kStrongReferenceCollector{&CollectStrongReferences};
