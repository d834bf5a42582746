// The mix itself: levels, pans, rates, groups, units, scheduling on the DSP
// clock, real and virtual channels.
#include "tests/Platform/fmod/FMODTestSupport.h"

#include <algorithm>
#include <memory>

using namespace fmodtest;

namespace
{
// Each test mixes a fixed number of blocks by hand and compares the resulting samples with values
// worked out from the sources, so nothing depends on timing or on an audio device being heard.
// Sources are mostly constants or ramps: a constant shows which gains were applied, a ramp shows
// which source frame is playing. The output is interleaved stereo in blocks of 256 frames at 48000
// Hz, so out[2 * i] is the left and out[2 * i + 1] the right sample of frame i. Channels that need
// settings are started paused, set up, then unpaused before the mix, which makes the settings hold
// from the first sample.
class MixerTest : public FMODTest
{
};

// Wraps interleaved float samples as a WAV, stores it among the in-memory files and opens it by
// the same name. Sounds that live side by side in one system get different names. The default mode
// is a flat, one-shot sound; tests of looping and 3D pass their own mode.
FMOD::Sound* PutAndOpen(TestSystem& system, const std::string& name, const std::vector<float>& samples, int channels,
                        int rate, FMOD_MODE mode = FMOD_2D | FMOD_LOOP_OFF)
{
    MemoryFiles::Get().Put(name, WavFloat(samples, channels, rate));
    return system.Open(name, mode);
}

TEST_F(MixerTest, SineAtVolumeAndPanGivesTheExpectedSamples)
{
    TestSystem system;
    const std::vector<float> mono = Sine(2048, 1, 440, 48000);
    // Twice as many floats as the mono sine for the same 2048 frames, with left and right
    // interleaved.
    const std::vector<float> stereo = Sine(2048, 2, 440, 48000);
    FMOD::Sound* monoSound = PutAndOpen(system, "mono.wav", mono, 1, 48000);
    FMOD::Sound* stereoSound = PutAndOpen(system, "stereo.wav", stereo, 2, 48000);
    // Balance: at 0 both sides are full; a side's level falls linearly to 0 at the far end.
    const struct
    {
        bool stereoSource;
        float volume, pan, left, right;
    } cases[] = {
        {false, 1.0f, 0.0f, 1.0f, 1.0f},  {false, 0.5f, 0.0f, 0.5f, 0.5f},  {false, 0.5f, 0.5f, 0.25f, 0.5f},
        {false, 1.0f, -1.0f, 1.0f, 0.0f}, {true, 0.25f, 0.0f, 0.25f, 0.25f}, {true, 1.0f, -0.5f, 1.0f, 0.5f},
    };
    for (const auto& c : cases)
    {
        // Started paused, so that volume and pan are in place before the first sample is mixed.
        FMOD::Channel* channel = system.Play(c.stereoSource ? stereoSound : monoSound, true);
        FMOD_ASSERT_OK(channel->setVolume(c.volume));
        FMOD_ASSERT_OK(channel->setPan(c.pan));
        FMOD_ASSERT_OK(channel->setPaused(false));
        // Four blocks are 1024 frames, half of the source, so no case reaches its end.
        const std::vector<float> out = system.Mix(4);
        for (size_t i = 0; i < 1024; ++i)
        {
            const float l = c.stereoSource ? stereo[2 * i] : mono[i];
            const float r = c.stereoSource ? stereo[2 * i + 1] : mono[i];
            ASSERT_FLOAT_EQ(out[2 * i], l * c.left) << "frame " << i << " pan " << c.pan;
            ASSERT_FLOAT_EQ(out[2 * i + 1], r * c.right) << "frame " << i << " pan " << c.pan;
        }
        // Without this the channel would play on and add itself to the next case's output.
        FMOD_ASSERT_OK(channel->stop());
    }
}

// At 24000 Hz the source advances half a frame per output frame, so 300 source frames last 600
// output frames. Output frame 5 is at source position 2.5 and must read 0.0025, between 0.002 and
// 0.003.
TEST_F(MixerTest, AHalfRateSoundIsInterpolatedAndPlaysTwiceAsLong)
{
    TestSystem system;
    std::vector<float> ramp(300);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i) / 1000.0f;
    FMOD::Sound* sound = PutAndOpen(system, "ramp.wav", ramp, 1, 24000);
    FMOD::Channel* channel = system.Play(sound);
    float frequency = 0;
    FMOD_ASSERT_OK(channel->getFrequency(&frequency));
    EXPECT_EQ(24000.0f, frequency);
    // Three blocks give 768 frames, enough to see the 600 that sound and the silence behind them.
    const std::vector<float> out = system.Mix(3);
    // Every second output frame lies halfway between two source frames.
    for (size_t i = 0; i + 2 < 598; ++i)
        ASSERT_NEAR(out[2 * i], (i / 2.0f) / 1000.0f, 1e-6f) << i;
    // Output frame 600 is the first past the end. The loop above stops at frame 595, short of the
    // place where the last source frame has no right-hand neighbour to interpolate with.
    EXPECT_EQ(0.0f, out[2 * 600]);
    // The end of the sound is noticed in the mix, but the handle is checked only after update,
    // which lets go of the finished channel.
    FMOD_ASSERT_OK(system->update());
    bool playing = true;
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, channel->isPlaying(&playing));
}

TEST_F(MixerTest, ANegativeFrequencyPlaysASampleBackwards)
{
    TestSystem system;
    std::vector<float> ramp(100);
    // Values run from 1 to 100, so the first source frame cannot be mistaken for the silence
    // expected after it.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i + 1);
    FMOD::Sound* sound = PutAndOpen(system, "ramp.wav", ramp, 1, 48000);
    FMOD::Channel* channel = system.Play(sound, true);
    // Playing backwards has to begin at the last frame, 99. From position 0 there would be nothing
    // left to play in that direction.
    FMOD_ASSERT_OK(channel->setPosition(99, FMOD_TIMEUNIT_PCM));
    FMOD_ASSERT_OK(channel->setFrequency(-48000.0f));
    FMOD_ASSERT_OK(channel->setPaused(false));
    const std::vector<float> out = system.Mix(1);
    for (int i = 0; i < 100; ++i)
        ASSERT_FLOAT_EQ(out[2 * i], 100.0f - i) << i;
    // Frames 99 down to 0 fill 100 output frames; past the start the channel is silent, just as
    // past the end when playing forwards.
    EXPECT_EQ(0.0f, out[2 * 100]);
}

// Both loop points are inclusive: 10 to 19 is a loop of 10 frames. Output frames 0 to 19 play
// straight through from the start of the sound, and from 20 on the loop repeats, so output frame
// 25 reads 10 + 5 % 10 = 15.
TEST_F(MixerTest, LoopingWrapsAtTheLoopPointsUntilLoopingIsTurnedOff)
{
    TestSystem system;
    std::vector<float> ramp(100);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i);
    FMOD::Sound* sound = PutAndOpen(system, "loop.wav", ramp, 1, 48000, FMOD_2D | FMOD_LOOP_NORMAL);
    FMOD_ASSERT_OK(sound->setLoopPoints(10, FMOD_TIMEUNIT_PCM, 19, FMOD_TIMEUNIT_PCM));
    FMOD::Channel* channel = system.Play(sound);
    std::vector<float> out = system.Mix(1);
    for (int i = 0; i < 256; ++i)
        ASSERT_FLOAT_EQ(out[2 * i], i < 20 ? i : 10 + (i - 20) % 10) << i;
    unsigned int position = 0;
    FMOD_ASSERT_OK(channel->getPosition(&position, FMOD_TIMEUNIT_PCM));
    // After 256 frames, 236 have been played since the first wrap: 10 + 236 % 10 = 16 is the next
    // frame to be heard.
    EXPECT_EQ(10u + (256 - 20) % 10, position);
    // With looping off the channel leaves the loop region and runs to the real end of the sound.
    // From position 16, source frame 99 comes out at output frame 83, and frame 84 is silent.
    FMOD_ASSERT_OK(channel->setMode(FMOD_LOOP_OFF));
    out = system.Mix(1);
    EXPECT_FLOAT_EQ(99.0f, out[2 * (99 - position)]);
    EXPECT_EQ(0.0f, out[2 * (100 - position)]);
    // A start behind the end is refused.
    EXPECT_EQ(FMOD_ERR_LOOP_POINTS, sound->setLoopPoints(20, FMOD_TIMEUNIT_PCM, 10, FMOD_TIMEUNIT_PCM));
    // The end is the index of the last frame played, so 100 is out of range for a sound of 100
    // frames, whose last index is 99.
    EXPECT_EQ(FMOD_ERR_LOOP_POINTS, sound->setLoopPoints(0, FMOD_TIMEUNIT_PCM, 100, FMOD_TIMEUNIT_PCM));
}

// The source is a constant 1, so each output sample is directly the product of the volumes between
// the channel and the output. The tree starts as master, a, b, and is then shortened step by step.
TEST_F(MixerTest, GroupVolumesMultiplyDownTheTree)
{
    TestSystem system;
    FMOD::Sound* sound = PutAndOpen(system, "dc.wav", Constant(4096, 1, 1.0f), 1, 48000);
    FMOD::ChannelGroup *master = nullptr, *a = nullptr, *b = nullptr;
    FMOD_ASSERT_OK(system->getMasterChannelGroup(&master));
    FMOD_ASSERT_OK(system->createChannelGroup("a", &a));
    FMOD_ASSERT_OK(system->createChannelGroup("b", &b));
    FMOD_ASSERT_OK(a->addGroup(b));
    FMOD::ChannelGroup* parent = nullptr;
    FMOD_ASSERT_OK(b->getParentGroup(&parent));
    EXPECT_EQ(a, parent);
    // Nothing has attached a to the master explicitly: a new group starts out below it.
    FMOD_ASSERT_OK(a->getParentGroup(&parent));
    EXPECT_EQ(master, parent);
    // b already hangs below a, so taking a as a child would close a ring.
    EXPECT_EQ(FMOD_ERR_GROUP_CYCLE, b->addGroup(a));
    FMOD_ASSERT_OK(master->setVolume(0.5f));
    FMOD_ASSERT_OK(a->setVolume(0.5f));
    FMOD_ASSERT_OK(b->setVolume(0.5f));
    FMOD::Channel* channel = system.Play(sound, true);
    FMOD_ASSERT_OK(channel->setChannelGroup(b));
    FMOD_ASSERT_OK(channel->setPaused(false));
    std::vector<float> out = system.Mix(1);
    // Master, a and b at 0.5 each: 0.5 * 0.5 * 0.5 = 0.125.
    EXPECT_FLOAT_EQ(0.125f, out[0]);
    // Index 511 is the right sample of frame 255, the last of the block, so the level holds to its
    // end.
    EXPECT_FLOAT_EQ(0.125f, out[511]);

    // Moving b to the master drops a's volume; releasing b moves its channel to the master.
    FMOD_ASSERT_OK(master->addGroup(b));
    // Only b and the master are left on the path: 0.5 * 0.5 = 0.25.
    out = system.Mix(1);
    EXPECT_FLOAT_EQ(0.25f, out[0]);
    // The channel outlives its group. It keeps playing under the master, so only the master's 0.5
    // remains.
    FMOD_ASSERT_OK(b->release());
    out = system.Mix(1);
    EXPECT_FLOAT_EQ(0.5f, out[0]);
    FMOD::ChannelGroup* now = nullptr;
    FMOD_ASSERT_OK(channel->getChannelGroup(&now));
    EXPECT_EQ(master, now);
    EXPECT_EQ(FMOD_ERR_GROUP_MASTER, master->release());
}

// Two channels play the same 0.25, one through the unit and one around it, so the sum shows which
// of them was processed. The counters of the unit show whether its callback ran at all, which the
// sum alone could not tell for a skipped block.
TEST_F(MixerTest, AUnitInAGroupProcessesItsMixOncePerBlockOnTheMixingThread)
{
    TestSystem system;
    FMOD::Sound* sound = PutAndOpen(system, "dc.wav", Constant(8192, 1, 0.25f), 1, 48000);
    FMOD::ChannelGroup* group = nullptr;
    FMOD_ASSERT_OK(system->createChannelGroup("fx", &group));
    RecordingUnit unit;
    // The second argument is the factor the unit applies to its input, here doubling it.
    FMOD::DSP* dsp = unit.Create(system.get(), 2.0f);
    FMOD_ASSERT_OK(group->addDSP(dsp));
    FMOD::Channel* inGroup = system.Play(sound, true);
    FMOD_ASSERT_OK(inGroup->setChannelGroup(group));
    FMOD_ASSERT_OK(inGroup->setPaused(false));
    system.Play(sound); // in the master group: not processed by the unit

    std::vector<float> out = system.Mix(3);
    // One call per block, however many channels feed the group.
    EXPECT_EQ(3, unit.reads.load());
    EXPECT_EQ(256u, unit.lastLength.load());
    // The unit sees the group's stereo mix, although the source is mono.
    EXPECT_EQ(2, unit.lastInChannels.load());
    EXPECT_EQ(2, unit.lastOutChannels.load());
    EXPECT_EQ(3, unit.inMixerContext.load()); // MixBlocks' caller is the mixing thread
    // The group gives 0.25 * 2 = 0.5 and the channel beside it 0.25, together 0.75. Had the unit
    // also caught the other channel, the result would be 1.
    EXPECT_FLOAT_EQ(0.25f * 2 + 0.25f, out[0]);
    // The same thread counts as the mixing thread only while it is inside a mix.
    EXPECT_FALSE(FMOD::testing::OnMixerThread(system.get()));

    // A bypassed unit passes its input on unchanged: 0.25 + 0.25 = 0.5. Its callback is not
    // called, so the count stays at 3.
    FMOD_ASSERT_OK(dsp->setBypass(true));
    out = system.Mix(1);
    EXPECT_FLOAT_EQ(0.5f, out[0]);
    EXPECT_EQ(3, unit.reads.load());

    // Taken out of the chain, the group's mix goes straight to the group's head.
    FMOD_ASSERT_OK(dsp->setBypass(false));
    // Bypass was cleared first, so that the unchanged read count below can only come from the unit
    // being out of the chain.
    FMOD_ASSERT_OK(dsp->remove());
    out = system.Mix(1);
    EXPECT_FLOAT_EQ(0.5f, out[0]);
    EXPECT_EQ(3, unit.reads.load());
    FMOD_ASSERT_OK(dsp->release());
}

// After addDSP the chain reads, from the end backwards: output, head of the master group, the
// unit, and the mix that fed the head before. The test walks it through getInput and getOutput,
// then rewires it and checks what is heard by the unit.
TEST_F(MixerTest, TheGraphAnswersTheQueriesOfTheRouting)
{
    TestSystem system;
    FMOD::ChannelGroup* master = nullptr;
    FMOD_ASSERT_OK(system->getMasterChannelGroup(&master));
    RecordingUnit unit;
    FMOD::DSP* dsp = unit.Create(system.get());
    FMOD_ASSERT_OK(master->addDSP(dsp, nullptr));
    FMOD::DSP *head = nullptr, *output = nullptr, *first = nullptr, *mix = nullptr;
    FMOD_ASSERT_OK(master->getDSPHead(&head));
    FMOD_ASSERT_OK(head->getOutput(0, &output));
    FMOD_ASSERT_OK(head->getInput(0, &first));
    // A unit added to a group is placed directly below the group's head.
    EXPECT_EQ(dsp, first);
    // What the unit now takes as its input is the node that collects the group's channels.
    FMOD_ASSERT_OK(first->getInput(0, &mix));
    int inputs = 0;
    FMOD_ASSERT_OK(output->getNumInputs(&inputs));
    EXPECT_EQ(1, inputs);
    char name[32];
    FMOD_ASSERT_OK(output->getInfo(name));
    EXPECT_STREQ("Output", name);
    FMOD_ASSERT_OK(dsp->getInfo(name));
    EXPECT_STREQ("Recording", name);
    FMOD::DSP* none = nullptr;
    // Input indices start at 0, so with one input the index 1 is already out of range.
    EXPECT_EQ(FMOD_ERR_UNIT_INPUT, output->getInput(1, &none));
    // mix reaches head through the unit, so feeding head back into mix would make the graph
    // circular.
    EXPECT_EQ(FMOD_ERR_UNIT_CYCLE, mix->addInput(head));

    // A unit moved to the output's inputs still reaches the output once.
    FMOD_ASSERT_OK(dsp->disconnectAll(false, true));
    // The call before cut only the unit's outputs and left mix as its input. Connected here, the
    // unit feeds the output beside the master's head.
    FMOD_ASSERT_OK(output->addInput(dsp));
    FMOD_ASSERT_OK(output->getNumInputs(&inputs));
    // The head at index 0 and the unit at index 1.
    EXPECT_EQ(2, inputs);
    system.Mix(2);
    // Two blocks, two reads: the unit is still run once per block on its new path.
    EXPECT_EQ(2, unit.reads.load());
    // Released, a unit hands its inputs to its outputs, like remove.
    FMOD_ASSERT_OK(dsp->release());
    FMOD::DSP* second = nullptr;
    FMOD_ASSERT_OK(output->getInput(1, &second));
    // mix takes over the place the unit had among the output's inputs, index 1.
    EXPECT_EQ(mix, second);
}

TEST_F(MixerTest, AUnitPlayedAsASoundRunsOnSilenceAndTakesTheChannelsVolume)
{
    TestSystem system;
    // Adds 1 to its input instead of writing 1, so anything other than silence arriving at the
    // unit would show in the output.
    struct Tone
    {
        static FMOD_RESULT Read(FMOD_DSP_STATE*, float* in, float* out, unsigned int length, int, int channels)
        {
            // length counts frames; the buffers are interleaved and hold length * channels floats.
            for (unsigned int i = 0; i < length * channels; ++i)
                out[i] = in[i] + 1.0f;
            return FMOD_OK;
        }
    };
    // Zero-initialised, so every callback and parameter other than read is left unset.
    FMOD_DSP_DESCRIPTION d{};
    d.read = &Tone::Read;
    FMOD::DSP* dsp = nullptr;
    FMOD_ASSERT_OK(system->createDSP(&d, &dsp));
    FMOD::Channel* channel = nullptr;
    FMOD_ASSERT_OK(system->playDSP(FMOD_CHANNEL_FREE, dsp, true, &channel));
    float frequency = 0;
    FMOD_ASSERT_OK(channel->getFrequency(&frequency));
    // A unit has no rate of its own like a sound file has; its channel reports the output rate.
    EXPECT_EQ(48000.0f, frequency);
    FMOD_ASSERT_OK(channel->setVolume(0.5f));
    FMOD_ASSERT_OK(channel->setPaused(false));
    // Silence plus 1 at volume 0.5 gives 0.5, in the first sample and still in the last one of the
    // second block.
    const std::vector<float> out = system.Mix(2);
    EXPECT_FLOAT_EQ(0.5f, out[0]);
    EXPECT_FLOAT_EQ(0.5f, out.back());
    // Releasing the unit ends its channel.
    FMOD_ASSERT_OK(channel->setCallback(EndLog::Callback));
    // Releasing ends the channel on the spot: the end callback has run and the handle is invalid
    // without an update in between.
    FMOD_ASSERT_OK(dsp->release());
    EXPECT_EQ(1u, EndLog::Get().channels.size());
    bool playing;
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, channel->isPlaying(&playing));
}

// The clock counts output frames. With 512 already mixed, the start at 812 and the end at 1212
// fall on frames 300 and 700 of the next mix. Neither is a multiple of 256, so both have to be
// honoured inside a block: the start at frame 44 of the second block, the end at frame 188 of the
// third.
TEST_F(MixerTest, AScheduledStartAndEndLandOnExactSamplesOfTheDSPClock)
{
    TestSystem system;
    FMOD::Sound* sound = PutAndOpen(system, "dc.wav", Constant(48000, 1, 1.0f), 1, 48000);
    EXPECT_EQ(0u, system.Clock());
    system.Mix(2);
    EXPECT_EQ(512u, system.Clock());
    FMOD::Channel* channel = system.Play(sound, true);
    FMOD_ASSERT_OK(channel->setCallback(EndLog::Callback));
    const uint64_t start = 512 + 300, end = 512 + 700;
    // The clock value is 64 bits wide and passed as high and low halves. These values fit in the
    // low half, so the high one is 0.
    FMOD_ASSERT_OK(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 0, static_cast<unsigned int>(start)));
    FMOD_ASSERT_OK(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, 0, static_cast<unsigned int>(end)));
    // hi starts at 1 so that the 0 expected below must have been written by getDelay.
    unsigned int hi = 1, lo = 0;
    FMOD_ASSERT_OK(channel->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo));
    EXPECT_EQ(0u, hi);
    EXPECT_EQ(start, lo);
    FMOD_ASSERT_OK(channel->setPaused(false));
    bool playing = false;
    FMOD_ASSERT_OK(channel->isPlaying(&playing));
    EXPECT_TRUE(playing); // waiting for its start still counts as playing
    const std::vector<float> out = system.Mix(4);
    // The start frame is the first heard and the end frame the first silent: 400 frames sound.
    for (size_t i = 0; i < 1024; ++i)
        ASSERT_EQ(i >= 300 && i < 700 ? 1.0f : 0.0f, out[2 * i]) << i;
    EXPECT_TRUE(EndLog::Get().channels.empty()); // END waits for update
    FMOD_ASSERT_OK(channel->isPlaying(&playing));
    // The channel no longer plays, yet its handle still answers; it is given up in update,
    // together with the END callback.
    EXPECT_FALSE(playing);
    FMOD_ASSERT_OK(system->update());
    // A fatal check, since the next line reads the first entry.
    ASSERT_EQ(1u, EndLog::Get().channels.size());
    EXPECT_EQ(channel, EndLog::Get().channels[0]);
}

// The system is new, so clock 100 is frame 100 of the first mix. Frames 0 to 99 play the values 1
// to 100, then the channel is paused as if by setPaused. Its position stays at source frame 100,
// so the first sample after resuming is 101: nothing is skipped or repeated.
TEST_F(MixerTest, APauseDelayPausesAtItsSampleAndTheChannelResumesFromThere)
{
    TestSystem system;
    std::vector<float> ramp(4096);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i + 1);
    FMOD::Sound* sound = PutAndOpen(system, "ramp.wav", ramp, 1, 48000);
    FMOD::Channel* channel = system.Play(sound, true);
    FMOD_ASSERT_OK(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_PAUSE, 0, 100));
    FMOD_ASSERT_OK(channel->setPaused(false));
    std::vector<float> out = system.Mix(1);
    EXPECT_FLOAT_EQ(100.0f, out[2 * 99]);
    EXPECT_EQ(0.0f, out[2 * 100]);
    bool paused = false;
    FMOD_ASSERT_OK(channel->getPaused(&paused));
    EXPECT_TRUE(paused);
    // The pause time has passed by now, at clock 256, and does not stop the channel again.
    FMOD_ASSERT_OK(channel->setPaused(false));
    out = system.Mix(1);
    EXPECT_FLOAT_EQ(101.0f, out[0]);
}

// Four channels compete for two real voices. A lower priority number wins first; volume decides
// only between equal priorities. Virtual channels are not mixed, but their positions advance like
// those of real ones.
TEST_F(MixerTest, OnlyTheMostImportantChannelsAreMixedAndTheOthersKeepTime)
{
    SystemOptions options;
    // The number of channels that are really mixed; maxChannels below limits how many can exist at
    // all, virtual ones included.
    options.softwareChannels = 2;
    options.maxChannels = 4;
    TestSystem system(options);
    FMOD::Sound* sound = PutAndOpen(system, "dc.wav", Constant(48000, 1, 1.0f), 1, 48000);
    const struct
    {
        int priority;
        float volume;
    } setup[] = {{128, 0.001f}, {128, 0.1f}, {10, 0.01f}, {200, 0.5f}};
    FMOD::Channel* channels[4];
    for (int i = 0; i < 4; ++i)
    {
        channels[i] = system.Play(sound, true);
        FMOD_ASSERT_OK(channels[i]->setPriority(setup[i].priority));
        FMOD_ASSERT_OK(channels[i]->setVolume(setup[i].volume));
        FMOD_ASSERT_OK(channels[i]->setPaused(false));
    }
    FMOD::Channel* extra = nullptr;
    // All four channels are taken, and none of them is given up for the new one: the call fails
    // and leaves no channel behind.
    EXPECT_EQ(FMOD_ERR_CHANNEL_ALLOC, system->playSound(FMOD_CHANNEL_FREE, sound, false, &extra));
    EXPECT_EQ(nullptr, extra);
    std::vector<float> out = system.Mix(1);
    // Priority 10 first, then the louder of the two at 128; the loud one at 200 is virtual.
    EXPECT_FLOAT_EQ(0.01f + 0.1f, out[0]);
    const bool expectVirtual[] = {true, false, false, true};
    for (int i = 0; i < 4; ++i)
    {
        bool isVirtual = false;
        FMOD_ASSERT_OK(channels[i]->isVirtual(&isVirtual));
        EXPECT_EQ(expectVirtual[i], isVirtual) << i;
        unsigned int position = 0;
        FMOD_ASSERT_OK(channels[i]->getPosition(&position, FMOD_TIMEUNIT_PCM));
        // Every channel has moved by one block, the two virtual ones too.
        EXPECT_EQ(256u, position) << i;
    }
    // Stopping a real channel lets the next one in.
    FMOD_ASSERT_OK(channels[2]->stop());
    // The two channels at priority 128 are now real. The one at 200 stays virtual although its
    // volume of 0.5 is far above theirs.
    out = system.Mix(1);
    EXPECT_FLOAT_EQ(0.1f + 0.001f, out[0]);
    FMOD::Channel* again = nullptr;
    // The stopped channel's place can be used again.
    FMOD_EXPECT_OK(system->playSound(FMOD_CHANNEL_FREE, sound, true, &again));
}

// Muting silences a channel but lets it run on; pausing also holds its position. After one block
// the muted channel is at frame 256, the paused one still at 0.
TEST_F(MixerTest, MutedAndPausedChannelsAreNotHeard)
{
    TestSystem system;
    FMOD::Sound* sound = PutAndOpen(system, "dc.wav", Constant(4096, 1, 1.0f), 1, 48000);
    FMOD::Channel* muted = system.Play(sound);
    FMOD_ASSERT_OK(muted->setMute(true));
    FMOD::Channel* paused = system.Play(sound, true);
    std::vector<float> out = system.Mix(1);
    EXPECT_EQ(0.0f, out[0]);
    unsigned int position = 1;
    FMOD_ASSERT_OK(paused->getPosition(&position, FMOD_TIMEUNIT_PCM));
    EXPECT_EQ(0u, position);
    FMOD_ASSERT_OK(muted->getPosition(&position, FMOD_TIMEUNIT_PCM));
    EXPECT_EQ(256u, position);
}

// The answer Rolloff gives. The test changes it between updates to tell a fresh callback from a
// gain kept from earlier, and sets it back to 0.5 at its end, since it outlives the test.
float RolloffGain = 0.5f;
// Channel and distance of each call, in order. It outlives a test, so it is cleared before the
// callback is installed.
std::vector<std::pair<FMOD_CHANNEL*, float>> RolloffCalls;

float Rolloff(FMOD_CHANNEL* channel, float distance)
{
    RolloffCalls.push_back({channel, distance});
    return RolloffGain;
}

// The source at (3, 0, 4) is 5 units away, and its sideways share 3 / 5 = 0.6 becomes the pan. The
// gain comes from the callback alone. Each later section changes one setting and keeps the ones
// before it, so their order matters.
TEST_F(MixerTest, ThreeDChannelsTakeTheRolloffCallbacksGainAndPanByDirection)
{
    TestSystem system;
    RolloffCalls.clear();
    FMOD_ASSERT_OK(system->set3DRolloffCallback(Rolloff));
    FMOD::Sound* sound = PutAndOpen(system, "dc.wav", Constant(48000, 1, 1.0f), 1, 48000, FMOD_3D | FMOD_LOOP_OFF);
    const FMOD_VECTOR listener{0, 0, 0}, forward{0, 0, 1}, up{0, 1, 0};
    // The listener looks along +z with +y up, which puts +x on the right.
    FMOD_ASSERT_OK(system->set3DListenerAttributes(0, &listener, nullptr, &forward, &up));
    FMOD::Channel* channel = system.Play(sound, true);
    const FMOD_VECTOR right{3, 0, 4};
    FMOD_ASSERT_OK(channel->set3DAttributes(&right, nullptr));
    FMOD_ASSERT_OK(channel->setPaused(false)); // the first placement happens here
    ASSERT_EQ(1u, RolloffCalls.size());
    EXPECT_EQ(channel, RolloffCalls[0].first);
    EXPECT_FLOAT_EQ(5.0f, RolloffCalls[0].second);
    // Left is 0.5 * (1 - 0.6) = 0.2, right is 0.5.
    std::vector<float> out = system.Mix(1);
    // Pan 0.6 to the right: left 0.4 of the gain, right all of it.
    EXPECT_NEAR(0.5f * 0.4f, out[0], 1e-6f);
    EXPECT_NEAR(0.5f, out[1], 1e-6f);

    // Half 2D: the levels are halfway between the 2D and the placed ones.
    FMOD_ASSERT_OK(channel->set3DPanLevel(0.5f));
    // The 2D levels are 1 on both sides, without the callback's gain. Left: 0.5 * 1 + 0.5 * 0.2 =
    // 0.6; right: 0.5 * 1 + 0.5 * 0.5 = 0.75.
    out = system.Mix(1);
    EXPECT_NEAR(0.5f * 1.0f + 0.5f * 0.2f, out[0], 1e-6f);
    EXPECT_NEAR(0.5f * 1.0f + 0.5f * 0.5f, out[1], 1e-6f);

    // Full spread centres it; update asks the callback again.
    FMOD_ASSERT_OK(channel->set3DPanLevel(1.0f));
    FMOD_ASSERT_OK(channel->set3DSpread(360.0f));
    RolloffGain = 0.25f;
    FMOD_ASSERT_OK(system->update());
    // One call from unpausing and one from this update: changing the pan level and the spread
    // reused the gain already known.
    EXPECT_EQ(2u, RolloffCalls.size());
    out = system.Mix(1);
    EXPECT_NEAR(0.25f, out[0], 1e-6f);
    EXPECT_NEAR(0.25f, out[1], 1e-6f);

    // Facing away from the listener, beyond the outer cone: the outside volume.
    FMOD_VECTOR away = right;
    // The cone points along (3, 0, 4), from the listener through the source and onwards, so the
    // listener is straight behind it.
    FMOD_ASSERT_OK(channel->set3DConeOrientation(&away));
    // The angles are full widths: an outer cone of 180 degrees reaches 90 to each side. The
    // listener, at 180 degrees from the axis, gets the outside volume, 0.25 * 0.2 = 0.05.
    FMOD_ASSERT_OK(channel->set3DConeSettings(90.0f, 180.0f, 0.2f));
    FMOD_ASSERT_OK(system->update());
    out = system.Mix(1);
    EXPECT_NEAR(0.25f * 0.2f, out[0], 1e-6f);
    RolloffGain = 0.5f;

    // Each value breaks a limit: a spread above 360 degrees, a pan level above 1, a minimum
    // distance beyond the maximum.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, channel->set3DSpread(400.0f));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, channel->set3DPanLevel(1.5f));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, channel->set3DMinMaxDistance(5.0f, 1.0f));
}

// The source is 100 units ahead and comes towards the listener at 34 units a second. A raised
// pitch means more source frames per block, so the position after one block measures it, with no
// need to analyse the sound.
TEST_F(MixerTest, AnApproachingSourceIsRaisedInPitch)
{
    TestSystem system;
    std::vector<float> ramp(48000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i);
    FMOD::Sound* sound = PutAndOpen(system, "ramp.wav", ramp, 1, 48000, FMOD_3D | FMOD_LOOP_OFF);
    // Doppler scale, distance factor and rolloff scale at 1: speeds count as metres per second and
    // the shift is not exaggerated.
    FMOD_ASSERT_OK(system->set3DSettings(1.0f, 1.0f, 1.0f));
    FMOD::Channel* channel = system.Play(sound, true);
    const FMOD_VECTOR position{0, 0, 100}, velocity{0, 0, -34};
    FMOD_ASSERT_OK(channel->set3DAttributes(&position, &velocity));
    FMOD_ASSERT_OK(channel->setPaused(false));
    system.Mix(1);
    unsigned int frames = 0;
    FMOD_ASSERT_OK(channel->getPosition(&frames, FMOD_TIMEUNIT_PCM));
    // c / (c - v) with c = 340, v = 34.
    EXPECT_NEAR(256 * 340.0 / 306.0, frames, 1.0);
}
} // namespace

// A unit that adds a constant to whatever reaches it: sound from silence.
struct Offset
{
    // Adds to the input rather than replacing it, so that a wrong or stale input buffer changes
    // the result.
    static FMOD_RESULT Read(FMOD_DSP_STATE*, float* in, float* out, unsigned int length, int, int channels)
    {
        for (unsigned int i = 0; i < length * channels; ++i)
            out[i] = in[i] + 0.25f;
        return FMOD_OK;
    }
    // Returns a unit the caller has to release. It checks with EXPECT because the ASSERT macros
    // can only be used in functions returning void.
    static FMOD::DSP* Create(FMOD::System* system)
    {
        FMOD_DSP_DESCRIPTION d{};
        d.read = &Read;
        FMOD::DSP* dsp = nullptr;
        EXPECT_EQ(FMOD_OK, system->createDSP(&d, &dsp));
        return dsp;
    }
};

// Units run every block wherever they sit, with or without channels below
// them, and what they make passes through the volumes above them.
TEST_F(MixerTest, AUnitMakesSoundFromSilenceWhereverItSits)
{
    enum Place
    {
        kMaster,
        kEmptyGroup,
        kEmptyGroupUnderQuietGroup,
        kBesideAPlayingGroup,
    };
    // The unit's 0.25 is scaled by each volume between it and the output: untouched in the master,
    // 0.125 in a group at 0.5, 0.0625 with a second group at 0.5 above. Beside a playing group,
    // that group's 0.125 is added to 0.125.
    const struct
    {
        Place place;
        float expected;
    } cases[] = {
        {kMaster, 0.25f},
        {kEmptyGroup, 0.25f * 0.5f},
        {kEmptyGroupUnderQuietGroup, 0.25f * 0.5f * 0.5f},
        {kBesideAPlayingGroup, 0.25f * 0.5f + 0.125f},
    };
    for (const auto& c : cases)
    {
        // A new system per case, so no group or unit of an earlier case is in the graph.
        TestSystem system;
        FMOD::ChannelGroup* master = nullptr;
        FMOD_ASSERT_OK(system->getMasterChannelGroup(&master));
        FMOD::ChannelGroup *group = nullptr, *outer = nullptr, *playing = nullptr;
        FMOD_ASSERT_OK(system->createChannelGroup("unit", &group));
        FMOD_ASSERT_OK(group->setVolume(0.5f));
        if (c.place == kEmptyGroupUnderQuietGroup)
        {
            FMOD_ASSERT_OK(system->createChannelGroup("outer", &outer));
            FMOD_ASSERT_OK(outer->setVolume(0.5f));
            FMOD_ASSERT_OK(outer->addGroup(group));
        }
        if (c.place == kBesideAPlayingGroup)
        {
            FMOD_ASSERT_OK(system->createChannelGroup("playing", &playing));
            FMOD::Sound* sound = PutAndOpen(system, "dc.wav", Constant(4096, 1, 0.125f), 1, 48000);
            FMOD::Channel* channel = system.Play(sound, true);
            FMOD_ASSERT_OK(channel->setChannelGroup(playing));
            FMOD_ASSERT_OK(channel->setPaused(false));
        }
        FMOD::DSP* dsp = Offset::Create(system.get());
        FMOD_ASSERT_OK((c.place == kMaster ? master : group)->addDSP(dsp));
        // Several blocks, because a buffer not cleared between them would make the added 0.25 pile
        // up from block to block.
        for (int block = 0; block < 3; ++block)
        {
            const std::vector<float> out = system.Mix(1);
            ASSERT_FLOAT_EQ(c.expected, out.front()) << "place " << c.place << " block " << block;
            ASSERT_FLOAT_EQ(c.expected, out.back()) << "place " << c.place << " block " << block;
        }
        FMOD_ASSERT_OK(dsp->release());
    }
}

// A group that falls silent adds nothing of what it mixed before, and is
// heard again from the block it sounds in, from the sample it starts at.
TEST_F(MixerTest, AGroupThatFallsSilentAndSoundsAgainGivesOnlyThisBlocksMix)
{
    TestSystem system;
    // The two levels differ, so each sum tells which groups were heard: 0.375 both, 0.25 only a,
    // 0.125 only b.
    FMOD::Sound* a = PutAndOpen(system, "a.wav", Constant(48000, 1, 0.25f), 1, 48000);
    FMOD::Sound* b = PutAndOpen(system, "b.wav", Constant(48000, 1, 0.125f), 1, 48000);
    FMOD::ChannelGroup *groupA = nullptr, *groupB = nullptr;
    FMOD_ASSERT_OK(system->createChannelGroup("a", &groupA));
    FMOD_ASSERT_OK(system->createChannelGroup("b", &groupB));
    FMOD::Channel* channelA = system.Play(a, true);
    FMOD::Channel* channelB = system.Play(b, true);
    FMOD_ASSERT_OK(channelA->setChannelGroup(groupA));
    FMOD_ASSERT_OK(channelB->setChannelGroup(groupB));
    FMOD_ASSERT_OK(channelA->setPaused(false));
    FMOD_ASSERT_OK(channelB->setPaused(false));
    // back() is the last sample of the block, so a change must hold for all of it.
    EXPECT_FLOAT_EQ(0.375f, system.Mix(1).back());
    FMOD_ASSERT_OK(channelA->setPaused(true));
    EXPECT_FLOAT_EQ(0.125f, system.Mix(1).back()) << "group a is silent";
    FMOD_ASSERT_OK(channelB->setPaused(true));
    EXPECT_FLOAT_EQ(0.0f, system.Mix(1).back()) << "both are silent";
    FMOD_ASSERT_OK(channelA->setPaused(false));
    EXPECT_FLOAT_EQ(0.25f, system.Mix(1).back()) << "group a again, b still silent";

    // Starting 100 samples into the next block.
    FMOD_ASSERT_OK(channelA->setPaused(true));
    // The clock stands at the first frame of the next block, so this start lies at its frame 100.
    const uint64_t start = system.Clock() + 100;
    FMOD_ASSERT_OK(channelB->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, static_cast<unsigned int>(start >> 32),
                                      static_cast<unsigned int>(start)));
    FMOD_ASSERT_OK(channelB->setPaused(false));
    // The 100 frames before the start must be real zeros, not remains of what the group's buffer
    // held in earlier blocks.
    const std::vector<float> out = system.Mix(1);
    for (size_t frame = 0; frame < 256; ++frame)
        ASSERT_FLOAT_EQ(frame < 100 ? 0.0f : 0.125f, out[2 * frame]) << frame;
}

// Which channels are real follows the volumes of the groups they play in,
// as the volumes change.
TEST_F(MixerTest, TheRealChannelFollowsChangesOfItsGroupsVolumes)
{
    SystemOptions options;
    // With one real voice, what is heard is either a or b, not a sum.
    options.softwareChannels = 1;
    TestSystem system(options);
    FMOD::Sound* a = PutAndOpen(system, "a.wav", Constant(48000, 1, 0.5f), 1, 48000);
    FMOD::Sound* b = PutAndOpen(system, "b.wav", Constant(48000, 1, 0.25f), 1, 48000);
    FMOD::ChannelGroup *outer = nullptr, *groupA = nullptr, *groupB = nullptr;
    FMOD_ASSERT_OK(system->createChannelGroup("outer", &outer));
    FMOD_ASSERT_OK(system->createChannelGroup("a", &groupA));
    FMOD_ASSERT_OK(system->createChannelGroup("b", &groupB));
    // Only a's group goes below outer, so changes to outer shift the balance between the two
    // channels.
    FMOD_ASSERT_OK(outer->addGroup(groupA));
    FMOD::Channel* channelA = system.Play(a, true);
    FMOD::Channel* channelB = system.Play(b, true);
    FMOD_ASSERT_OK(channelA->setChannelGroup(groupA));
    FMOD_ASSERT_OK(channelB->setChannelGroup(groupB));
    // The choice goes by volume along the groups, 0.8 against 0.6 at the start. The different
    // sample levels then identify the winner: a is heard as 0.5 * 0.8 = 0.4, b as 0.25 * 0.6 =
    // 0.15.
    FMOD_ASSERT_OK(channelA->setVolume(0.8f));
    FMOD_ASSERT_OK(channelB->setVolume(0.6f));
    FMOD_ASSERT_OK(channelA->setPaused(false));
    FMOD_ASSERT_OK(channelB->setPaused(false));
    // Each step builds on the state the previous ones left. With outer at 0.5, a counts 0.8 * 0.5
    // = 0.4 and loses to 0.6. Moving its group below groupB, at volume 1, brings it back to 0.8,
    // and moving the channel itself into outer lowers it to 0.4 again.
    const struct
    {
        const char* change;
        std::function<void()> apply;
        float heard;
    } steps[] = {
        {"none: a is louder", [] {}, 0.5f * 0.8f},
        {"a's own group quieter", [&] { FMOD_ASSERT_OK(groupA->setVolume(0.5f)); }, 0.25f * 0.6f},
        {"a's own group back", [&] { FMOD_ASSERT_OK(groupA->setVolume(1.0f)); }, 0.5f * 0.8f},
        {"a's outer group quieter", [&] { FMOD_ASSERT_OK(outer->setVolume(0.5f)); }, 0.25f * 0.6f},
        {"a moved out of the outer group", [&] { FMOD_ASSERT_OK(groupB->addGroup(groupA)); }, 0.5f * 0.8f},
        {"a moved into the outer group", [&] { FMOD_ASSERT_OK(channelA->setChannelGroup(outer)); }, 0.25f * 0.6f},
        {"the outer group back", [&] { FMOD_ASSERT_OK(outer->setVolume(1.0f)); }, 0.5f * 0.8f},
    };
    for (const auto& step : steps)
    {
        step.apply();
        system.Mix(1); // the block that chooses
        // Only the block after the choice is checked, so a change of voice during the first one
        // does not disturb the result.
        EXPECT_FLOAT_EQ(step.heard, system.Mix(1).back()) << step.change;
    }
}

// Groups side by side under one parent, each mixed its own way (one channel,
// two, a volume, a unit, a sub-group): the parent hears each exactly once,
// whatever the order, and as they fall silent and sound again.
TEST_F(MixerTest, SiblingGroupsAddUpOnceEachWhateverTheirMakeUp)
{
    enum Kind
    {
        kOne,       // one channel of 0.25
        kTwo,       // channels of 0.125 and 0.0625
        kQuiet,     // one channel of 0.5 at group volume 0.5
        kUnit,      // one channel of 0.03125 through a unit doubling it
        kWithChild, // a channel of 0.0078125 and a sub-group with one of 0.015625
    };
    // What each kind adds to the output, indexed by Kind. The values are sums of powers of two, so
    // adding them in a different order gives the same float, and a group heard twice or not at all
    // changes the sum.
    const float level[] = {0.25f, 0.125f + 0.0625f, 0.25f, 0.0625f, 0.0078125f + 0.015625f};
    // Orders are varied on purpose, including the same pair both ways round, so that each kind of
    // group is tried first as well as after others.
    const std::vector<std::vector<Kind>> cases = {
        {kOne, kTwo}, {kTwo, kOne}, {kOne, kQuiet, kUnit}, {kWithChild, kOne}, {kUnit, kTwo, kWithChild, kQuiet, kOne},
    };
    for (const std::vector<Kind>& kinds : cases)
    {
        TestSystem system;
        // One sound per level, shared by all channels that play it.
        std::map<float, FMOD::Sound*> sounds;
        auto sound = [&](float value) {
            // The lookup inserts a null entry for a new level, so sounds.size() already counts it
            // and each file gets its own number.
            FMOD::Sound*& s = sounds[value];
            if (s == nullptr)
                s = PutAndOpen(system, "dc" + std::to_string(sounds.size()) + ".wav", Constant(48000, 1, value), 1,
                               48000);
            return s;
        };
        // Held by pointer so that a unit keeps its address when the vector grows.
        std::vector<std::unique_ptr<RecordingUnit>> units;
        // One list per entry of kinds, in the same order, so that channels[g] belongs to the group
        // of kinds[g].
        std::vector<std::vector<FMOD::Channel*>> channels;
        // Adds the channel to the last list, which must have been opened for the current group
        // before the first call.
        auto play = [&](FMOD::ChannelGroup* group, float value) {
            FMOD::Channel* channel = system.Play(sound(value), true);
            EXPECT_EQ(FMOD_OK, channel->setChannelGroup(group));
            EXPECT_EQ(FMOD_OK, channel->setPaused(false));
            channels.back().push_back(channel);
        };
        std::string name;
        for (Kind kind : kinds)
        {
            name += std::to_string(kind);
            FMOD::ChannelGroup* group = nullptr;
            FMOD_ASSERT_OK(system->createChannelGroup("g", &group));
            channels.emplace_back();
            switch (kind)
            {
                case kOne:
                    play(group, 0.25f);
                    break;
                case kTwo:
                    play(group, 0.125f);
                    play(group, 0.0625f);
                    break;
                case kQuiet:
                    FMOD_ASSERT_OK(group->setVolume(0.5f));
                    play(group, 0.5f);
                    break;
                case kUnit:
                    units.push_back(std::make_unique<RecordingUnit>());
                    FMOD_ASSERT_OK(group->addDSP(units.back()->Create(system.get(), 2.0f)));
                    play(group, 0.03125f);
                    break;
                case kWithChild:
                {
                    FMOD::ChannelGroup* child = nullptr;
                    FMOD_ASSERT_OK(system->createChannelGroup("child", &child));
                    FMOD_ASSERT_OK(group->addGroup(child));
                    play(group, 0.0078125f);
                    // Filed under the parent group's list, so pausing that entry silences the
                    // parent's own channel and the child's together.
                    play(child, 0.015625f);
                    break;
                }
            }
        }
        // Every group, then each one silent in turn.
        for (int silent = -1; silent < static_cast<int>(kinds.size()); ++silent)
        {
            // For {kOne, kTwo} this comes to 0.25 + 0.1875 = 0.4375 with both playing, 0.1875 with
            // the first silent and 0.25 with the second silent. At -1 no index matches, so all
            // groups play.
            float expected = 0;
            for (size_t g = 0; g < kinds.size(); ++g)
            {
                // Pauses the silent group and at the same time resumes the one that was silent in
                // the previous round.
                for (FMOD::Channel* channel : channels[g])
                    FMOD_ASSERT_OK(channel->setPaused(static_cast<int>(g) == silent));
                if (static_cast<int>(g) != silent)
                    expected += level[kinds[g]];
            }
            // The first block is the one in which the change takes effect, the second shows that
            // it lasts.
            for (int block = 0; block < 2; ++block)
            {
                const std::vector<float> out = system.Mix(1);
                ASSERT_FLOAT_EQ(expected, out.front()) << "groups " << name << " silent " << silent;
                ASSERT_FLOAT_EQ(expected, out.back()) << "groups " << name << " silent " << silent;
            }
        }
    }
}

// The channel the callback is to stop while an update is running. The callback clears it after
// stopping, so that it happens once and the test can see that it did.
FMOD::Channel* g_Victim = nullptr;
// True only during the update under test. Until then the callback answers 1, so the expected gains
// can only come from that update.
bool g_Updated = false;

// One update places every 3D channel with its own callback answer, among
// 2D channels it leaves alone, and one the callback stops on the way.
TEST_F(MixerTest, AnUpdatePlacesEachThreeDChannelWithItsOwnGain)
{
    // The callback is a plain function pointer and cannot capture anything. What it needs reaches
    // it through the two globals and the tag in each channel's user data.
    struct PerChannel
    {
        static float Gain(FMOD_CHANNEL* channel, float)
        {
            // A reference, so that clearing it below clears the global.
            FMOD::Channel*& Victim = g_Victim;
            const bool updated = g_Updated;
            void* data = nullptr;
            // A tag of 0 is stored as a null pointer and counts as no tag.
            if (channel->getUserData(&data) != FMOD_OK || data == nullptr)
                return 1.0f;
            const intptr_t tag = reinterpret_cast<intptr_t>(data);
            // The channel with the negative tag is unpaused before a victim is set, so the stop
            // cannot happen during set-up; it waits for the update.
            if (tag < 0 && Victim != nullptr)
            {
                Victim->stop();
                Victim = nullptr;
            }
            return updated ? 1.0f / float(tag < 0 ? -tag : tag) : 1.0f;
        }
    };
    TestSystem system;
    FMOD_ASSERT_OK(system->set3DRolloffCallback(PerChannel::Gain));
    // The sources are straight ahead, so both sides get the same level and only the gain differs.
    const FMOD_VECTOR listener{0, 0, 0}, forward{0, 0, 1}, up{0, 1, 0}, ahead{0, 0, 2};
    FMOD_ASSERT_OK(system->set3DListenerAttributes(0, &listener, nullptr, &forward, &up));
    // After the update the sum is 0.5 / 2 + 0.25 + 0.125 / 4 + 0.0625 + 1 / 128 = 0.6015625. The
    // 2D channels count with their plain level, the stopped one not at all.
    const struct
    {
        bool placed;
        intptr_t tag; // gain 1 / |tag| after the update; negative: stops the victim
        float level;
    } channels[] = {
        {true, 2, 0.5f}, {false, 0, 0.25f}, {true, 4, 0.125f}, {true, -1, 0.0625f}, {true, 8, 1.0f / 32},
        {false, 0, 1.0f / 128},
    };
    // Index of the 3D channel that gets stopped. It comes after the channel whose callback stops
    // it, and a 2D channel follows it.
    constexpr size_t kVictim = 4;
    float expected = 0;
    for (size_t i = 0; i < std::size(channels); ++i)
    {
        const auto& c = channels[i];
        FMOD::Sound* sound = PutAndOpen(system, "dc" + std::to_string(i) + ".wav", Constant(48000, 1, c.level), 1,
                                        48000, (c.placed ? FMOD_3D : FMOD_2D) | FMOD_LOOP_OFF);
        FMOD::Channel* channel = system.Play(sound, true);
        FMOD_ASSERT_OK(channel->setUserData(reinterpret_cast<void*>(c.tag)));
        if (c.placed)
        {
            FMOD_ASSERT_OK(channel->set3DAttributes(&ahead, nullptr));
        }
        FMOD_ASSERT_OK(channel->setPaused(false));
        // Set after the victim itself has been unpaused, and left out of the expected sum.
        if (i == kVictim)
            g_Victim = channel;
        else
            expected += c.placed ? c.level / float(c.tag < 0 ? -c.tag : c.tag) : c.level;
    }
    g_Updated = true;
    FMOD_ASSERT_OK(system->update());
    // Reset at once, since the flag outlives the test.
    g_Updated = false;
    // Still set, it would mean the update had not asked for the gain of the channel tagged -1.
    EXPECT_EQ(nullptr, g_Victim) << "the callback ran for the stopping channel";
    const std::vector<float> out = system.Mix(1);
    EXPECT_FLOAT_EQ(expected, out.front());
    EXPECT_FLOAT_EQ(expected, out.back());
}

// A channel's rate follows each change of its frequency from the next block.
TEST_F(MixerTest, FrequencyChangesTakeEffectFromTheNextBlock)
{
    TestSystem system;
    FMOD::Sound* sound = PutAndOpen(system, "dc.wav", Constant(48000, 1, 0.5f), 1, 48000);
    FMOD::Channel* channel = system.Play(sound);
    // A block advances the position by 256 * frequency / 48000 source frames: 128 at 24000, 512 at
    // 96000, and -256 at -48000. Repeating 24000 checks that an unchanged rate is kept.
    const struct
    {
        float frequency;
        int advance; // frames per 256-frame block
    } steps[] = {{48000, 256}, {24000, 128}, {24000, 128}, {96000, 512}, {-48000, -256}, {48000, 256}, {12000, 64}};
    unsigned int before = 0;
    // Far enough from both ends of the sound for the backward step and all the forward ones.
    FMOD_ASSERT_OK(channel->setPosition(10000, FMOD_TIMEUNIT_PCM));
    system.Mix(1);
    FMOD_ASSERT_OK(channel->getPosition(&before, FMOD_TIMEUNIT_PCM));
    for (const auto& step : steps)
    {
        FMOD_ASSERT_OK(channel->setFrequency(step.frequency));
        system.Mix(1);
        unsigned int after = 0;
        FMOD_ASSERT_OK(channel->getPosition(&after, FMOD_TIMEUNIT_PCM));
        // The positions are unsigned, so they are converted before subtracting to let the backward
        // step come out as -256.
        EXPECT_EQ(step.advance, static_cast<int>(after) - static_cast<int>(before)) << step.frequency;
        before = after;
    }
}

// Resampled sounds of one, two and three channels, block after block, give
// the linear interpolation between the two source frames around each output
// frame's place on a 32.32 fixed-point clock.
TEST_F(MixerTest, ResampledFramesInterpolateBetweenTheirNeighboursAcrossBlocks)
{
    // Mono, stereo and three channels, at rates that do not divide 48000 evenly as well as a near
    // miss at 47999, where the fraction moves only slightly per frame.
    const struct
    {
        int channels;
        int rate;
    } cases[] = {{1, 44100}, {2, 22050}, {1, 30011}, {3, 32000}, {2, 47999}};
    for (const auto& c : cases)
    {
        TestSystem system;
        // All rates are below 48000, so 1024 output frames use fewer than 1024 source frames, and
        // the neighbour at frame + 1 exists throughout.
        const uint32_t frames = 4000;
        std::vector<float> samples(size_t(frames) * c.channels);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = std::sin(0.37 * double(i)) * 0.5f;
        FMOD::Sound* sound = PutAndOpen(system, "s.wav", samples, c.channels, c.rate);
        system.Play(sound);
        const std::vector<float> out = system.Mix(4);
        // Source frames per output frame, scaled by 2 to the 32nd and rounded. 44100 / 48000 =
        // 0.91875 gives 3946001203. The rate goes through float first, as a channel's frequency is
        // a float.
        const uint64_t step = static_cast<uint64_t>(std::llround(double(float(c.rate)) / 48000 * 4294967296.0));
        for (uint32_t i = 0; i < 4 * 256; ++i)
        {
            // The upper 32 bits are the source frame, the lower 32 the way to the next one. At
            // 44100, output frame 3 is at about 2.756: between source frames 2 and 3, with t near
            // 0.756.
            const uint64_t at = step * i;
            const size_t frame = size_t(at >> 32);
            const float t = static_cast<uint32_t>(at) * (1.0f / 4294967296.0f);
            float expected[2] = {0, 0};
            for (int ch = 0; ch < c.channels; ++ch)
            {
                const float a = samples[frame * c.channels + ch];
                const float b = samples[(frame + 1) * c.channels + ch];
                const float v = a + (b - a) * t;
                // Mono goes to both sides at full level. Otherwise even channels add to the left
                // and odd ones to the right, so the third channel of three joins the first on the
                // left.
                if (c.channels == 1)
                    expected[0] = expected[1] = v;
                else
                    expected[ch % 2] += v;
            }
            // The same operations in the same order: equal to the bit.
            ASSERT_EQ(expected[0], out[2 * i]) << c.channels << " channels at " << c.rate << ", frame " << i;
            ASSERT_EQ(expected[1], out[2 * i + 1]) << c.channels << " channels at " << c.rate << ", frame " << i;
        }
    }
}
