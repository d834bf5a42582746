#pragma once
// The animation sample: an orthographic camera on layer 11 over a dark
// background, a light, a skinned character and a legacy-animated prop.
// The character ("Blob") is a dome with two eyes, skinned to five bones
// (Root, Body, Head and the two eyes) and carrying two blend shapes:
// "Blink" closes the eyes, "Squash" flattens and widens the whole figure.
// Its Animator plays the sample's controller: it breathes (Idle), blinks
// once its idle loop ends, then squashes while the "Bouncy" parameter is
// set, and goes back to Idle. The prop spins about its own tilted axis and
// bobs up and down from a looping legacy clip. Written only when the build
// options ask for it; every other camera and light is then switched off.
#include "tools/databuild/SampleContent.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class AnimationClip;
class AnimatorController;

namespace databuild
{
struct AnimationContentLayout
{
    static constexpr int kLayer = 11;
    // The camera looks down +z at (0, kCameraY) and sees 2 x kOrthographicSize units high.
    static constexpr float kOrthographicSize = 3.2f;
    static constexpr float kCameraY = 0.2f;
    static constexpr float kBackground[3] = {0.10f, 0.12f, 0.18f};

    // The character stands on y = kBlobY; its dome is 2 kBodyRadiusY high.
    static constexpr float kBlobY = 0.0f;
    static constexpr float kBodyRadiusX = 1.0f, kBodyRadiusY = 1.15f;
    static constexpr float kEyeX = 0.36f, kEyeY = 1.5f; // from the character's root, left eye at -kEyeX
    static constexpr float kEyeRadiusX = 0.2f, kEyeRadiusY = 0.27f;
    // At full weight: eyes this much of their height; the figure this much
    // of its height and this much wider.
    static constexpr float kBlinkHeight = 0.08f;
    static constexpr float kSquashHeight = 0.62f, kSquashWidth = 1.25f;
    static constexpr int kBones = 5;
    static constexpr int kBlendShapes = 2; // "Blink", "Squash"

    // The controller's timing (seconds): Idle loops over kIdleLength and
    // leaves for Blink at the end of its first loop; Blink then Squash play
    // once each.
    static constexpr float kIdleLength = 1.0f;
    static constexpr float kBlinkLength = 0.3f;  // closed from 0.08 to 0.2
    static constexpr float kSquashLength = 0.6f; // flattest from 0.25 to 0.35

    // The prop: its rest position and how far it bobs; one turn and one bob
    // per kPropPeriod.
    static constexpr float kPropX = 0.0f, kPropY = -1.9f, kPropBob = 0.35f;
    static constexpr float kPropPeriod = 2.0f;
};

// The sample's colours, as its materials hold them.
struct AnimationContentColors
{
    static constexpr float kBody[3] = {0.95f, 0.55f, 0.2f};
    static constexpr float kEyeWhite[3] = {0.97f, 0.97f, 0.97f};
    static constexpr float kPupil[3] = {0.08f, 0.08f, 0.12f};
    static constexpr float kProp[3] = {0.35f, 0.45f, 0.95f};
};

// Adds the sample to the writer from pathID on (nothing unless enabled);
// objectCount grows by what was added.
SampleContent AddAnimationContent(SerializedFileWriter& writer, int64_t& pathID, size_t& objectCount, bool enabled);

// The sample's clips, not added to any writer: the character's idle, blink
// and squash clips (Animator clips over the paths below its game object),
// and the prop's legacy clip.
AnimationClip* MakeBlobIdleClip();
AnimationClip* MakeBlobBlinkClip();
AnimationClip* MakeBlobSquashClip();
AnimationClip* MakePropLegacyClip();
// The character's controller over its three clips (idle, blink, squash).
AnimatorController* MakeBlobController(const std::vector<AnimationClip*>& clips);
} // namespace databuild
