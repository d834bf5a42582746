#pragma once
// What the transfer targets share: the object model started once, a check
// that stops the run, the walk that opens the bytes as a serialized file
// and reads the objects it lists into fresh objects of their class, and the
// read of one object's stored form through the reader a byte picks.
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/serialize/SerializedFile.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/objects/serialize/TypeTree.h"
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
// The current layout of T, made once.
template <class T> const TypeTree& CurrentTree()
{
    static TypeTree tree;
    static bool built = false;
    if (!built)
    {
        built = true;
        T* object = NewObject<T>();
        GenerateTypeTree(*object, tree, 0);
        DestroySingleObject(object);
    }
    return tree;
}

// Reads object's stored form from the bytes with the player's reader of
// kind 0 (native), 1 (byte-swapped) or 2 (checked against the current
// layout).
template <class T> void ReadStoredForm(T& object, int kind, const uint8_t* data, size_t size)
{
    OwnedReader reader(data, size);
    if (kind == 0)
    {
        BinaryReadTransfer transfer(0, kMemBaseObject);
        transfer.GetReader().Init(&reader, 0, size);
        object.TransferBinaryRead(transfer);
    }
    else if (kind == 1)
    {
        SwappedReadTransfer transfer(kSwapEndianess, kMemBaseObject);
        transfer.GetReader().Init(&reader, 0, size);
        object.TransferSwappedRead(transfer);
    }
    else
    {
        TypeCheckedReadTransfer transfer(0, kMemBaseObject);
        transfer.SetupRead(&reader, 0, size, CurrentTree<T>());
        object.TransferTypeCheckedRead(transfer);
    }
}
} // namespace transfer_read
