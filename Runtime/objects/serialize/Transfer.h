#pragma once
// The six transfer kinds, for the code that runs a class's field routine with
// each of them. A file that needs one kind includes that kind's header.
#include "Runtime/objects/serialize/BinaryWriteTransfer.h"
#include "Runtime/objects/serialize/PPtrVisitTransfer.h"
#include "Runtime/objects/serialize/StreamedReadTransfer.h"
#include "Runtime/objects/serialize/TypeCheckedReadTransfer.h"
#include "Runtime/objects/serialize/TypeTreeBuildTransfer.h"

// Declares the six transfer operations of an engine class; the transfer code
// defines them with VELTO_IMPLEMENT_OBJECT_TRANSFERS.
#define VELTO_IMPLEMENT_OBJECT_TRANSFERS(ClassName)                                                                    \
    void ClassName::TransferBinaryWrite(BinaryWriteTransfer& t)                                                        \
    {                                                                                                                  \
        t.TransferRoot(*this);                                                                                         \
    }                                                                                                                  \
    void ClassName::TransferBinaryRead(BinaryReadTransfer& t)                                                          \
    {                                                                                                                  \
        t.TransferRoot(*this);                                                                                         \
    }                                                                                                                  \
    void ClassName::TransferPPtrVisit(PPtrVisitTransfer& t)                                                            \
    {                                                                                                                  \
        t.TransferRoot(*this);                                                                                         \
    }                                                                                                                  \
    void ClassName::TransferTypeTreeBuild(TypeTreeBuildTransfer& t)                                                    \
    {                                                                                                                  \
        t.TransferRoot(*this);                                                                                         \
    }                                                                                                                  \
    void ClassName::TransferSwappedRead(SwappedReadTransfer& t)                                                        \
    {                                                                                                                  \
        t.TransferRoot(*this);                                                                                         \
    }                                                                                                                  \
    void ClassName::TransferTypeCheckedRead(TypeCheckedReadTransfer& t)                                                \
    {                                                                                                                  \
        t.TransferRoot(*this);                                                                                         \
    }
