#include "Platform/curl/URLConnection.h"

#include "Platform/uikit/Foundation.h"

#include <atomic>
#include <cctype>
#include <cstring>
#include <curl/curl.h>
#include <functional>
#include <mutex>
#include <thread>

namespace curlnet
{
namespace
{
std::once_flag gCurlInit;
std::atomic<int> gRunning{0};
} // namespace

struct URLConnection::State : std::enable_shared_from_this<URLConnection::State>
{
    URLRequest request;
    URLConnectionDelegate* delegate = nullptr; // main thread only
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
    URLResponse response;
    bool responseSent = false;
    std::string statusLine;
    std::thread thread;

    std::mutex eventsMutex;
    std::vector<std::function<void(URLConnectionDelegate&)>> events;
    std::atomic<bool> lastEventQueued{false};

    // Worker thread: queues a call to the delegate, delivered on the main
    // run loop (or earlier by DeliverPendingEvents).
    template <class F> void Post(F call)
    {
        {
            std::lock_guard<std::mutex> lock(eventsMutex);
            events.emplace_back(std::move(call));
        }
        auto self = shared_from_this();
        uikit::RunLoop::Main().DispatchAsync([self]() { self->Drain(); });
    }

    // Main thread.
    void Drain()
    {
        std::vector<std::function<void(URLConnectionDelegate&)>> due;
        {
            std::lock_guard<std::mutex> lock(eventsMutex);
            due.swap(events);
        }
        for (auto& call : due)
            if (!cancelled.load() && delegate != nullptr)
                call(*delegate);
    }

    void SendResponse(CURL* curl)
    {
        if (responseSent)
            return;
        responseSent = true;
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        const bool http = request.url.rfind("http", 0) == 0;
        response.isHTTP = http;
        response.status = http ? static_cast<int>(status) : 200;
        curl_off_t length = -1;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        response.expectedContentLength = length;
        response.statusText = LocalizedStringForStatusCode(response.status);
        URLResponse copy = response;
        Post([copy](URLConnectionDelegate& d) { d.DidReceiveResponse(copy); });
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user)
    {
        State& s = *static_cast<State*>(user);
        std::string line(data, size * count);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        if (line.rfind("HTTP/", 0) == 0)
        {
            // A new response (after a redirect or a 100): start over.
            s.response.headers.clear();
            s.statusLine = line;
        }
        else if (const size_t colon = line.find(':'); colon != std::string::npos)
        {
            size_t value = colon + 1;
            while (value < line.size() && line[value] == ' ')
                ++value;
            s.response.headers.emplace_back(line.substr(0, colon), line.substr(value));
        }
        return size * count;
    }

    static size_t OnData(char* data, size_t size, size_t count, void* user)
    {
        State& s = *static_cast<State*>(user);
        if (s.cancelled.load())
            return 0;
        s.SendResponse(s.curl);
        auto bytes = std::make_shared<std::vector<uint8_t>>(data, data + size * count);
        s.Post([bytes](URLConnectionDelegate& d) { d.DidReceiveData(bytes->data(), bytes->size()); });
        return size * count;
    }

    static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t uploadTotal, curl_off_t uploaded)
    {
        State& s = *static_cast<State*>(user);
        if (s.cancelled.load())
            return 1;
        if (uploadTotal > 0 && uploaded != s.lastUploaded)
        {
            s.lastUploaded = uploaded;
            s.Post([uploaded, uploadTotal](URLConnectionDelegate& d) { d.DidSendBodyData(uploaded, uploadTotal); });
        }
        return 0;
    }

    void Run()
    {
        curl = curl_easy_init();
        curl_slist* headers = nullptr;
        for (const auto& [name, value] : request.headers)
            headers = curl_slist_append(headers, (name + ": " + value).c_str());
        // Sent as given: no "Expect: 100-continue" round trip.
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &State::OnHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &State::OnData);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &State::OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        if (!request.user.empty() || !request.password.empty())
        {
            curl_easy_setopt(curl, CURLOPT_USERNAME, request.user.c_str());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, request.password.c_str());
            curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
        }
        if (request.method == "POST")
        {
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        }
        else if (request.method != "GET")
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        const CURLcode result = curl_easy_perform(curl);
        if (result == CURLE_OK)
        {
            SendResponse(curl);
            Post([](URLConnectionDelegate& d) { d.DidFinishLoading(); });
        }
        else if (!cancelled.load())
        {
            const std::string text = curl_easy_strerror(result);
            Post([text](URLConnectionDelegate& d) { d.DidFail(text); });
        }
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        curl = nullptr;
        lastEventQueued.store(true);
        finished.store(true);
        --gRunning;
    }

    CURL* curl = nullptr;
    curl_off_t lastUploaded = -1;
};

std::shared_ptr<URLConnection> URLConnection::Start(const URLRequest& request, URLConnectionDelegate* delegate)
{
    std::call_once(gCurlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    auto state = std::make_shared<State>();
    state->request = request;
    state->delegate = delegate;
    ++gRunning;
    // The thread keeps the state alive until it ends.
    state->thread = std::thread([state] { state->Run(); });
    state->thread.detach();
    return std::shared_ptr<URLConnection>(new URLConnection(state));
}

void URLConnection::Cancel()
{
    m_State->cancelled.store(true);
    m_State->delegate = nullptr;
}

bool URLConnection::DeliverPendingEvents()
{
    const bool last = m_State->lastEventQueued.load();
    m_State->Drain();
    return !last && !m_State->cancelled.load();
}

bool URLConnection::IsFinished() const
{
    return m_State->finished.load();
}

URLConnection::~URLConnection()
{
    Cancel();
}

int GetRunningConnectionCount()
{
    return gRunning.load();
}

std::string LocalizedStringForStatusCode(int status)
{
    switch (status)
    {
        case 200:
            return "no error";
        case 201:
            return "created";
        case 204:
            return "no content";
        case 206:
            return "partial content";
        case 301:
            return "moved permanently";
        case 302:
            return "found";
        case 304:
            return "not modified";
        case 400:
            return "bad request";
        case 401:
            return "unauthorized";
        case 403:
            return "forbidden";
        case 404:
            return "not found";
        case 405:
            return "method not allowed";
        case 408:
            return "request timed out";
        case 500:
            return "internal server error";
        case 501:
            return "unimplemented";
        case 502:
            return "bad gateway";
        case 503:
            return "service unavailable";
        case 504:
            return "gateway timed out";
    }
    if (status >= 100 && status < 200)
        return "informational";
    if (status < 300)
        return "success";
    if (status < 400)
        return "redirected";
    if (status < 500)
        return "client error";
    return "server error";
}
} // namespace curlnet
