#pragma once
// How mixers combine the root-motion records of their inputs: reset, clear
// for a weighted sum, copy, weighted accumulation with a final
// normalisation, and a blend toward another record. The root-motion flag
// selects the generic groups, the human flag with the pose mask (bit 0 the
// root, 53 and 54 the feet) the human ones.
#include "Runtime/animation/kinetra/ClipEvaluation.h"
#include "Runtime/animation/kinetra/HumanPose.h"

namespace kinetra
{
// Delta time 0, velocities 0, the seven transforms from m_MotionX on
// identity, gravity and horizontal weights 0; the previous Motion X and the
// foot speeds stay.
void ClipMotionResultReset(ClipMotionResult& result);
// The start of a weighted sum: as Reset but rotations (0, 0, 0, 0) and the
// foot speeds 0; the delta time and the previous Motion X stay.
void ClipMotionResultClear(ClipMotionResult& result);
void ClipMotionResultCopy(ClipMotionResult& destination, const ClipMotionResult& source, bool rootMotion, bool human,
                          const HumanPoseMask& mask);
// accumulator += weight * source for the selected groups; rotations on the
// accumulator's hemisphere, foot speeds the larger of the two.
void ClipMotionResultAddWeighted(ClipMotionResult& accumulator, const ClipMotionResult& source, bool rootMotion,
                                 bool human, const HumanPoseMask& mask, float weight);
// Rotations filled up with (1 - total weight) of identity and normalised,
// gravity and horizontal weights divided by a total above 0.
void ClipMotionResultNormalize(ClipMotionResult& accumulator, bool rootMotion, bool human, const HumanPoseMask& mask,
                               float& totalWeight);
// Toward source by factor (a factor not below 1 copies); foot speeds take
// the larger of the two.
void ClipMotionResultLerp(ClipMotionResult& destination, const ClipMotionResult& source, bool rootMotion, bool human,
                          const HumanPoseMask& mask, float factor);
} // namespace kinetra
