// The game's sounds and music, synthesized: short effects from a few
// enveloped voices, chirps and noise, and two loops of whole bars.
#include "Runtime/Audio/AudioClip.h"
#include "managed/game/play/SoundPlayer.h"
#include "tools/databuild/AudioContent.h"
#include "tools/databuild/GameAssetsData.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace databuild
{
namespace
{
constexpr float kTwoPi = 6.28318531f;
constexpr float kRate = float(kSampleSoundRate);

enum class Wave
{
    Sine,
    Triangle,
    Square,
};

// The phase counts whole cycles, not radians, and just its fraction matters, so it may grow
// without limit on the caller's side.
float Oscillator(Wave wave, float phase)
{
    const float p = phase - std::floor(phase);
    switch (wave)
    {
        case Wave::Triangle:
            // Starts at 1, crosses 0 at a quarter and reaches -1 at half a cycle.
            return 4.0f * std::fabs(p - 0.5f) - 1.0f;
        case Wave::Square:
            // Kept below the other waves' peak of 1, as a square wave sounds louder at the same
            // height.
            return p < 0.5f ? 0.6f : -0.6f;
        case Wave::Sine:
        default:
            return std::sin(kTwoPi * p);
    }
}

// Adds a voice gliding from one frequency to another, with a short attack
// and an exponential decay (or a flat hold with a short release).
struct Voice
{
    // The voices below are written as plain lists of values, so the order of these fields is part
    // of their meaning; a new field belongs at the end.
    float start = 0.0f, seconds = 0.1f;
    // In hertz. Both must be above zero, because the glide works with their ratio.
    float from = 440.0f, to = 440.0f;
    float amplitude = 0.4f;
    Wave wave = Wave::Sine;
    float decay = 6.0f; // per second; 0 holds until the release
    // The share of the frequency by which the pitch swings, seven times a second: 0.06 is six
    // percent up and down.
    float vibrato = 0.0f;
};

// Mixes the voice into whatever out already holds and lengthens it when needed, so voices may
// overlap and come in any order.
void Add(std::vector<float>& out, const Voice& v)
{
    const size_t first = size_t(v.start * kRate), count = size_t(v.seconds * kRate);
    if (out.size() < first + count)
        out.resize(first + count, 0.0f);
    // Capped at a quarter of the voice so that short ones keep a body: a voice of 0.06 s gets the
    // full 5 ms of attack but 15 ms of release instead of 20.
    const float attack = std::min(0.005f, v.seconds * 0.25f), release = std::min(0.02f, v.seconds * 0.25f);
    float phase = 0.0f;
    for (size_t i = 0; i < count; ++i)
    {
        const float t = float(i) / kRate, f = float(i) / float(count);
        // The glide covers equal musical intervals in equal times: from 300 to 600 Hz it passes
        // 424 Hz halfway, not 450.
        const float frequency = v.from * std::pow(v.to / v.from, f) * (1.0f + v.vibrato * std::sin(kTwoPi * 7.0f * t));
        // The phase is summed step by step, because computing it as frequency times t would give
        // the wrong pitch while the frequency changes.
        phase += frequency / kRate;
        // Rises from zero and falls back towards zero, so the voice neither starts nor stops with
        // a click.
        float envelope = std::min(1.0f, t / attack) * std::min(1.0f, (v.seconds - t) / release);
        if (v.decay > 0.0f)
            envelope *= std::exp(-v.decay * t);
        out[first + i] += v.amplitude * envelope * Oscillator(v.wave, phase);
    }
}

void AddNoise(std::vector<float>& out, float start, float seconds, float amplitude, uint32_t seed)
{
    const std::vector<float> noise = SynthesizeNoiseBurst(seconds, amplitude, seed);
    const size_t first = size_t(start * kRate);
    if (out.size() < first + noise.size())
        out.resize(first + noise.size(), 0.0f);
    // A running average dulls the hiss into a thump.
    float smooth = 0.0f;
    for (size_t i = 0; i < noise.size(); ++i)
    {
        // Each step goes a quarter of the way to the new sample: a steady input of 1 gives 0.25,
        // 0.44, 0.58 and so on, while quick changes of sign mostly cancel out.
        smooth += (noise[i] - smooth) * 0.25f;
        out[first + i] += smooth;
    }
}

// Effects peak just below full scale: the mix sets their level, and none
// of them is much quieter than another.
constexpr float kEffectPeak = 0.95f;

// The largest distance from zero on either side, or 0 for an empty buffer.
float Peak(const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (float s : samples)
        peak = std::max(peak, std::fabs(s));
    return peak;
}

std::vector<float> Scaled(std::vector<float> samples, float peak)
{
    const float largest = Peak(samples);
    // A silent or empty buffer has no peak to divide by and is returned as it came.
    if (largest > 0.0f)
        for (float& s : samples)
            s *= peak / largest;
    return samples;
}

// Cuts nothing off: the whole effect is scaled until its peak is 0.95. The amplitudes in the
// effects below therefore set the balance between the voices of one effect, not its loudness.
std::vector<float> Clipped(std::vector<float> samples)
{
    return Scaled(std::move(samples), kEffectPeak);
}

// The higher the partial, the softer it is and the faster it fades, which gives the ring of a
// struck bell.
std::vector<float> TargetHit()
{
    std::vector<float> s;
    Add(s, {0.0f, 0.5f, 880.0f, 880.0f, 0.35f, Wave::Sine, 7.0f});
    Add(s, {0.0f, 0.5f, 1320.0f, 1320.0f, 0.2f, Wave::Sine, 9.0f});
    Add(s, {0.0f, 0.3f, 2640.0f, 2640.0f, 0.08f, Wave::Sine, 14.0f});
    return Clipped(s);
}
std::vector<float> PullStart()
{
    std::vector<float> s;
    Add(s, {0.0f, 0.15f, 300.0f, 600.0f, 0.3f, Wave::Triangle, 4.0f});
    return Clipped(s);
}
// Filtered noise for the rush of air under a tone that drops from 900 to 300 Hz.
std::vector<float> Launch()
{
    std::vector<float> s;
    AddNoise(s, 0.0f, 0.25f, 0.5f, 0x5eed0008u);
    Add(s, {0.0f, 0.25f, 900.0f, 300.0f, 0.25f, Wave::Triangle, 5.0f});
    return Clipped(s);
}
std::vector<float> HitReaction()
{
    std::vector<float> s;
    Add(s, {0.0f, 0.35f, 520.0f, 260.0f, 0.4f, Wave::Sine, 5.0f, 0.06f});
    return Clipped(s);
}
// The table registers this and BumpHigh under the same sound id, so a bump has two variants; keep
// them alike in character.
std::vector<float> BumpLow()
{
    std::vector<float> s;
    Add(s, {0.0f, 0.2f, 140.0f, 90.0f, 0.5f, Wave::Sine, 14.0f});
    AddNoise(s, 0.0f, 0.08f, 0.3f, 0x5eed0010u);
    return Clipped(s);
}
std::vector<float> BumpHigh()
{
    std::vector<float> s;
    Add(s, {0.0f, 0.18f, 190.0f, 120.0f, 0.5f, Wave::Sine, 16.0f});
    AddNoise(s, 0.0f, 0.06f, 0.3f, 0x5eed0011u);
    return Clipped(s);
}
// The second voice enters 50 ms late, stays a fifth above the first (990 to 660, 1050 to 700) and
// ends together with it at 0.45 s.
std::vector<float> AreaEnter()
{
    std::vector<float> s;
    Add(s, {0.0f, 0.45f, 660.0f, 700.0f, 0.25f, Wave::Sine, 3.0f, 0.03f});
    Add(s, {0.05f, 0.4f, 990.0f, 1050.0f, 0.12f, Wave::Sine, 4.0f, 0.03f});
    return Clipped(s);
}
// Two separate notes, the second a fifth higher, with 10 ms of silence between them.
std::vector<float> Split()
{
    std::vector<float> s;
    Add(s, {0.0f, 0.08f, 700.0f, 700.0f, 0.35f, Wave::Square, 10.0f});
    Add(s, {0.09f, 0.08f, 1050.0f, 1050.0f, 0.35f, Wave::Square, 10.0f});
    return Clipped(s);
}
std::vector<float> Grow()
{
    std::vector<float> s;
    Add(s, {0.0f, 0.4f, 300.0f, 900.0f, 0.3f, Wave::Triangle, 2.0f});
    return Clipped(s);
}
// Grow's glide run backwards, with the rest unchanged so that the two sound like a pair.
std::vector<float> Shrink()
{
    std::vector<float> s;
    Add(s, {0.0f, 0.4f, 900.0f, 300.0f, 0.3f, Wave::Triangle, 2.0f});
    return Clipped(s);
}
std::vector<float> PlayerTrigger()
{
    std::vector<float> s;
    Add(s, {0.0f, 0.06f, 1500.0f, 1400.0f, 0.3f, Wave::Sine, 30.0f});
    return Clipped(s);
}
std::vector<float> Pickup()
{
    std::vector<float> s;
    const float notes[] = {660.0f, 880.0f, 1320.0f};
    // Notes start every 60 ms but last 100 ms, so each runs into the next and the whole takes 0.22
    // s.
    for (int i = 0; i < 3; ++i)
        Add(s, {0.06f * float(i), 0.1f, notes[i], notes[i], 0.3f, Wave::Square, 12.0f});
    return Clipped(s);
}
std::vector<float> BodyRemoved()
{
    std::vector<float> s;
    AddNoise(s, 0.0f, 0.08f, 0.4f, 0x5eed0019u);
    Add(s, {0.0f, 0.15f, 400.0f, 250.0f, 0.35f, Wave::Sine, 18.0f});
    return Clipped(s);
}
// The buttons' click: a bright tick over a short knock, gone in 60 ms.
std::vector<float> ButtonClick()
{
    std::vector<float> s;
    // The decay of 60 leaves under 3 percent by the end of the 60 ms.
    Add(s, {0.0f, 0.06f, 2200.0f, 1800.0f, 0.5f, Wave::Triangle, 60.0f});
    Add(s, {0.0f, 0.05f, 700.0f, 500.0f, 0.4f, Wave::Sine, 50.0f});
    AddNoise(s, 0.0f, 0.02f, 0.5f, 0x5eed0020u);
    return Clipped(s);
}
std::vector<float> MenuChime()
{
    std::vector<float> s;
    Add(s, {0.0f, 0.3f, 523.25f, 523.25f, 0.3f, Wave::Sine, 6.0f});
    Add(s, {0.1f, 0.35f, 783.99f, 783.99f, 0.3f, Wave::Sine, 6.0f});
    return Clipped(s);
}
std::vector<float> LevelEndFanfare()
{
    std::vector<float> s;
    const float notes[] = {523.25f, 659.25f, 783.99f, 1046.5f};
    // The first three notes overlap the following one by 20 ms; the last is held for half a second
    // with a slower decay and ends at 0.86 s.
    for (int i = 0; i < 4; ++i)
        Add(s,
            {0.12f * float(i), i == 3 ? 0.5f : 0.14f, notes[i], notes[i], 0.3f, Wave::Triangle, i == 3 ? 3.0f : 6.0f});
    return Clipped(s);
}

// Equal temperament from A4 = 440 Hz; 0 is middle C.
float Note(int semitonesFromC4)
{
    // Twelve steps double the frequency: 9 gives 440 Hz and -12 gives 130.8 Hz.
    return 261.63f * std::pow(2.0f, float(semitonesFromC4) / 12.0f);
}

// Bars of four beats at 120 per minute: half a second a beat.
constexpr float kBeat = 0.5f;
// Also sizes the chord and melody tables, with eight melody entries to the bar, so changing it
// means rewriting both loops' tables.
constexpr int kBars = 4;

// The loop's parts are placed across the stereo field: the chord's three
// voices left, centre and right, the bass in the middle, the lead to one side.
// -1 is left only, 1 right only; the middle keeps both at full level.
void AddPanned(StereoSamples& out, const std::vector<float>& part, float pan)
{
    // A pan of 0.4 gives 0.6 on the left and 1 on the right; 0 gives 1 on both.
    const float left = std::min(1.0f, 1.0f - pan), right = std::min(1.0f, 1.0f + pan);
    // Bounded by the left channel alone, so the right one must be at least as long.
    for (size_t i = 0; i < part.size() && i < out.left.size(); ++i)
    {
        out.left[i] += left * part[i];
        out.right[i] += right * part[i];
    }
}

// The loops peak lower than the effects: they lie under them in the mix.
constexpr float kMusicPeak = 0.8f;

// Builds each part as a mono buffer, folds it to the loop's length, pans it into the stereo result
// and finally scales the whole. The first note of a chord also serves as the bass, lowered by
// bassOctave octaves, so it should be the root.
StereoSamples Loop(const int (&chords)[kBars][3], const int (&melody)[kBars * 8], Wave lead, int bassOctave,
                   float leadPan)
{
    // Four bars of four half-second beats make eight seconds.
    const size_t length = size_t(kBars * 4 * kBeat * kRate);
    // Nothing may ring past the loop's end: a part's tail folds back onto its start.
    auto folded = [length](std::vector<float> part)
    {
        // Pads a part that ends early, or has no notes at all, with silence up to the loop's
        // length.
        part.resize(std::max(part.size(), length), 0.0f);
        for (size_t i = length; i < part.size(); ++i)
            part[i - length] += part[i];
        part.resize(length);
        return part;
    };
    // The chord's notes get a buffer each, because they are panned to different places.
    std::vector<float> voices[3], bass, tune;
    for (int bar = 0; bar < kBars; ++bar)
    {
        // Bar 2 starts at 4 s. Within a bar the bass notes last 0.9 s of the second between them,
        // and the lead's notes 0.225 s of each quarter second, so repeated notes stay apart.
        const float start = float(bar) * 4.0f * kBeat;
        // A held chord, each bar fading in and out so that the seam is quiet.
        for (int n = 0; n < 3; ++n)
            Add(voices[n],
                {start, 4.0f * kBeat, Note(chords[bar][n]), Note(chords[bar][n]), 0.07f, Wave::Triangle, 0.3f});
        // The bass on beats one and three.
        for (int beat = 0; beat < 4; beat += 2)
            Add(bass, {start + float(beat) * kBeat, 1.8f * kBeat, Note(chords[bar][0] - 12 * bassOctave),
                       Note(chords[bar][0] - 12 * bassOctave), 0.2f, Wave::Sine, 2.0f});
        // Eighth notes of the lead; below -20 a rest.
        for (int e = 0; e < 8; ++e)
            if (const int note = melody[bar * 8 + e]; note > -20)
                Add(tune, {start + float(e) * kBeat * 0.5f, kBeat * 0.45f, Note(note), Note(note), 0.12f, lead, 5.0f});
    }
    StereoSamples out;
    out.left.assign(length, 0.0f);
    out.right.assign(length, 0.0f);
    const float voicePans[3] = {-0.7f, 0.0f, 0.7f};
    for (int n = 0; n < 3; ++n)
        AddPanned(out, folded(voices[n]), voicePans[n]);
    AddPanned(out, folded(bass), 0.0f);
    AddPanned(out, folded(tune), leadPan);
    // One factor for both channels, taken from the louder, as scaling them separately would shift
    // the parts across the stereo field.
    const float peak = std::max(Peak(out.left), Peak(out.right));
    if (peak > 0.0f)
        for (std::vector<float>* channel : {&out.left, &out.right})
            for (float& v : *channel)
                v *= kMusicPeak / peak;
    return out;
}
} // namespace

StereoSamples SynthesizeMenuLoop()
{
    // C, A minor, F, G; a calm arpeggio.
    static const int chords[kBars][3] = {{0, 4, 7}, {-3, 0, 4}, {-7, -3, 0}, {-5, -1, 2}};
    // Eight entries to a bar, two bars to a row, in semitones from middle C; the closing -99 is a
    // rest before the loop starts over.
    static const int melody[kBars * 8] = {12, 7, 4,  7, 12, 7, 4, 7, 9, 4, 0,  4, 9, 4,  0,  4,
                                          5,  0, -3, 0, 5,  0, 9, 5, 7, 2, -1, 2, 7, 11, 14, -99};
    return Loop(chords, melody, Wave::Sine, 1, 0.4f);
}

StereoSamples SynthesizeLevelLoop()
{
    // A minor, F, C, G; a livelier pentatonic tune.
    static const int chords[kBars][3] = {{-3, 0, 4}, {-7, -3, 0}, {0, 4, 7}, {-5, -1, 2}};
    // The tune outlines the chords above bar by bar, so the two tables have to be changed
    // together.
    static const int melody[kBars * 8] = {9, -99, 12, 9,   7,  -99, 4, 7, 5, 9,   -99, 12, 9, 7,   5, -99,
                                          4, 7,   12, -99, 14, 12,  7, 4, 2, -99, 7,   9,  7, -99, 2, -99};
    // With the bass two octaves down, the opening A at -3 becomes -27, or 55 Hz; the lead leans
    // left here, where the menu's leans right.
    return Loop(chords, melody, Wave::Square, 2, -0.4f);
}

const std::vector<GameSound>& GameSounds()
{
    using Game::SoundId;
    // Built on the first call and shared afterwards. The entries hold pointers to the synthesis
    // functions, so no sound is computed here. Two entries may share an id, but each needs a file
    // name of its own, since writing a clip replaces the file of that name.
    static const std::vector<GameSound> sounds = {
        {int32_t(SoundId::TargetHit), "Target hit", "target-hit.wav", &TargetHit},
        {int32_t(SoundId::PullStart), "Pull start", "pull-start.wav", &PullStart},
        {int32_t(SoundId::Launch), "Launch", "launch.wav", &Launch},
        {int32_t(SoundId::HitReaction), "Hit reaction", "hit-reaction.wav", &HitReaction},
        {int32_t(SoundId::BumpReaction), "Bump low", "bump-low.wav", &BumpLow},
        {int32_t(SoundId::BumpReaction), "Bump high", "bump-high.wav", &BumpHigh},
        {int32_t(SoundId::AreaEnter), "Area enter", "area-enter.wav", &AreaEnter},
        {int32_t(SoundId::Split), "Split", "split.wav", &Split},
        {int32_t(SoundId::Grow), "Grow", "grow.wav", &Grow},
        {int32_t(SoundId::Shrink), "Shrink", "shrink.wav", &Shrink},
        {int32_t(SoundId::PlayerTrigger), "Player trigger", "player-trigger.wav", &PlayerTrigger},
        {int32_t(SoundId::Pickup), "Pickup", "pickup.wav", &Pickup},
        {int32_t(SoundId::BodyRemoved), "Body removed", "body-removed.wav", &BodyRemoved},
        {int32_t(SoundId::LevelSelectScreen), "Button click", "button-click.wav", &ButtonClick},
        {int32_t(SoundId::MenuScreen), "Menu", "menu.wav", &MenuChime},
        {int32_t(SoundId::LevelEndScreen), "Level end", "level-end.wav", &LevelEndFanfare},
    };
    return sounds;
}

namespace
{
// Writes the encoded sound under Audio in the data folder and returns a new clip that refers to
// it, or null with the reason in error, which may itself be null. The clip is created after the
// write, so a failure leaves no clip behind.
AudioClip* WriteSynthClip(const std::filesystem::path& dataFolder, const char* name, const char* file,
                          const std::vector<uint8_t>& wav, size_t frames, int channels, std::string* error)
{
    // The code is not looked at: if the folder cannot be made, opening the file fails and is
    // reported below.
    std::error_code ec;
    std::filesystem::create_directories(dataFolder / "Audio", ec);
    const std::filesystem::path target = dataFolder / "Audio" / file;
    {
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
        if (!out)
        {
            if (error != nullptr)
                *error = "cannot write " + target.string();
            return nullptr;
        }
    }
    AudioClip* clip = NewObject<AudioClip>(kMemAudio);
    clip->Reset();
    clip->SetName(name);
    clip->m_Frequency = kSampleSoundRate;
    clip->m_Channels = channels;
    clip->m_BitsPerSample = 16;
    // Frames, not single samples, so a stereo clip is not counted twice; divided in double and
    // narrowed at the end.
    clip->m_Length = float(double(frames) / kSampleSoundRate);
    clip->m_LoadType = kAudioClipDecompressOnLoad;
    clip->m_CompressionFormat = 0;
    clip->m_SubsoundIndex = 0;
    clip->m_PreloadAudioData = true;
    // Relative to the data folder, and has to name the same file as target above.
    clip->m_Resource.m_Source = (std::string("Audio/") + file).c_str();
    clip->m_Resource.m_Offset = 0;
    // In bytes: with the offset of 0 the clip covers the whole file.
    clip->m_Resource.m_Size = wav.size();
    return clip;
}
} // namespace

AudioClip* MakeSynthClip(const std::filesystem::path& dataFolder, const char* name, const char* file,
                         const std::vector<float>& samples, std::string* error)
{
    // One channel, so the number of samples is also the number of frames.
    return WriteSynthClip(dataFolder, name, file, EncodeWav16(samples, kSampleSoundRate), samples.size(), 1, error);
}

AudioClip* MakeSynthClip(const std::filesystem::path& dataFolder, const char* name, const char* file,
                         const StereoSamples& samples, std::string* error)
{
    // The shorter channel sets the length, which counts the frames that both channels have.
    return WriteSynthClip(dataFolder, name, file, EncodeWav16Stereo(samples.left, samples.right, kSampleSoundRate),
                          std::min(samples.left.size(), samples.right.size()), 2, error);
}
} // namespace databuild
