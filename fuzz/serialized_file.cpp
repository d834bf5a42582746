// Opens arbitrary bytes as a serialized file and reads every object it lists
// through whichever transfer the file calls for: must fail cleanly, never
// crash, hang or read out of bounds.
#include "core/log/StartupShutdown.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/serialize/SerializedFile.h"
#include "Runtime/objects/serialize/TypeCheckedReadTransfer.h"
#include "Runtime/player/EngineRegistration.h"
#include "Runtime/player/RegistrationLists.h"
#include "fuzz/driver/TransferRead.h"

#include <cstdint>
#include <cstring>

namespace
{
void Setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterEngineModules();
    RunStartupEntries();
    InitializeObjectModel();
    RegisterAllClasses();
    InitializeAllClasses();
    RegisterAllowTypeNameConversions();
}

bool IsMadeClass(ClassID id)
{
    const ClassRecord* record = GetClassRecord(id);
    return record != nullptr && record->factory != nullptr && !record->isAbstract;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup();
    transfer_read::ReadEachObject(data, size, 64, &IsMadeClass, nullptr);
    return 0;
}
