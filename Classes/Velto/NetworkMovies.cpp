/*
 * Turns an asynchronous URL download into a blocking call for the thread that loads a movie. The
 * loader posts Start() to the main run loop and sleeps in Wait(), while the connection's calls
 * gather bytes until Finish() records the outcome under the mutex and wakes it. The loader must
 * not be called on the main thread, since it would block the very run loop the download needs.
 */
#include "Classes/Velto/NetworkMovies.h"

#include "Platform/curl/URLConnection.h"
#include "Platform/uikit/Foundation.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace
{
class MovieDownload : public curlnet::URLConnectionDelegate
{
public:
    explicit MovieDownload(size_t maxBytes) : m_MaxBytes(maxBytes) {}

    // Main thread.
    void Start(const std::string& url)
    {
        curlnet::URLRequest request;
        request.url = url;
        m_Connection = curlnet::URLConnection::Start(request, this);
    }
    void Cancel(const std::string& why)
    {
        if (m_Connection)
            m_Connection->Cancel();
        Finish(why);
    }

    void DidReceiveResponse(const curlnet::URLResponse& response) override
    {
        // A refused status, such as 404, only sets m_Error: the body is then ignored, and
        // DidFinishLoading() reports the error.
        if (response.isHTTP && (response.status < 200 || response.status > 299))
            m_Error = "The server answered " + std::to_string(response.status) + " (" +
                      curlnet::LocalizedStringForStatusCode(response.status) + ").";
        else if (response.expectedContentLength > int64_t(m_MaxBytes))
            Cancel("The movie is larger than " + std::to_string(m_MaxBytes) + " bytes.");
    }
    void DidReceiveData(const uint8_t* data, size_t size) override
    {
        if (m_Done || !m_Error.empty())
            return;
        // Checked again here because the announced length may be missing or too small. With a
        // limit of 10 and 8 bytes held, 3 more make 11 and cancel the download.
        if (m_Bytes.size() + size > m_MaxBytes)
        {
            Cancel("The movie is larger than " + std::to_string(m_MaxBytes) + " bytes.");
            return;
        }
        m_Bytes.insert(m_Bytes.end(), data, data + size);
    }
    void DidSendBodyData(int64_t, int64_t) override {}
    void DidFail(const std::string& description) override { Finish(description); }
    void DidFinishLoading() override { Finish(m_Error); }

    // The loading thread.
    bool Wait(double timeoutSeconds, std::vector<uint8_t>& bytes, std::string& error)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // The predicate covers a Finish() that came before the wait, as well as spurious wakeups.
        // A timeout returns with error untouched.
        if (!m_Finished.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), [this] { return m_Done; }))
            return false;
        error = m_Error;
        if (!error.empty())
            return false;
        bytes.swap(m_Bytes);
        return true;
    }

private:
    void Finish(const std::string& error)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The first outcome stands; a late cancel cannot overwrite it.
        if (m_Done)
            return;
        m_Error = error;
        m_Done = true;
        m_Finished.notify_all();
    }

    size_t m_MaxBytes;
    std::shared_ptr<curlnet::URLConnection> m_Connection;
    std::mutex m_Mutex;
    std::condition_variable m_Finished;
    bool m_Done = false;
    std::string m_Error;
    std::vector<uint8_t> m_Bytes;
};
} // namespace

avf::NetworkMediaLoader MakeNetworkMovieLoader(size_t maxBytes, double timeoutSeconds)
{
    return [maxBytes, timeoutSeconds](const std::string& url, std::vector<uint8_t>& bytes, std::string& error) {
        auto download = std::make_shared<MovieDownload>(maxBytes);
        // The connection's calls come on the main run loop; the blocks keep
        // the download alive until the connection is done with it.
        uikit::RunLoop::Main().DispatchAsync([download, url]() { download->Start(url); });
        if (download->Wait(timeoutSeconds, bytes, error))
            return true;
        // Wait() failed without giving a reason, which means the time ran out.
        if (error.empty())
        {
            error = "The movie download timed out.";
            uikit::RunLoop::Main().DispatchAsync([download]() { download->Cancel("timed out"); });
        }
        return false;
    };
}
