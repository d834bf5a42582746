#pragma once
// The records an animation clip stores beside its runtime blob: its authored
// curves (rotations, their quantised form, positions and scales, float
// properties, object references), the binding description of the blob's
// curves and its timed events. Each record has one routine per transfer
// kind through the transfer framework; the clip (AnimationClip.h) lists them.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Mono/AnimationBindingRegistry.h"
#include "Runtime/Mono/MonoScript.h"
#include "core/math/AnimationCurve.h"
#include "Runtime/meshes/CompressedRotationCurve.h"
#include "Runtime/objects/PPtr.h"
#include "Runtime/objects/serialize/SerializeTraits.h"

class AnimationState;

// The vector-valued members of stored keys carry this node flag.
constexpr TransferMetaFlags kKeyVectorNodeFlags = 0x200000;

// Keys of quaternion or vector curves stored as an "AnimationCurve"
// (version 2) over the record's own key list and wrap modes.
template <class Key>
struct KeyCurveView
{
    std::vector<Key>& keys;
    int32_t& preInfinity;
    int32_t& postInfinity;

    static const char* GetTypeString() { return "AnimationCurve"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.SetVersion(2);
        t.Transfer(keys, "m_Curve", kHideInEditorMask);
        t.Transfer(preInfinity, "m_PreInfinity", kHideInEditorMask);
        t.Transfer(postInfinity, "m_PostInfinity", kHideInEditorMask);
    }
};

// Keys of quaternion and vector curves: time, then the vector-valued value
// and slopes, stored under the float key's type name.
template <class Key>
struct VectorKeyTraits
{
    static constexpr bool kIsValueType = true;
    static constexpr int kVersion = 1;
    static constexpr TransferMetaFlags kNodeFlags = 0;
    static constexpr bool kAcceptAnyType = false;
    static const char* TypeName() { return "Keyframe"; }
    template <class TF>
    static void Transfer(Key& v, TF& t)
    {
        t.Transfer(v.time, "time");
        t.Transfer(v.value, "value", kKeyVectorNodeFlags);
        t.Transfer(v.inSlope, "inSlope", kKeyVectorNodeFlags);
        t.Transfer(v.outSlope, "outSlope", kKeyVectorNodeFlags);
    }
};

template <>
struct SerializeTraits<QuaternionKey> : VectorKeyTraits<QuaternionKey>
{
};

template <>
struct SerializeTraits<KeyframeVec3> : VectorKeyTraits<KeyframeVec3>
{
};

// A transform's rotation curve: "curve", then "path".
template <>
struct SerializeTraits<QuaternionCurve>
{
    static constexpr bool kIsValueType = true;
    static constexpr int kVersion = 1;
    static constexpr TransferMetaFlags kNodeFlags = 0;
    static constexpr bool kAcceptAnyType = false;
    static const char* TypeName() { return "QuaternionCurve"; }
    template <class TF>
    static void Transfer(QuaternionCurve& v, TF& t)
    {
        KeyCurveView<QuaternionKey> curve{v.keys, v.preInfinity, v.postInfinity};
        t.Transfer(curve, "curve");
        t.Transfer(v.path, "path");
    }
};

// The quantised rotation curve: path, key time deltas, 32-bit rotations,
// 6-bit slopes, wrap modes.
template <>
struct SerializeTraits<CompressedAnimationCurve>
{
    static constexpr bool kIsValueType = true;
    static constexpr int kVersion = 1;
    static constexpr TransferMetaFlags kNodeFlags = 0;
    static constexpr bool kAcceptAnyType = false;
    static const char* TypeName() { return "CompressedAnimationCurve"; }
    template <class TF>
    static void Transfer(CompressedAnimationCurve& v, TF& t)
    {
        t.Transfer(v.m_Path, "m_Path");
        t.Transfer(v.m_Times, "m_Times");
        t.Transfer(v.m_Values, "m_Values");
        t.Transfer(v.m_Slopes, "m_Slopes");
        t.Transfer(v.m_PreInfinity, "m_PreInfinity");
        t.Transfer(v.m_PostInfinity, "m_PostInfinity");
    }
};

// A transform's position or scale curve.
struct Vector3Curve
{
    std::vector<KeyframeVec3> keys;
    int32_t preInfinity = kCurveWrapClamp;
    int32_t postInfinity = kCurveWrapClamp;
    std::string path;

    static const char* GetTypeString() { return "Vector3Curve"; }
    template <class TF>
    void Transfer(TF& t)
    {
        KeyCurveView<KeyframeVec3> curve{keys, preInfinity, postInfinity};
        t.Transfer(curve, "curve");
        t.Transfer(path, "path");
    }
};

// A curve of one float property of a component (or of a script's field).
struct FloatCurve
{
    AnimationCurve curve;
    std::string attribute;
    std::string path;
    int32_t classID = 0;
    PPtr<MonoScript> script;

    static const char* GetTypeString() { return "FloatCurve"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(curve, "curve");
        t.Transfer(attribute, "attribute");
        t.Transfer(path, "path");
        t.Transfer(classID, "classID");
        t.Transfer(script, "script");
    }
};

struct PPtrKeyframe
{
    float time = 0.0f;
    PPtr<Object> value;

    static const char* GetTypeString() { return "PPtrKeyframe"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(time, "time");
        t.Transfer(value, "value");
    }
};

// A curve of object references: each key holds its object until the next.
struct PPtrCurve
{
    std::vector<PPtrKeyframe> curve;
    std::string attribute;
    std::string path;
    int32_t classID = 0;
    PPtr<MonoScript> script;

    static const char* GetTypeString() { return "PPtrCurve"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(curve, "curve");
        t.Transfer(attribute, "attribute");
        t.Transfer(path, "path");
        t.Transfer(classID, "classID");
        t.Transfer(script, "script");
    }
};

// Stored as 24 bytes: path, attribute, the script reference, class ID as
// 16 bits, the custom type and the object-reference flag as bytes.
template <>
struct SerializeTraits<GenericBinding>
{
    static constexpr bool kIsValueType = true;
    static constexpr int kVersion = 1;
    static constexpr TransferMetaFlags kNodeFlags = 0;
    static constexpr bool kAcceptAnyType = false;
    static const char* TypeName() { return "GenericBinding"; }
    template <class TF>
    static void Transfer(GenericBinding& v, TF& t)
    {
        t.Transfer(v.path, "path");
        t.Transfer(v.attribute, "attribute");
        PPtr<Object> script = PPtr<Object>::FromInstanceID(v.script);
        t.Transfer(script, "script");
        uint16_t classID = static_cast<uint16_t>(v.classID);
        t.Transfer(classID, "classID");
        uint8_t customType = v.bindingKind;
        t.Transfer(customType, "customType");
        uint8_t isPPtrCurve = v.isPPtrCurve ? 1 : 0;
        t.Transfer(isPPtrCurve, "isPPtrCurve");
        if (t.IsReading())
        {
            v.script = script.GetInstanceID();
            v.classID = classID;
            v.bindingKind = customType;
            v.isPPtrCurve = isPPtrCurve != 0;
        }
    }
};

// What the blob's curves animate, one binding per bound value in blob
// order (a position, rotation or scale binding covers 3, 4 or 3 curves), and
// the objects that the values of object-reference curves index.
struct AnimationClipBindingConstant
{
    std::vector<GenericBinding> genericBindings;
    std::vector<PPtr<Object>> pptrCurveMapping;

    static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
    template <class TF>
    void Transfer(TF& t)
    {
        if constexpr (std::is_base_of_v<PPtrVisitTransfer, TF>)
        {
            // The bindings' stored form is a value type; their scripts are
            // visited here.
            for (GenericBinding& b : genericBindings)
            {
                PPtr<Object> script = PPtr<Object>::FromInstanceID(b.script);
                t.Transfer(script, "script");
                b.script = script.GetInstanceID();
            }
        }
        else
            t.Transfer(genericBindings, "genericBindings");
        t.Transfer(pptrCurveMapping, "pptrCurveMapping");
    }
};

// A timed message of a clip.
struct AnimationEvent
{
    float time = 0.0f;
    std::string functionName;
    std::string data;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    int32_t intParameter = 0;
    int32_t messageOptions = 0; // handed to scripts as it is
    // Set only while the event is dispatched.
    AnimationState* stateSender = nullptr;
    const void* animatorStateInfo = nullptr;
    const void* animatorClipInfo = nullptr;

    static const char* GetTypeString() { return "AnimationEvent"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(time, "time");
        t.Transfer(functionName, "functionName");
        t.Transfer(data, "data");
        t.Transfer(objectReferenceParameter, "objectReferenceParameter");
        t.Transfer(floatParameter, "floatParameter");
        t.Transfer(intParameter, "intParameter");
        t.Transfer(messageOptions, "messageOptions");
    }
};
