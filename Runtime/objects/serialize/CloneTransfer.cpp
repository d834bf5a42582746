// The copy step of instantiation: each cloned object's serialized fields come
// from its source through the in-memory binary transfer, and references into
// the cloned set are redirected to the clones.
#include "core/memory/dynamic_array.h"
#include "Runtime/objects/ClassID.h"
#include "Runtime/objects/ObjectCloning.h"
#include "Runtime/objects/ObjectModelRegistration.h"
#include "Runtime/objects/serialize/PPtrVisitTransfer.h"
#include "Runtime/objects/serialize/SerializedFile.h"

namespace
{
// Game objects leave out their component list, components their owner and
// transforms their father and children: the production rebuilt those.
constexpr TransferFlags kCloneWriteFlags = kPerformUnloadDependencyTracking;
constexpr TransferFlags kCloneReadFlags = kIsCloningObject | kPerformUnloadDependencyTracking;

class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    explicit RemapFunctorTempRemapTable(const TempRemapTable& table) : m_Table(table) {}
    InstanceID GenerateInstanceID(InstanceID id, TransferMetaFlags) override { return m_Table.GenerateInstanceID(id); }

private:
    const TempRemapTable& m_Table;
};

void CopyClonedData(const TempRemapTable& table)
{
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    RemapFunctorTempRemapTable remap(table);
    for (size_t i = 0; i < table.size(); ++i)
    {
        Object* source = InstanceIDToObject(table[i].source);
        Object* clone = InstanceIDToObject(table[i].clone);
        if (source == nullptr || clone == nullptr)
            continue;
        const ClassID classID = source->GetClassID();
        if (classID == kClassGameObject || classID == kClassTransform)
            continue;
        WriteObjectToBuffer(*source, buffer, kCloneWriteFlags);
        ReadObjectFromBuffer(*clone, buffer, kCloneReadFlags);
        PPtrVisitTransfer visit(remap, kCloneWriteFlags, true);
        clone->TransferPPtrVisit(visit);
    }
}
} // namespace

const CloneDataCopy kTransferCloneDataCopy{&CopyClonedData};
