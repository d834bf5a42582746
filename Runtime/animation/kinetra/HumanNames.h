#pragma once
// The fixed human description: 24 body bones, 52 body muscles, five fingers
// of three bones and four muscles per hand, four IK goals and seven bones
// that may carry translation. Their order is the index of every per-bone and
// per-muscle table of human poses, constants and muscle clips.
#include <cstdint>

namespace kinetra::human
{
enum : int32_t
{
    kFingerCount = 5,
    kPhalanxCount = 3,
    kFingerMuscleCount = 4,
    kBoneCount = 24,
    kMuscleCount = 52,
    kHandBoneCount = kFingerCount * kPhalanxCount,        // 15
    kHandMuscleCount = kFingerCount * kFingerMuscleCount, // 20
    kGoalCount = 4,
    kTDoFBoneCount = 7,
    kNameCount = 88,
};

enum HumanBone : int32_t
{
    kHips = 0,
    kLeftUpperLeg,
    kRightUpperLeg,
    kLeftLowerLeg,
    kRightLowerLeg,
    kLeftFoot,
    kRightFoot,
    kSpine,
    kChest,
    kNeck,
    kHead,
    kLeftShoulder,
    kRightShoulder,
    kLeftUpperArm,
    kRightUpperArm,
    kLeftLowerArm,
    kRightLowerArm,
    kLeftHand,
    kRightHand,
    kLeftToes,
    kRightToes,
    kLeftEye,
    kRightEye,
    kJaw,
};

// The name texts; the caller keeps the index inside its group.
const char* FingerName(int32_t finger);
const char* PhalanxName(int32_t phalanx);
const char* FingerMuscleName(int32_t muscle);
const char* HumanBoneName(int32_t bone);
const char* MuscleName(int32_t muscle);

// The body muscle moving a bone about axis 0 (x), 1 (y) or 2 (z); -1 for
// none.
int32_t BoneMuscle(int32_t bone, int32_t axis);
// The bone of goal 0 left foot, 1 right foot, 2 left hand, 3 right hand.
int32_t GoalBone(int32_t goal);
// The bone of translation degree of freedom i (0 ... 6), -1 for any other i.
int32_t TDoFBone(int32_t index);
// Finger bone index = 3 x finger + phalanx; finger muscle index = 4 x finger +
// muscle.
inline int32_t HandBoneIndex(int32_t finger, int32_t phalanx) { return finger * kPhalanxCount + phalanx; }
inline int32_t HandMuscleIndex(int32_t finger, int32_t muscle) { return finger * kFingerMuscleCount + muscle; }
} // namespace kinetra::human
