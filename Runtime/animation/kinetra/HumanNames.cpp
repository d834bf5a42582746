/*
 * Holds the names and lookup tables behind the human bone and muscle numbering. The name functions
 * add a group's base to the index and read one shared string table without a range check. The
 * lookups from bone to muscle, goal to bone and translation index to bone check their arguments
 * and answer -1 outside their range.
 */
#include "Runtime/animation/kinetra/HumanNames.h"

namespace kinetra::human
{
namespace
{
// One table, five groups: fingers 0, phalanges 5, finger muscles 8, bones 12,
// body muscles 36.
enum : int32_t
{
    // Each base is the previous one plus that group's size: 0 + 5, + 3, + 4, + 24 gives 36, and 52
    // body muscles end the table at 88, which is kNameCount.
    kFingerBase = 0,
    kPhalanxBase = 5,
    kFingerMuscleBase = 8,
    kBoneBase = 12,
    kMuscleBase = 36,
};

// The array has a fixed size, so a string left out would still compile, shift the names after it
// and leave a null pointer at the end.
const char* const kNames[kNameCount] = {
    "Thumb", "Index", "Middle", "Ring", "Little",
    "Proximal", "Intermediate", "Distal",
    "1 Stretched", "Spread", "2 Stretched", "3 Stretched",
    "Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot", "Spine",
    "Chest", "Neck", "Head", "LeftShoulder", "RightShoulder", "LeftUpperArm", "RightUpperArm", "LeftLowerArm",
    "RightLowerArm", "LeftHand", "RightHand", "LeftToes", "RightToes", "LeftEye", "RightEye", "Jaw",
    "Spine Front-Back", "Spine Left-Right", "Spine Twist Left-Right", "Chest Front-Back", "Chest Left-Right",
    "Chest Twist Left-Right", "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right", "Head Nod Down-Up",
    "Head Tilt Left-Right", "Head Turn Left-Right", "Left Eye Down-Up", "Left Eye In-Out", "Right Eye Down-Up",
    "Right Eye In-Out", "Jaw Close", "Jaw Left-Right", "Left Upper Leg Front-Back", "Left Upper Leg In-Out",
    "Left Upper Leg Twist In-Out", "Left Lower Leg Stretch", "Left Lower Leg Twist In-Out", "Left Foot Up-Down",
    "Left Foot Twist In-Out", "Left Toes Up-Down", "Right Upper Leg Front-Back", "Right Upper Leg In-Out",
    "Right Upper Leg Twist In-Out", "Right Lower Leg Stretch", "Right Lower Leg Twist In-Out", "Right Foot Up-Down",
    "Right Foot Twist In-Out", "Right Toes Up-Down", "Left Shoulder Down-Up", "Left Shoulder Front-Back",
    "Left Arm Down-Up", "Left Arm Front-Back", "Left Arm Twist In-Out", "Left Forearm Stretch",
    "Left Forearm Twist In-Out", "Left Hand Down-Up", "Left Hand In-Out", "Right Shoulder Down-Up",
    "Right Shoulder Front-Back", "Right Arm Down-Up", "Right Arm Front-Back", "Right Arm Twist In-Out",
    "Right Forearm Stretch", "Right Forearm Twist In-Out", "Right Hand Down-Up", "Right Hand In-Out",
};

// Per bone: the muscles about x, y, z.
const int8_t kBoneMuscles[kBoneCount][3] = {
    {-1, -1, -1}, {18, 19, 20}, {26, 27, 28}, {21, -1, 22}, {29, -1, 30}, {23, 24, -1}, {31, 32, -1}, {0, 1, 2},
    {3, 4, 5},    {6, 7, 8},    {9, 10, 11},  {34, 35, -1}, {43, 44, -1}, {36, 37, 38}, {45, 46, 47}, {39, -1, 40},
    {48, -1, 49}, {41, 42, -1}, {50, 51, -1}, {25, -1, -1}, {33, -1, -1}, {12, 13, -1}, {14, 15, -1}, {16, 17, -1},
};

const int32_t kGoalBones[kGoalCount] = {kLeftFoot, kRightFoot, kLeftHand, kRightHand};
// Left and right bones are neighbours, 3 with 4 and 5 with 6; HumanPoseMirror swaps by these
// positions.
const int32_t kTDoFBones[kTDoFBoneCount] = {kSpine,        kChest,         kNeck,        kLeftUpperLeg,
                                            kRightUpperLeg, kLeftShoulder, kRightShoulder};
} // namespace

const char* FingerName(int32_t finger) { return kNames[kFingerBase + finger]; }
const char* PhalanxName(int32_t phalanx) { return kNames[kPhalanxBase + phalanx]; }
const char* FingerMuscleName(int32_t muscle) { return kNames[kFingerMuscleBase + muscle]; }
// Bone 10 reads entry 22, "Head"; index 24 would run on into the muscle group and give "Spine
// Front-Back".
const char* HumanBoneName(int32_t bone) { return kNames[kBoneBase + bone]; }
const char* MuscleName(int32_t muscle) { return kNames[kMuscleBase + muscle]; }

int32_t BoneMuscle(int32_t bone, int32_t axis)
{
    // As unsigned, a negative index becomes a huge one, so a single comparison rejects both ends.
    // Bone 3, the left lower leg, gives 21, -1 and 22 for axes 0, 1 and 2.
    if (static_cast<uint32_t>(bone) >= uint32_t(kBoneCount) || static_cast<uint32_t>(axis) >= 3u)
        return -1;
    return kBoneMuscles[bone][axis];
}

int32_t GoalBone(int32_t goal)
{
    return static_cast<uint32_t>(goal) < uint32_t(kGoalCount) ? kGoalBones[goal] : -1;
}

int32_t TDoFBone(int32_t index)
{
    return static_cast<uint32_t>(index) < uint32_t(kTDoFBoneCount) ? kTDoFBones[index] : -1;
}
} // namespace kinetra::human
