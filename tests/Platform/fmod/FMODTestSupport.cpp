/*
 * Feeds the FMOD tests with sounds that never touch the disk and records what the system does with
 * them. Generated samples are encoded to WAV or Ogg Vorbis bytes, stored by name in a process-wide
 * table, and served to FMOD through file callbacks that count their use. A wrapper sets up a
 * system from a set of options and then mixes blocks into memory, while a recording DSP and an
 * end-callback log note which threads and channels were involved. The file table and the end log
 * are singletons that outlive each test, so the fixture clears them around every one.
 */
#include "tests/Platform/fmod/FMODTestSupport.h"

#include <vorbis/vorbisenc.h>

#include <chrono>
#include <cstring>

namespace fmodtest
{
namespace
{
struct OpenFile
{
    // A private copy of the file, so replacing or clearing the stored entry does not disturb a
    // handle that is already open.
    std::vector<uint8_t> bytes;
    size_t position = 0;
};

FMOD_RESULT Open(const char* name, unsigned int* size, void** handle, void**)
{
    MemoryFiles& m = MemoryFiles::Get();
    ++m.opens;
    std::lock_guard<std::mutex> lock(m.lock);
    auto it = m.files.find(name);
    if (it == m.files.end())
        return FMOD_ERR_FILE_NOTFOUND;
    OpenFile* f = new OpenFile{it->second, 0};
    *size = static_cast<unsigned int>(f->bytes.size());
    *handle = f;
    // Counted only once a handle exists, so a name that is not found raises opens but not
    // openHandles.
    ++m.openHandles;
    return FMOD_OK;
}

FMOD_RESULT Close(void* handle, void*)
{
    MemoryFiles& m = MemoryFiles::Get();
    ++m.closes;
    --m.openHandles;
    delete static_cast<OpenFile*>(handle);
    return FMOD_OK;
}

// A short read still delivers its bytes along with the EOF code: with 10 bytes, position 8 and a
// request for 4, it copies 2 and returns FMOD_ERR_FILE_EOF. A request that ends exactly at the
// last byte returns FMOD_OK, and the next one gets 0 bytes and EOF.
FMOD_RESULT Read(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    ++MemoryFiles::Get().reads;
    OpenFile* f = static_cast<OpenFile*>(handle);
    // The inner min keeps the unsigned subtraction from wrapping if the position ever lies past
    // the end.
    const size_t n = std::min<size_t>(size, f->bytes.size() - std::min(f->position, f->bytes.size()));
    if (n != 0)
        std::memcpy(buffer, f->bytes.data() + f->position, n);
    f->position += n;
    *read = static_cast<unsigned int>(n);
    return n < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT Seek(void* handle, unsigned int position, void*)
{
    OpenFile* f = static_cast<OpenFile*>(handle);
    // Seeking to exactly the size is allowed; the next non-empty read then reports EOF. A refused
    // seek leaves the position as it was.
    if (position > f->bytes.size())
        return FMOD_ERR_FILE_BAD;
    f->position = position;
    return FMOD_OK;
}
} // namespace

MemoryFiles& MemoryFiles::Get()
{
    static MemoryFiles files;
    return files;
}

void MemoryFiles::Put(const std::string& name, std::vector<uint8_t> bytes)
{
    std::lock_guard<std::mutex> l(lock);
    files[name] = std::move(bytes);
}

void MemoryFiles::Clear()
{
    std::lock_guard<std::mutex> l(lock);
    files.clear();
    // openHandles is not reset, because a handle opened before the clear will still lower it when
    // it closes.
    opens = closes = reads = 0;
}

void MemoryFiles::Install(FMOD::System* system)
{
    FMOD_ASSERT_OK(system->setFileSystem(Open, Close, Read, Seek, nullptr, nullptr, -1));
}

// Returns interleaved samples. Each channel is shifted by a further 0.5 radians, so swapped or
// merged channels can be told apart.
std::vector<float> Sine(uint32_t frames, int channels, double frequency, int rate, float amplitude)
{
    std::vector<float> out(size_t(frames) * channels);
    for (uint32_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out[size_t(i) * channels + c] =
                amplitude * static_cast<float>(std::sin(2 * M_PI * frequency * i / rate + c * 0.5));
    return out;
}

std::vector<float> Constant(uint32_t frames, int channels, float value)
{
    return std::vector<float>(size_t(frames) * channels, value);
}

std::vector<uint8_t> WavFloat(const std::vector<float>& samples, int channels, int rate)
{
    std::vector<uint8_t> out;
    FMOD::files::WriteWavFloat(out, samples.data(), static_cast<uint32_t>(samples.size() / channels), channels, rate);
    return out;
}

// Samples are clamped to -1..1 before scaling, so louder input saturates instead of wrapping. The
// scale is symmetric: -1.0 gives -32767, and -32768 never occurs.
std::vector<uint8_t> Wav16(const std::vector<float>& samples, int channels, int rate)
{
    std::vector<int16_t> pcm(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::lrint(std::fmax(-1.0f, std::fmin(1.0f, samples[i])) * 32767.0f));
    std::vector<uint8_t> out;
    FMOD::files::WriteWav16(out, pcm.data(), static_cast<uint32_t>(samples.size() / channels), channels, rate);
    return out;
}

// Encodes interleaved samples in memory, and returns an empty vector if the encoder rejects the
// channel count or rate.
std::vector<uint8_t> OggVorbis(const std::vector<float>& samples, int channels, int rate)
{
    std::vector<uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.6f) != 0)
        return out;
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1234);
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page page;
    auto write = [&out](const ogg_page& p) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    // Flushing forces the three header packets out now, since Vorbis in Ogg requires audio data to
    // begin on a fresh page.
    while (ogg_stream_flush(&os, &page) != 0)
        write(page);
    const size_t frames = samples.size() / channels;
    size_t done = 0;
    bool eos = false;
    while (!eos)
    {
        // 2500 frames go in as 1024, 1024 and 452; the pass after that has n == 0, and writing
        // zero frames tells the encoder that the input has ended. The loop stops once the page
        // carrying the end-of-stream flag is written.
        const size_t n = std::min<size_t>(1024, frames - done);
        if (n == 0)
            vorbis_analysis_wrote(&vd, 0);
        else
        {
            // libvorbis takes one array per channel, so the interleaved input is split here.
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = samples[(done + i) * channels + c];
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            done += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1)
        {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet))
            {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page) != 0)
                {
                    write(page);
                    if (ogg_page_eos(&page))
                        eos = true;
                }
            }
        }
    }
    // The block and DSP state refer to vi, so the info struct is cleared last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// The output, format, buffer and channel settings must come before init, which uses them to start
// the mixer. If creation leaves no system, the remaining steps and the destructor's release are
// skipped.
TestSystem::TestSystem(const SystemOptions& o) : options(o)
{
    EXPECT_EQ(FMOD_OK, FMOD::System_Create(&m_System));
    if (m_System == nullptr)
        return;
    EXPECT_EQ(FMOD_OK, FMOD::testing::SetManualMixing(m_System, o.manual));
    EXPECT_EQ(FMOD_OK, m_System->setOutput(o.output));
    if (o.outputFile != nullptr)
    {
        EXPECT_EQ(FMOD_OK, m_System->setOutputFile(o.outputFile));
    }
    EXPECT_EQ(FMOD_OK, m_System->setSoftwareFormat(o.rate, o.format, 0, 8, FMOD_DSP_RESAMPLER_LINEAR));
    EXPECT_EQ(FMOD_OK, m_System->setDSPBufferSize(o.block, 4));
    EXPECT_EQ(FMOD_OK, m_System->setSoftwareChannels(o.softwareChannels));
    if (o.memoryFiles)
        MemoryFiles::Install(m_System);
    EXPECT_EQ(FMOD_OK, m_System->init(o.maxChannels, FMOD_INIT_NORMAL, nullptr));
}

TestSystem::~TestSystem()
{
    if (m_System != nullptr)
    {
        EXPECT_EQ(FMOD_OK, m_System->release());
    }
}

// Sized for interleaved stereo: 3 blocks of 512 frames give 3072 floats.
std::vector<float> TestSystem::Mix(int blocks)
{
    std::vector<float> out(size_t(blocks) * options.block * 2);
    EXPECT_EQ(FMOD_OK, FMOD::testing::MixBlocks(m_System, blocks, out.data()));
    return out;
}

FMOD::Sound* TestSystem::Open(const std::string& name, FMOD_MODE mode)
{
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(FMOD_OK, m_System->createSound(name.c_str(), mode, nullptr, &sound)) << name;
    return sound;
}

FMOD::Channel* TestSystem::Play(FMOD::Sound* sound, bool paused)
{
    FMOD::Channel* channel = nullptr;
    EXPECT_EQ(FMOD_OK, m_System->playSound(FMOD_CHANNEL_FREE, sound, paused, &channel));
    return channel;
}

uint64_t TestSystem::Clock()
{
    unsigned int hi = 0, lo = 0;
    m_System->getDSPClock(&hi, &lo);
    // The high word is widened before the shift, as shifting a 32-bit value by 32 is undefined. hi
    // = 1, lo = 5 gives 4294967301.
    return (uint64_t(hi) << 32) | lo;
}

EndLog& EndLog::Get()
{
    static EndLog log;
    return log;
}

// Logs only END events. channels and userData grow together under the lock, so equal indices
// describe the same event.
FMOD_RESULT EndLog::Callback(FMOD_CHANNEL* channel, FMOD_CHANNEL_CALLBACKTYPE type, void*, void*)
{
    if (type != FMOD_CHANNEL_CALLBACKTYPE_END)
        return FMOD_OK;
    EndLog& log = Get();
    void* userData = nullptr;
    channel->getUserData(&userData);
    std::function<void(FMOD::Channel*)> hook;
    {
        std::lock_guard<std::mutex> l(log.lock);
        log.channels.push_back(channel);
        log.userData.push_back(userData);
        hook = log.hook;
    }
    // Runs on a copy after the lock is released, so the hook may call Clear or read the log under
    // its lock without deadlocking.
    if (hook)
        hook(channel);
    return FMOD_OK;
}

void EndLog::Clear()
{
    std::lock_guard<std::mutex> l(lock);
    channels.clear();
    userData.clear();
    hook = nullptr;
}

FMOD::DSP* RecordingUnit::Create(FMOD::System* s, float g)
{
    system = s;
    gain = g;
    FMOD_DSP_DESCRIPTION d{};
    std::strcpy(d.name, "Recording");
    d.read = &RecordingUnit::Read;
    // Read finds its way back to this object through the user data, so the unit must outlive the
    // DSP.
    d.userdata = this;
    FMOD::DSP* dsp = nullptr;
    EXPECT_EQ(FMOD_OK, s->createDSP(&d, &dsp));
    return dsp;
}

FMOD_RESULT RecordingUnit::Read(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int inChannels,
                                int outChannels)
{
    void* user = nullptr;
    state->instance->getUserData(&user);
    RecordingUnit* self = static_cast<RecordingUnit*>(user);
    for (unsigned int i = 0; i < length * static_cast<unsigned int>(outChannels); ++i)
        out[i] = in[i] * self->gain;
    self->lastLength = length;
    self->lastInChannels = inChannels;
    self->lastOutChannels = outChannels;
    if (std::this_thread::get_id() != self->mainThread)
        ++self->offMainThread;
    if (FMOD::testing::OnMixerThread(self->system))
        ++self->inMixerContext;
    ++self->reads;
    // Everything above is recorded before the wait, so a test that sees held set finds this call
    // already counted. The calling thread stays blocked here until hold is cleared, so a test that
    // sets it must clear it before expecting mixing to go on.
    if (self->hold)
    {
        self->held = true;
        while (self->hold)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        self->held = false;
    }
    return FMOD_OK;
}

void FMODTest::SetUp()
{
    FMOD::testing::ClearFaults();
    MemoryFiles::Get().Clear();
    EndLog::Get().Clear();
}

void FMODTest::TearDown()
{
    FMOD::testing::ClearFaults();
    // Also drops the hook, which could otherwise run later with references to a finished test's
    // locals. Stored files remain until the next SetUp.
    EndLog::Get().Clear();
}
} // namespace fmodtest
