#pragma once
// What the transfer targets share: the object model started once, a check
// that stops the run, and the walk that opens the bytes as a serialized file
// and reads the objects it lists into fresh objects of their class.
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/serialize/SerializedFile.h"
#include "Runtime/player/RegistrationLists.h"
#include "fuzz/driver/OwnedReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace transfer_read
{
inline void StartClassesOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    StartObjectModelClasses();
}

inline void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// Looks at the first budget objects the file lists (skipped ones count too,
// so a file of many objects stays quick); each whose class wanted accepts is
// made, read and, when the read succeeded, handed to check (may be null).
inline void ReadEachObject(const uint8_t* data, size_t size, int budget, bool (*wanted)(ClassID),
                           void (*check)(Object&))
{
    SerializedFile* file = new SerializedFile();
    if (file->OpenFromReader(new OwnedReader(data, size), ResourceImageGroup(), 0, 0, -1) == 0)
    {
        for (const SerializedObjectInfo& info : file->GetObjects())
        {
            if (budget-- == 0)
                break;
            if (!wanted(info.classID))
                continue;
            Object* object = Object::Produce(info.classID, 0, kMemBaseObject, kCreateObjectDefault);
            if (object == nullptr)
                continue;
            if (file->ReadObject(info.pathID, 0, false, nullptr, nullptr, *object) && check != nullptr)
                check(*object);
            DestroySingleObject(object);
        }
    }
    file->Release();
}
} // namespace transfer_read
