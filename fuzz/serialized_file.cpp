// Opens arbitrary bytes as a serialized file and reads every object it lists
// through whichever transfer the file calls for: must fail cleanly, never
// crash, hang or read out of bounds.
#include "Runtime/core/log/StartupShutdown.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/serialize/SerializedFile.h"
#include "Runtime/objects/serialize/TypeCheckedReadTransfer.h"
#include "Runtime/player/EngineRegistration.h"
#include "Runtime/player/RegistrationLists.h"
#include "fuzz/driver/OwnedReader.h"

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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup();
    SerializedFile* file = new SerializedFile();
    if (file->OpenFromReader(new OwnedReader(data, size), ResourceImageGroup(), 0, 0, -1) == 0)
    {
        int budget = 64;
        for (const SerializedObjectInfo& info : file->GetObjects())
        {
            if (budget-- == 0)
                break;
            const ClassRecord* record = GetClassRecord(info.classID);
            if (record == nullptr || record->factory == nullptr || record->isAbstract)
                continue;
            Object* object = Object::Produce(info.classID, 0, kMemBaseObject, kCreateObjectDefault);
            if (object == nullptr)
                continue;
            file->ReadObject(info.pathID, 0, false, nullptr, nullptr, *object);
            DestroySingleObject(object);
        }
    }
    file->Release();
    return 0;
}
