#pragma once
// What the game's assets are made of, for GameAssets.cpp and the tests: the
// face's layout, the texts of each language, the sounds' recipes and the
// music loops.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class AudioClip;
class Mesh;

namespace databuild
{
struct FaceMeshLayout
{
    static constexpr int kVertices = 12; // two eyes and a mouth, four corners each
    static constexpr int kBones = 2;
    static constexpr int kBlendShapes = 2;
    static constexpr const char* kEyesBone = "Eyes";
    static constexpr const char* kMouthBone = "Mouth";
    static constexpr float kEyeX = 0.08f, kEyeY = 0.06f, kEyeHalfWidth = 0.03f, kEyeHalfHeight = 0.045f;
    static constexpr float kMouthY = -0.08f, kMouthHalfWidth = 0.07f, kMouthHalfHeight = 0.012f;
};
// The face: skinned to the eyes' and the mouth's bones, blend shape 0 closes
// the eyes, 1 opens the mouth.
Mesh* MakeFaceMesh();

// The localization kit's table of a language code ("<key>=<text>" lines);
// empty for a code the game does not offer.
std::string LanguageTable(const std::string& code);
// The level table's comment file of a language code.
std::string CommentFile(const std::string& code);
// The name the level table builds the comment file's resource from.
const char* CommentFileLanguageName(int32_t systemLanguage);

// One clip of the sound table.
struct GameSound
{
    int32_t id; // a SoundId
    const char* name;
    const char* file; // below "Audio/"
    std::vector<float> (*synthesize)();
};
const std::vector<GameSound>& GameSounds();
struct StereoSamples
{
    std::vector<float> left, right;
};
// The loops, in stereo: whole bars, so that the end meets the start.
StereoSamples SynthesizeMenuLoop();
StereoSamples SynthesizeLevelLoop();
// Writes the samples (mono, or a stereo pair) as PCM WAV into
// dataFolder/Audio/<file> and makes a clip over it; null with *error set
// when the file cannot be written.
AudioClip* MakeSynthClip(const std::filesystem::path& dataFolder, const char* name, const char* file,
                         const std::vector<float>& samples, std::string* error);
AudioClip* MakeSynthClip(const std::filesystem::path& dataFolder, const char* name, const char* file,
                         const StereoSamples& samples, std::string* error);
} // namespace databuild
