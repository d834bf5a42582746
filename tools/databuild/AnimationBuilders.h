#pragma once
// Kinetra records made from code (there is no importer): skeletons and their
// poses from a list of bones, value array layouts from a list of values.
// Shared by the data builder and the animation tests. Identifiers are the
// CRC-32 of the names, as the runtime matches them.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/animation/kinetra/Avatar.h"
#include "Runtime/animation/kinetra/Skeleton.h"
#include "Runtime/animation/kinetra/ValueArray.h"

namespace databuild
{
uint32_t AnimationNameID(const std::string& name);

struct BoneDescription
{
    BoneDescription(std::string name_, int32_t parent_ = -1, const kinetra::xform& local_ = kinetra::xform(),
                    int32_t axes_ = -1)
        : name(std::move(name_)), parent(parent_), local(local_), axes(axes_)
    {
    }
    std::string name;
    int32_t parent = -1; // index of an earlier bone, -1 for the root
    kinetra::xform local;
    int32_t axes = -1; // index into the skeleton's joint frames
};

// A skeleton in the list's order with axesCount default joint frames.
kinetra::Skeleton* BuildSkeleton(const std::vector<BoneDescription>& bones, kinetra::memory::Allocator& allocator,
                                 uint32_t axesCount = 0);
// The bones' local transforms as a pose of the skeleton.
kinetra::SkeletonPose* BuildLocalPose(const std::vector<BoneDescription>& bones, const kinetra::Skeleton& skeleton,
                                      kinetra::memory::Allocator& allocator);

// A human over a skeleton of the bones with their local pose; humanBoneOf[i]
// is the human bone (kinetra::human::HumanBone) bones[i] stands for, -1 for
// none.
kinetra::Human* BuildHuman(const std::vector<BoneDescription>& bones, const std::vector<int32_t>& humanBoneOf,
                           kinetra::memory::Allocator& allocator);

// A transform from a translation, an axis-angle rotation (radians) and a
// uniform scale.
kinetra::xform MakeXform(float tx, float ty, float tz, float ax = 0, float ay = 0, float az = 1, float angle = 0,
                         float scale = 1);

struct ValueDescription
{
    ValueDescription(std::string name_, uint32_t type_ = kinetra::kFloatType) : name(std::move(name_)), type(type_) {}
    std::string name;
    uint32_t type = kinetra::kFloatType;
};

// One value per entry, slots numbered per row in list order; m_TypeID of
// transform values is the identifier of "PositionX", "QuaternionX" or
// "ScaleX".
kinetra::ValueArrayConstant* BuildValueArrayConstant(const std::vector<ValueDescription>& values,
                                                     kinetra::memory::Allocator& allocator);
} // namespace databuild

#include "Runtime/animation/kinetra/Clip.h"

namespace databuild
{
// A Hermite key of a float curve: the value and the slopes on either side.
struct CurveKey
{
    float time = 0;
    float value = 0;
    float inSlope = 0;
    float outSlope = 0;
};

// Uniformly sampled curves: frames of curveCount values each.
struct DenseCurves
{
    uint32_t curveCount = 0;
    float sampleRate = 30;
    float beginTime = 0;
    std::vector<float> samples; // frame after frame
};

// The key stream of Hermite curves (keys in ascending time): each key but
// the last starts the cubic segment to the next key, the last key a constant
// segment; before its first key a curve reads 0. Ends with a frame at
// +infinity.
std::vector<uint32_t> BuildKeyStream(const std::vector<std::vector<CurveKey>>& curves);

// A clip of streamed, dense and constant curves (values numbered in that
// order), with a binding of the given values when one is given (one per
// curve).
kinetra::Clip* BuildClip(const std::vector<std::vector<CurveKey>>& streamed, const DenseCurves& dense,
                         const std::vector<float>& constants, kinetra::memory::Allocator& allocator,
                         const std::vector<ValueDescription>* binding = nullptr);

// A clip constant around a clip, its range [start, stop], and its start and
// stop values sampled from the clip.
kinetra::ClipMuscleConstant* BuildClipMuscleConstant(kinetra::Clip* clip, float startTime, float stopTime,
                                                     kinetra::memory::Allocator& allocator);
} // namespace databuild
