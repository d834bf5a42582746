#pragma once
// The sample scene of the player's Data folder: an orthographic camera over
// a sky-coloured background, a valley whose ground (a polygon collider) and
// walls (edge colliders) follow one curved outline and are drawn as a mesh,
// a ball sprite with a launcher script that throws it on the first touch, an
// area effector in its path, a target box whose script recolours its
// material when the ball hits it, and cloud sprites. Everything sits on its
// own layer, which the sample camera alone draws.
#include "tools/databuild/DataBuilder.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class Object;
class SerializedFileWriter;
namespace Velto
{
class GameObject;
}

namespace databuild
{
struct SampleSceneLayout
{
    static constexpr int kLayer = 8;
    static constexpr float kCameraX = 0.0f, kCameraY = 3.5f, kOrthographicSize = 5.0f;
    // The outline: y = kBowl x^2 + kWall x^8; the ground is the part with
    // |x| <= kGroundHalfWidth, the walls rise beyond it up to kWallTopX.
    static constexpr float kBowl = 0.25f, kWall = 0.004f;
    static constexpr float kGroundHalfWidth = 1.8f, kWallTopX = 2.6f, kGroundBottom = -2.0f;
    static constexpr float kBallX = -1.7f, kBallY = 4.2f, kBallRadius = 0.22f;
    static constexpr float kThrowX = 4.2f, kThrowY = 3.0f;
    static constexpr float kTargetX = 1.55f, kTargetWidth = 0.45f, kTargetHeight = 1.4f;
    static constexpr float kWindX = 0.0f, kWindY = 4.6f, kWindWidth = 1.2f, kWindHeight = 1.0f;
    static constexpr float kWindForce = 12.0f, kWindAngle = 270.0f;
};

// The outline's height at x.
float SampleOutlineY(float x);

// Objects made for the scene: written into the writer when made, destroyed
// with this.
class SampleScene
{
public:
    SampleScene() = default;
    SampleScene(SampleScene&& other) noexcept;
    SampleScene& operator=(SampleScene&& other) noexcept;
    ~SampleScene();
    SampleScene(const SampleScene&) = delete;
    SampleScene& operator=(const SampleScene&) = delete;

    std::vector<Velto::GameObject*> roots;
    std::vector<Object*> assets;
    // "Ball" and "Target", for the script entries that go onto them.
    std::vector<Velto::GameObject*> scripted;
};

// Adds the scene from pathID on; objectCount grows by what was added. The
// first scene's other cameras are switched off so that the sample camera's
// picture is the frame. Call while the ScriptMapper of the file being
// written is alive: the materials take its shaders. The scene's sounds are
// written into dataFolder/Audio (none with an empty folder): the ball's
// source plays a tone when it is thrown and the target's a burst when hit.
SampleScene AddSampleScene(SerializedFileWriter& writer, int64_t& pathID, size_t& objectCount,
                           const std::filesystem::path& dataFolder);
// The field values of the sample's scripts are written by the managed
// runtime: the program starts it on the metadata it writes into the folder.
bool StartScriptingForSampleScene(const std::string& dataFolder, std::string* error);
// The launcher on "Ball" and the target script on "Target", with their fields.
void AppendSampleSceneScripts(std::vector<ScriptComponentEntry>& scripts);
} // namespace databuild
