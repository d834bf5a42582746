// VeltoEngine.BitStream: the managed stream's m_Ptr (+16) is the state packer
// the engine bound it to for one serialize call; null (unbound) makes every
// call do nothing, so a script that keeps the stream cannot reach a packer
// that is gone.
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "Runtime/online/network/NetworkScripting.h"

namespace
{
BitstreamPacker* PackerOf(ScriptingObjectPtr self)
{
    // A null self and an unbound stream look the same to the callers: both give null. The offset
    // 16 has to stay in step with the managed class's field layout.
    return self != nullptr ? *reinterpret_cast<BitstreamPacker**>(reinterpret_cast<char*>(self) + 16) : nullptr;
}

int32_t BitStream_Get_Custom_PropIsReading(ScriptingObjectPtr self)
{
    BitstreamPacker* packer = PackerOf(self);
    // An unbound stream answers 0 here and in isWriting too, so the two are not opposites: a
    // script cannot conclude that it is writing from isReading being false.
    return packer != nullptr && packer->IsReading() ? 1 : 0;
}

int32_t BitStream_Get_Custom_PropIsWriting(ScriptingObjectPtr self)
{
    BitstreamPacker* packer = PackerOf(self);
    return packer != nullptr && !packer->IsReading() ? 1 : 0;
}

void BitStream_CUSTOM_Serializeb(ScriptingObjectPtr self, int32_t* value)
{
    BitstreamPacker* packer = PackerOf(self);
    if (packer == nullptr || value == nullptr)
        return;
    // The managed bool arrives as a 32-bit int while the packer is given a bool, so a local
    // carries it. When reading, the packer's value goes back to the script; when writing, the
    // store below turns a nonzero value such as 5 into 1.
    bool flag = *value != 0;
    packer->Serialize(flag);
    *value = flag ? 1 : 0;
}

void BitStream_CUSTOM_Serializei(ScriptingObjectPtr self, int32_t* value)
{
    // The type of *value picks the packer's overload, and the same call serves reading and
    // writing.
    if (BitstreamPacker* packer = PackerOf(self); packer != nullptr && value != nullptr)
        packer->Serialize(*value);
}

void BitStream_CUSTOM_Serializef(ScriptingObjectPtr self, float* value, float maxDelta)
{
    if (BitstreamPacker* packer = PackerOf(self); packer != nullptr && value != nullptr)
        packer->Serialize(*value, maxDelta);
}

void BitStream_CUSTOM_Serializev(ScriptingObjectPtr self, Vector3f* value, float maxDelta)
{
    // Same path as the float form: Vector3f selects the overload, and maxDelta goes along
    // unchanged.
    if (BitstreamPacker* packer = PackerOf(self); packer != nullptr && value != nullptr)
        packer->Serialize(*value, maxDelta);
}

void BitStream_CUSTOM_Serializeq(ScriptingObjectPtr self, Quaternionf* value, float maxDelta)
{
    if (BitstreamPacker* packer = PackerOf(self); packer != nullptr && value != nullptr)
        packer->Serialize(*value, maxDelta);
}

// The managed view ID holds the three words in the engine's order.
void BitStream_CUSTOM_Serializen(ScriptingObjectPtr self, NetworkViewID* value)
{
    if (BitstreamPacker* packer = PackerOf(self); packer != nullptr && value != nullptr)
        packer->Serialize(*value);
}
} // namespace

void RegisterNetworkBindings()
{
    // The value types have separate names instead of overloads, so each name leads to one
    // function.
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.BitStream::get_isReading", &BitStream_Get_Custom_PropIsReading},
        {"VeltoEngine.BitStream::get_isWriting", &BitStream_Get_Custom_PropIsWriting},
        {"VeltoEngine.BitStream::Serializeb", &BitStream_CUSTOM_Serializeb},
        {"VeltoEngine.BitStream::Serializei", &BitStream_CUSTOM_Serializei},
        {"VeltoEngine.BitStream::Serializef", &BitStream_CUSTOM_Serializef},
        {"VeltoEngine.BitStream::Serializev", &BitStream_CUSTOM_Serializev},
        {"VeltoEngine.BitStream::Serializeq", &BitStream_CUSTOM_Serializeq},
        {"VeltoEngine.BitStream::Serializen", &BitStream_CUSTOM_Serializen},
    };
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
