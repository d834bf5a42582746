#include "Classes/FrameCapture.h"

#include "Platform/eagl/EAGL.h"
#include "Platform/metal/Metal.h"
#include "core/threads/Thread.h"
#include "Runtime/textures/ImageDecoders.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
std::atomic<int> g_Written{0};

void Append(void* sink, const uint8_t* bytes, size_t count)
{
    auto* out = static_cast<std::vector<uint8_t>*>(sink);
    out->insert(out->end(), bytes, bytes + count);
}

// Frames come RGBA, top row first or bottom row first as the layer handed
// them over. The screen is opaque, so its alpha is left out.
bool EncodeFrame(const std::vector<uint8_t>& pixels, int width, int height, bool bottomRowFirst,
                 std::vector<uint8_t>* png)
{
    png->clear();
    return EncodeOpaquePNG(pixels.data(), width, height, width * 4, !bottomRowFirst, png, &Append);
}

bool WriteFile(const std::vector<uint8_t>& png, const std::string& path)
{
    // Written under a temporary name first, so a cut-off run never leaves a
    // half file under a frame's name.
    const std::string partial = path + ".part";
    FILE* file = std::fopen(partial.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool ok = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    if (std::fclose(file) != 0 || !ok)
    {
        std::remove(partial.c_str());
        return false;
    }
    return std::rename(partial.c_str(), path.c_str()) == 0;
}

// Encoding and writing run on one thread beside the frames, in the order
// the frames came; the main thread only copies the picture. The queue is
// short, so that a slow disk holds the run back instead of its memory
// growing; a frame is never dropped.
class CaptureWriter
{
public:
    struct Job
    {
        std::string path;
        int width = 0, height = 0;
        bool bottomRowFirst = false;
        std::vector<uint8_t> pixels;
        std::shared_ptr<std::atomic<bool>> failed;
    };
    static constexpr size_t kMaxQueued = 2;

    ~CaptureWriter() { Finish(); }

    // A buffer for the next frame's pixels (one a finished frame left, if any).
    std::vector<uint8_t> TakeBuffer()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Spare.empty())
            return {};
        std::vector<uint8_t> buffer = std::move(m_Spare.back());
        m_Spare.pop_back();
        return buffer;
    }

    void Push(Job job)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Changed.wait(lock, [this] { return m_Queue.size() < kMaxQueued; });
        m_Queue.push_back(std::move(job));
        if (!m_Thread.joinable())
        {
            m_Stop = false;
            m_Thread = std::thread([this] { Run(); });
        }
        m_Changed.notify_all();
    }

    // Every frame pushed so far is on disk (or refused) when this returns.
    void Finish()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (!m_Thread.joinable())
                return;
            m_Stop = true;
        }
        m_Changed.notify_all();
        m_Thread.join();
    }

private:
    void Run()
    {
        SetCurrentThreadName("VeltoCapture");
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;)
        {
            m_Changed.wait(lock, [this] { return m_Stop || !m_Queue.empty(); });
            if (m_Queue.empty())
                return;
            Job job = std::move(m_Queue.front());
            m_Queue.pop_front();
            m_Changed.notify_all();
            lock.unlock();
            Write(job);
            lock.lock();
            if (m_Spare.size() < kMaxQueued && !job.pixels.empty())
                m_Spare.push_back(std::move(job.pixels));
        }
    }

    // The same picture as the frame before is the same file: a still
    // screen's frames are not encoded again.
    bool SameAsLast(const Job& job) const
    {
        return m_LastEncoded && job.width == m_Last.width && job.height == m_Last.height &&
               job.bottomRowFirst == m_Last.bottomRowFirst && job.pixels == m_Last.pixels;
    }

    void Write(Job& job)
    {
        if (job.failed->load())
            return;
        if (!SameAsLast(job))
        {
            m_LastEncoded = EncodeFrame(job.pixels, job.width, job.height, job.bottomRowFirst, &m_LastPng);
            m_Last.width = job.width;
            m_Last.height = job.height;
            m_Last.bottomRowFirst = job.bottomRowFirst;
            // Kept to be compared with the next frame; the buffer kept
            // before goes back to the main thread.
            std::swap(job.pixels, m_Last.pixels);
        }
        if (!m_LastEncoded || !WriteFile(m_LastPng, job.path))
        {
            // One message, not one per frame.
            std::fprintf(stderr, "velto: cannot write %s: %s; no more frames are captured\n", job.path.c_str(),
                         std::strerror(errno));
            job.failed->store(true);
            return;
        }
        ++g_Written;
    }

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::deque<Job> m_Queue;
    std::vector<std::vector<uint8_t>> m_Spare;
    // The writer thread's own: the last frame encoded and its file.
    Job m_Last;
    std::vector<uint8_t> m_LastPng;
    bool m_LastEncoded = false;
    bool m_Stop = false;
    std::thread m_Thread;
};

CaptureWriter& Writer()
{
    static CaptureWriter writer;
    return writer;
}
} // namespace

bool PrepareCaptureFolder(const std::string& folder, std::string* error)
{
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code || !std::filesystem::is_directory(folder))
    {
        *error = "cannot make the capture folder \"" + folder + "\": " +
                 (code ? code.message() : std::string("not a folder"));
        return false;
    }
    return true;
}

namespace
{
// Either layer keeps the same frames and names them by their present count.
template <class Layer> void InstallCapture(Layer& layer, const std::string& folder, int every)
{
    // Only the kept frames are read back at all: the others cost no copy.
    layer.SetKeepsPresentedFrames(true);
    layer.SetKeepEvery(every);
    auto failed = std::make_shared<std::atomic<bool>>(false);
    Layer* from = &layer;
    // The writer is made before the first frame, so that it outlives every
    // frame's callback; a run that ends however it ends writes what it kept.
    Writer();
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit(&FinishFrameCapture); });
    if constexpr (requires { layer.SetCallbackTakesRowsAsRead(true); })
        layer.SetCallbackTakesRowsAsRead(true);
    layer.SetPresentCallback([folder, from, failed](const typename Layer::Frame& frame) {
        const int index = static_cast<int>(from->GetPresentCount());
        if (failed->load())
            return;
        char name[32];
        std::snprintf(name, sizeof(name), "frame_%05d.png", index);
        CaptureWriter::Job job;
        job.path = folder + "/" + name;
        job.width = frame.width;
        job.height = frame.height;
        if constexpr (requires { frame.bottomRowFirst; })
            job.bottomRowFirst = frame.bottomRowFirst;
        job.pixels = Writer().TakeBuffer();
        job.pixels.assign(frame.pixels.begin(), frame.pixels.end());
        job.failed = failed;
        Writer().Push(std::move(job));
    });
}
} // namespace

void InstallFrameCapture(eagl::CAEAGLLayer& layer, const std::string& folder, int every)
{
    InstallCapture(layer, folder, every);
}

void InstallFrameCapture(mtl::MetalLayer& layer, const std::string& folder, int every)
{
    InstallCapture(layer, folder, every);
}

void FinishFrameCapture()
{
    Writer().Finish();
}

int GetCapturedFrameCount()
{
    return g_Written.load();
}
