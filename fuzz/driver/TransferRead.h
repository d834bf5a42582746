#pragma once
// What the transfer targets share: the object model started once, a check
// that stops the run, the walk that opens the bytes as a serialized file
// and reads the objects it lists into fresh objects of their class, and the
// read of one object's stored form through the reader a byte picks, and the
// round trip that writes what was read and reads it back.
#include "core/log/LogAssert.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/serialize/CacheReader.h"
#include "Runtime/objects/serialize/SerializedFile.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/objects/serialize/TypeTree.h"
#include "Runtime/player/RegistrationLists.h"
#include "fuzz/driver/OwnedReader.h"

#include <algorithm>
#include <cstdarg>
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

// The classes started once and the console silenced for good: damaged input
// is reported on every run, and the console would dominate.
inline void StartQuietlyOnce()
{
    static const bool quiet = [] {
        StartClassesOnce();
        SetConsoleHook([](int, const char*, va_list) { return 0; });
        return true;
    }();
    (void)quiet;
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

// A fresh object of class T read from the bytes by the reader of kind, then
// checked for consistency as the loader does.
template <class T> T* ReadConsistent(int kind, const uint8_t* data, size_t size)
{
    T* object = NewObject<T>();
    object->Reset();
    ReadStoredForm(*object, kind, data, size);
    object->CheckConsistency();
    return object;
}

template <class T> dynamic_array<uint8_t> Written(T& object)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer write(0, &sink);
    object.TransferBinaryWrite(write);
    write.CompleteWriting();
    return bytes;
}

// Written again and read into a fresh object: the same bytes come out.
template <class T> void RoundTrip(T& object)
{
    const dynamic_array<uint8_t> first = Written(object);
    T* again = NewObject<T>();
    again->Reset();
    ReadStoredForm(*again, 0, first.data(), first.size());
    const dynamic_array<uint8_t> second = Written(*again);
    Require(first.size() == second.size() && std::equal(first.begin(), first.end(), second.begin()));
    DestroySingleObject(again);
}
} // namespace transfer_read
