#pragma once
// The serialized fields of managed objects. A script class is compiled once
// into flat lists of field commands, one per transfer kind, kept in the
// class's MonoScriptCache; a transfer runs the list of its kind over one
// managed instance. Light header: the command machinery lives in
// ScriptingTransferCommands.h.
#include "Runtime/objects/ScriptingTypes.h"

class BinaryWriteTransfer;
class BinaryReadTransfer;
class SwappedReadTransfer;
class TypeTreeBuildTransfer;
class TypeCheckedReadTransfer;
class PPtrVisitTransfer;
template <bool kSwap> class StreamedReadTransfer;
struct MonoScriptCache;

// Transfers the serialized fields of instance (of class klass) through the
// transfer. scriptCache may be null: the list is then built for this call only.
void TransferScriptingObject(BinaryWriteTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                             MonoScriptCache* scriptCache);
void TransferScriptingObject(BinaryReadTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                             MonoScriptCache* scriptCache);
void TransferScriptingObject(SwappedReadTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                             MonoScriptCache* scriptCache);
void TransferScriptingObject(TypeTreeBuildTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                             MonoScriptCache* scriptCache);
void TransferScriptingObject(TypeCheckedReadTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                             MonoScriptCache* scriptCache);
void TransferScriptingObject(PPtrVisitTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                             MonoScriptCache* scriptCache);
// A class's field routine run from the readers' TransferRoot sees their
// shared base.
void TransferScriptingObject(StreamedReadTransfer<false>& transfer, ScriptingObjectPtr instance,
                             ScriptingClassPtr klass, MonoScriptCache* scriptCache);
void TransferScriptingObject(StreamedReadTransfer<true>& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                             MonoScriptCache* scriptCache);

// Transfers of other kinds (fillers, measuring passes) carry no script fields.
template <class TransferFunction>
inline void TransferScriptingObject(TransferFunction&, ScriptingObjectPtr, ScriptingClassPtr, MonoScriptCache*)
{
}
