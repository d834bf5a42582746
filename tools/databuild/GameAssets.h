#pragma once
// The game's own assets, all made here in code: the thrown body and the
// launcher as described objects (prefabs are objects under an inactive
// holder), the skins' models, the burst the targets leave, the materials the
// game's scripts tint, the sound table with its synthesized clips, the two
// music loops, and the text resources (the localization kit's five languages
// and the level table's comment file per language).
#include "tools/databuild/SceneObjects.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class AudioClip;
class Mesh;
class MonoBehaviour;
class MonoManager;
class Object;
class ResourceManager;

namespace databuild
{
// The languages the settings screen offers, in its order.
struct GameLanguage
{
    const char* code;        // the kit's table: "Localization/<code>"
    const char* displayName; // as the language writes itself
    int32_t systemLanguage;  // the settings' language value
};
const std::vector<GameLanguage>& GameLanguages();

// The body to throw at path, whose holder (the part of path before its last
// '/') is an inactive object the caller describes: its root carries the
// Rigidbody2D, the circle collider, ThrownBody, BodyLives and ImpactSquash
// and the player's tag; below it "Pivot" and "Pivot/Visual" with the
// SkinModel, whose fallback models are the skins' models under
// "<holder>/Body skins"; the face (a skinned mesh with two bones and the
// blend shapes 0 and 1) with FaceStretch, BlinkFace and LookOffsets; the aim
// dots with their dot prefab "<holder>/Aim dot"; the aim arrow on a
// world-space canvas of its own.
void DescribeThrownBody(SceneObjects& scene, const std::string& path);
// The body's own layer: the aim dots' ray sees only the default layer's
// walls, not the body it starts in.
constexpr int kBodyLayer = 8;
// The face's blend shapes, in their order.
constexpr const char* kFaceStretchShape = "Stretch"; // 0: FaceStretch's stretch, BlinkFace's blink
constexpr const char* kFaceMouthShape = "Mouth";     // 1: the expression, the open mouth

// The launcher character at path: its Animator's controller has the level's
// ready parameter and PullAnimatorDriver's pull and launch parameters, with
// states for waiting, ready, pulling and the launch; the driver sits on it.
void DescribeLauncher(SceneObjects& scene, const std::string& path);

// The skins' models under the inactive holder ("<holder>/<skin id>"), in
// the order of GameSkinIds().
void DescribeSkinModels(SceneObjects& scene, const std::string& holder);
// A flat disc facing the camera, white vertices, uv over its square (the
// target material's ring reads them); not added to any writer.
Mesh* MakeGameDiscMesh(const char* name, float radius, int segments);
const std::vector<std::string>& GameSkinIds();
// Fills a SkinCollection with one item per skin, each with its model under
// holder and its picture (the first skin owned, the others to be won).
void FillSkinCollection(MonoBehaviour& collection, const SceneRefs& refs, const std::string& holder);

// A target's look at path (a child of the target): a disc in the target
// material, its ring in the second colour.
void DescribeTargetLook(SceneObjects& scene, const std::string& path);

// The burst a broken target leaves, at path under an inactive holder: a
// particle system that plays once, in a material of its own that the break
// tints with the target's two colours. The game loads it as the resource
// "Effects/TargetBurst".
void DescribeBurst(SceneObjects& scene, const std::string& path);

// Materials and shaders with the properties the game's scripts set, added
// to the scene's assets under these names by AddGameMaterials (call it from
// a setup; a second call in the same scene adds nothing). _Angle is a
// fraction of a turn counter-clockwise from straight up, as the scripts
// write it.
constexpr const char* kPieceMaterial = "Piece";              // _Color, _SecondColor, _TintColor, _Angle
constexpr const char* kForceAreaMaterial = "Force area";     // the same: stripes across the push
constexpr const char* kTargetMaterial = "Target";            // _Color, _SecondColor, _FadeProgress
constexpr const char* kPulseMaterial = "Pulse";              // _Color; vertex red as the pulse's input
constexpr const char* kBodyMaterial = "Body";                // _Color
constexpr const char* kBurstMaterial = "Burst";              // _Color, _SecondColor: soft discs
constexpr const char* kShadedAngleMaterial = "Shaded angle"; // _Color, _Angle: a sector about the origin
void AddGameMaterials(SampleBuilder& b, SceneRefs& refs);
// The names AddGameMaterials gives its materials.
std::vector<std::string> GameMaterialNames();
// The text of an unlit shader over vertex colour: the vertex code gives
// v_Color, v_Uv and the object-space position v_Pos, the fragment code sets
// the colour c; the properties ("Color" or "Float") are its uniforms. The
// vertex code's own lines, if any, run after it has set those (and may set
// them again); the uniforms are then the vertex stage's alone (a uniform
// declared in both stages is refused by the Metal programs' link).
std::string UnlitShader(const char* name, const std::vector<std::pair<std::string, std::string>>& properties,
                        const char* fragment, bool transparent, const char* vertex = nullptr);

// The music loops, written as WAV into dataFolder/Audio.
enum class GameMusic
{
    Menu,
    Level,
};
// A root "Music" with the MusicChanger that plays that loop.
void DescribeGameMusic(SceneObjects& scene, GameMusic music);

// The localization kit's language list and five tables, and the level
// table's comment file of each language, as text resources of the resource
// manager; the caller writes the returned assets with it.
std::vector<Object*> AddGameTextResources(ResourceManager& resources);
// The keys every table has (the ones the game's screens show).
const std::vector<std::string>& GameTextKeys();

// Both of the above and the sound table below: every resource of the game's
// assets, for the caller to write.
std::vector<Object*> AddGameResources(ResourceManager& resources, MonoManager& mono,
                                      const std::filesystem::path& dataFolder);

// One clip of a sound table: the sound id and its clip.
struct SoundTableClip
{
    int32_t id;
    ::AudioClip* clip;
};
// The resource "soundtable": a SoundTable script asset with one entry per
// clip, loaded after the clips and its script. Returns the table and its
// script (the clips are the caller's); nothing when the game's classes are
// missing.
std::vector<Object*> AddSoundTableResource(ResourceManager& resources, MonoManager& mono,
                                           const std::vector<SoundTableClip>& clips);

// The sound table resource ("SoundTable") with synthesized clips for every
// sound the game plays, written into dataFolder/Audio; the managed runtime
// must run with the build's tables. The caller writes the returned objects.
std::vector<Object*> AddGameSoundTable(ResourceManager& resources, MonoManager& mono,
                                       const std::filesystem::path& dataFolder);
} // namespace databuild
