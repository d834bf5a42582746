/*
 * Runs one transfer per connection with libcurl's easy interface and reports it to a delegate.
 * Start gives the transfer a detached thread, where curl's callbacks turn headers, body and
 * progress into closures queued in State, and Drain runs those on the main thread.
 * SendSynchronousRequest uses the same State on the calling thread and drains it once Run has
 * returned. A 401 that names a scheme is held back while the delegate is asked, and the request is
 * then repeated with credentials, given up or delivered as it stands. Cancelling sets a flag that
 * the worker's callbacks and waits poll.
 */
#include "Platform/curl/URLConnection.h"

#include "Platform/uikit/Foundation.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <strings.h>
#include <curl/curl.h>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace curlnet
{
const char kAuthenticationMethodServerTrust[] = "NSURLAuthenticationMethodServerTrust";
const char kAuthenticationMethodHTTPBasic[] = "NSURLAuthenticationMethodHTTPBasic";
const char kAuthenticationMethodHTTPDigest[] = "NSURLAuthenticationMethodHTTPDigest";
const char kAuthenticationMethodDefault[] = "NSURLAuthenticationMethodDefault";

namespace
{
std::once_flag gCurlInit;
// Raised before a transfer starts and lowered at the very end of Run, for synchronous requests
// too.
std::atomic<int> gRunning{0};
} // namespace

// Shared by the connection, the worker thread and each task waiting on the main loop, so it lives
// until the last of them lets go. The delegate is a bare pointer that the caller must keep valid
// until it cancels or the events end.
struct URLConnection::State : std::enable_shared_from_this<URLConnection::State>
{
    URLRequest request;
    URLConnectionDelegate* delegate = nullptr; // main thread only
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
    URLResponse response;
    bool responseSent = false;
    std::string statusLine;
    // The current response is a 401 with a scheme: held back until the
    // delegate has answered the challenge.
    std::string challengeScheme;
    std::vector<uint8_t> heldBody;
    std::thread thread;

    std::mutex eventsMutex;
    std::vector<std::function<void(URLConnectionDelegate&)>> events;
    // Body bytes queued and not yet delivered; the worker waits above
    // kMaxUndeliveredBytes, so a fast server cannot fill memory.
    std::atomic<uint64_t> undelivered{0};
    // Body bytes of the current attempt, held ones included; a retry with credentials starts again
    // at zero.
    uint64_t received = 0;
    bool bodyTooLarge = false;
    std::atomic<bool> lastEventQueued{false};
    // Run on the caller's thread: events wait for its Drain.
    bool synchronous = false;

    // Worker thread: queues a call to the delegate, delivered on the main
    // run loop (or earlier by DeliverPendingEvents).
    template <class F> void Post(F call)
    {
        {
            std::lock_guard<std::mutex> lock(eventsMutex);
            events.emplace_back(std::move(call));
        }
        if (synchronous)
            return;
        // Keeps the state alive until the task has run. One Drain may take the events of several
        // tasks, and the later tasks then find an empty queue.
        auto self = shared_from_this();
        uikit::RunLoop::Main().DispatchAsync([self]() { self->Drain(); });
    }

    // Main thread.
    void Drain()
    {
        // The queue is taken over under the lock and run outside it, so a slow delegate does not
        // block the worker, and a delegate may itself deliver events without a deadlock.
        std::vector<std::function<void(URLConnectionDelegate&)>> due;
        {
            std::lock_guard<std::mutex> lock(eventsMutex);
            due.swap(events);
        }
        for (auto& call : due)
            if (!cancelled.load() && delegate != nullptr)
                call(*delegate);
    }

    // Called at the first body bytes to be delivered and again at the end of the transfer, so an
    // empty body still yields a response and a long one yields a single response. By then the
    // headers are those of the last response in a redirect chain.
    void SendResponse(CURL* curl)
    {
        if (responseSent)
            return;
        responseSent = true;
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        const bool http = request.url.rfind("http", 0) == 0;
        response.isHTTP = http;
        // curl reports code 0 for a file transfer, so a file URL is given 200 here and reads as
        // "no error".
        response.status = http ? static_cast<int>(status) : 200;
        // Stays -1 when the length is not known in advance.
        curl_off_t length = -1;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        response.expectedContentLength = length;
        response.statusText = LocalizedStringForStatusCode(response.status);
        URLResponse copy = response;
        Post([copy](URLConnectionDelegate& d) { d.DidReceiveResponse(copy); });
    }

    // curl hands over one whole header line per call, without a terminating null. "Content-Type:
    // text/html" with its line end becomes the name "Content-Type" and the text "text/html".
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
            s.challengeScheme.clear();
        }
        else if (const size_t colon = line.find(':'); colon != std::string::npos)
        {
            size_t value = colon + 1;
            while (value < line.size() && line[value] == ' ')
                ++value;
            std::string name = line.substr(0, colon);
            std::string text = line.substr(value);
            long status = 0;
            curl_easy_getinfo(s.curl, CURLINFO_RESPONSE_CODE, &status);
            // The first such header of a 401 decides: "Digest realm=..." gives "Digest", and a
            // scheme standing alone is taken whole because find then returns npos. Headers come
            // before the body, so OnData already knows whether to hold the bytes.
            if (status == 401 && s.challengeScheme.empty() && EqualsIgnoringCase(name, "WWW-Authenticate"))
                s.challengeScheme = text.substr(0, text.find(' '));
            s.response.headers.emplace_back(std::move(name), std::move(text));
        }
        return size * count;
    }

    // Returning less than was offered makes curl end the transfer, which is how a cancel and the
    // size limit take effect here.
    static size_t OnData(char* data, size_t size, size_t count, void* user)
    {
        State& s = *static_cast<State*>(user);
        const size_t n = size * count;
        if (s.cancelled.load())
            return 0;
        // Compares with the room left, so that no sum can overflow. With a limit of 100 and 90
        // received, 10 more bytes pass and 11 are refused.
        if (n > s.request.maxBodyBytes - std::min(s.received, s.request.maxBodyBytes))
        {
            s.bodyTooLarge = true;
            return 0; // curl ends the transfer with a write error
        }
        s.received += n;
        if (!s.challengeScheme.empty())
        {
            s.heldBody.insert(s.heldBody.end(), data, data + n);
            return n;
        }
        s.SendResponse(s.curl);
        // A synchronous run must not wait here, since the thread that would drain the queue is
        // this one. The test comes before the bytes are queued, so the total can pass the limit by
        // one chunk.
        while (!s.synchronous && s.undelivered.load() > kMaxUndeliveredBytes && !s.cancelled.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (s.cancelled.load())
            return 0;
        s.PostData(std::vector<uint8_t>(data, data + n));
        return n;
    }

    // Worker thread: the bytes for the delegate, counted until delivered.
    void PostData(std::vector<uint8_t> body)
    {
        // Shared because std::function copies its closure, and the body should not be copied with
        // it.
        auto bytes = std::make_shared<std::vector<uint8_t>>(std::move(body));
        undelivered += bytes->size();
        Post(
            [this, bytes](URLConnectionDelegate& d)
            {
                // Lowered before the delegate runs, so a waiting worker can already go on. Events
                // dropped after a cancel are not subtracted, but the worker's wait also ends on
                // the cancel.
                undelivered -= bytes->size();
                d.DidReceiveData(bytes->data(), bytes->size());
            });
    }

    // curl calls this also while no data moves, so a cancel reaches a transfer that is waiting for
    // its server; a nonzero result aborts it.
    static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t uploadTotal, curl_off_t uploaded)
    {
        State& s = *static_cast<State*>(user);
        if (s.cancelled.load())
            return 1;
        // lastUploaded starts at -1, so progress of 0, 0, 200 and 500 out of 500 posts 0, 200 and
        // 500. Without an upload the total is 0 and nothing is posted.
        if (uploadTotal > 0 && uploaded != s.lastUploaded)
        {
            s.lastUploaded = uploaded;
            s.Post([uploaded, uploadTotal](URLConnectionDelegate& d) { d.DidSendBodyData(uploaded, uploadTotal); });
        }
        return 0;
    }

    // Sets up the handle, performs the request, settles any challenges and then queues one closing
    // event, DidFinishLoading or DidFail. A cancelled transfer queues neither.
    void Run()
    {
        curl = curl_easy_init();
        curl_slist* headers = nullptr;
        // curl copies each header string but not the list, which has to stay until the last
        // perform is done.
        for (const auto& [name, value] : request.headers)
            headers = curl_slist_append(headers, (name + ": " + value).c_str());
        // Sent as given: no "Expect: 100-continue" round trip.
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
        // Without this, curl may use signals for timeouts, which does not suit a process with
        // several threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
        // Local files too, as the system's URL loading reads them (the game's
        // own images); a server can never redirect there.
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &State::OnHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &State::OnData);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &State::OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        // Progress is off by default, and OnProgress would then not be called.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        if (!request.user.empty() || !request.password.empty())
            SetCredentials(request.user, request.password, CURLAUTH_ANY);
        if (request.method == "POST")
        {
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            // curl keeps this pointer without copying the bytes, so request.body must stay
            // unchanged until the handle is cleaned up, through retries too.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        }
        else if (request.method != "GET")
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        CURLcode result = curl_easy_perform(curl);
        // Each pass settles one refused attempt, and previousFailureCount is 0 at the first
        // question and 1 after one rejected answer. When curl itself gets past a 401 with
        // credentials it already has, the next status line has cleared challengeScheme and the
        // delegate is not asked.
        for (int failures = 0; result == CURLE_OK && !challengeScheme.empty() && !cancelled.load(); ++failures)
        {
            AuthenticationChallenge challenge;
            challenge.authenticationMethod = MethodOfScheme(challengeScheme);
            challenge.previousFailureCount = failures;
            challenge.failureResponse = ResponseOf(curl);
            const ChallengeAnswer answer = Ask(challenge);
            if (cancelled.load())
                break;
            if (answer.kind == ChallengeAnswer::kCancel)
            {
                // Stands for the delegate's refusal, and is turned into the matching text below.
                result = CURLE_LOGIN_DENIED;
                break;
            }
            if (answer.kind == ChallengeAnswer::kPerformDefault)
            {
                // The 401 and its page are the answer.
                challengeScheme.clear();
                SendResponse(curl);
                if (!heldBody.empty())
                    PostData(std::move(heldBody));
                break;
            }
            // Offers just the scheme the server named; for one other than Basic or Digest, curl
            // chooses among those it supports.
            const long scheme = EqualsIgnoringCase(challengeScheme, "Basic")    ? CURLAUTH_BASIC
                                : EqualsIgnoringCase(challengeScheme, "Digest") ? CURLAUTH_DIGEST
                                                                                : CURLAUTH_ANY;
            SetCredentials(answer.user, answer.password, scheme);
            // Nothing of the refused attempt may remain: a leftover scheme would make OnData hold
            // back the next body, and leftover bytes would count against its limit.
            challengeScheme.clear();
            heldBody.clear();
            received = 0;
            response = URLResponse();
            // The same handle is used again, so the options set above still apply.
            result = curl_easy_perform(curl);
        }
        if (cancelled.load())
        {
        }
        else if (result == CURLE_OK)
        {
            SendResponse(curl);
            Post([](URLConnectionDelegate& d) { d.DidFinishLoading(); });
        }
        else if (bodyTooLarge)
        {
            // Tested before the general case, because curl's own result would name only a write
            // error.
            const std::string text = "The response is larger than the " + std::to_string(request.maxBodyBytes) +
                                     " bytes this request may receive";
            Post([text](URLConnectionDelegate& d) { d.DidFail(text); });
        }
        else
        {
            const std::string text =
                result == CURLE_LOGIN_DENIED ? "The authentication challenge was cancelled." : curl_easy_strerror(result);
            Post([text](URLConnectionDelegate& d) { d.DidFail(text); });
        }
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        curl = nullptr;
        // Stored after the last Post, so whoever sees it true finds the remaining events in the
        // queue.
        lastEventQueued.store(true);
        finished.store(true);
        --gRunning;
    }

    void SetCredentials(const std::string& user, const std::string& password, long schemes)
    {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, schemes);
    }

    // Describes the refused response for the challenge without marking it as sent, which
    // SendResponse would do.
    URLResponse ResponseOf(CURL* handle)
    {
        URLResponse out = response;
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        out.isHTTP = true;
        out.status = static_cast<int>(status);
        out.statusText = LocalizedStringForStatusCode(out.status);
        return out;
    }

    // Worker thread: asks the delegate on the main thread and waits for it,
    // or for a cancel (then the answer is to cancel).
    ChallengeAnswer Ask(const AuthenticationChallenge& challenge)
    {
        // No main loop serves a synchronous run, so the delegate is called directly.
        if (synchronous)
            return delegate->WillSendRequestForAuthenticationChallenge(challenge);
        // Shared because the closure may outlive this call after a cancel. The reference held here
        // also keeps the promise whole if Drain throws the closure away unrun.
        auto promise = std::make_shared<std::promise<ChallengeAnswer>>();
        std::future<ChallengeAnswer> answer = promise->get_future();
        Post(
            [promise, challenge](URLConnectionDelegate& d)
            { promise->set_value(d.WillSendRequestForAuthenticationChallenge(challenge)); });
        // After a cancel the question is dropped and the future stays unanswered, so the flag has
        // to be polled or the worker would wait forever.
        while (answer.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
            if (cancelled.load())
                return ChallengeAnswer{ChallengeAnswer::kCancel, {}, {}};
        return answer.get();
    }

    static bool EqualsIgnoringCase(const std::string& a, const char* b)
    {
        return strcasecmp(a.c_str(), b) == 0;
    }

    // Matches without regard to case, so "basic" and "Basic" give the same method, and other
    // schemes such as "NTLM" give the default one.
    static std::string MethodOfScheme(const std::string& scheme)
    {
        if (EqualsIgnoringCase(scheme, "Basic"))
            return kAuthenticationMethodHTTPBasic;
        if (EqualsIgnoringCase(scheme, "Digest"))
            return kAuthenticationMethodHTTPDigest;
        return kAuthenticationMethodDefault;
    }

    // Set only while Run is under way; the callbacks reach the handle through it.
    CURL* curl = nullptr;
    curl_off_t lastUploaded = -1;
};

std::shared_ptr<URLConnection> URLConnection::Start(const URLRequest& request, URLConnectionDelegate* delegate)
{
    std::call_once(gCurlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    auto state = std::make_shared<State>();
    // Copied before the thread starts, so the caller's request may go at once.
    state->request = request;
    state->delegate = delegate;
    ++gRunning;
    // The thread keeps the state alive until it ends.
    state->thread = std::thread([state] { state->Run(); });
    // A State destroyed with a joinable thread would end the process, and detaching also spares
    // the destructor a wait for the network.
    state->thread.detach();
    return std::shared_ptr<URLConnection>(new URLConnection(state));
}

// Returns at once: the flag stops the worker at its next callback or poll, and the cleared
// delegate stops Drain. Belongs on the main thread, as the delegate pointer is not atomic.
void URLConnection::Cancel()
{
    m_State->cancelled.store(true);
    m_State->delegate = nullptr;
}

bool URLConnection::DeliverPendingEvents()
{
    // Read before draining. Read afterwards, it could be true for events queued in between, and
    // the caller would stop with those undelivered.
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
    // The worker holds its own reference to the state, so it can wind down after the connection is
    // gone.
    Cancel();
}

namespace
{
// Collects the events of a connection run on the calling thread.
struct SynchronousDelegate : URLConnectionDelegate
{
    void DidReceiveResponse(const URLResponse& r) override { response = r; }
    void DidReceiveData(const uint8_t* bytes, size_t size) override { data.insert(data.end(), bytes, bytes + size); }
    void DidSendBodyData(int64_t, int64_t) override {}
    void DidFail(const std::string& description) override { error = description; }
    void DidFinishLoading() override {}
    ChallengeAnswer WillSendRequestForAuthenticationChallenge(const AuthenticationChallenge&) override
    {
        return {};
    }
    URLResponse response;
    std::vector<uint8_t> data;
    std::string error;
};
} // namespace

bool SendSynchronousRequest(const URLRequest& request, URLResponse& response, std::vector<uint8_t>& data,
                            std::string& error)
{
    std::call_once(gCurlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    SynchronousDelegate delegate;
    auto state = std::make_shared<URLConnection::State>();
    state->request = request;
    state->delegate = &delegate;
    state->synchronous = true;
    ++gRunning;
    state->Run();
    // Events have only piled up until now, and this replays them in order. After a failure midway,
    // the response and the part of the body already received are returned along with the error.
    state->Drain();
    response = delegate.response;
    data = std::move(delegate.data);
    error = delegate.error;
    return error.empty();
}

// The queue decides which thread the closure runs on; that thread is blocked for the whole
// transfer and then runs the handler. The request is copied, so the caller need not keep it.
void CustomSendAsynchronousRequest(const URLRequest& request, const OperationQueue& queue, SendCompletion handler)
{
    queue(
        [request, handler = std::move(handler)]()
        {
            URLResponse response;
            std::vector<uint8_t> data;
            std::string error;
            SendSynchronousRequest(request, response, data, error);
            if (handler)
                handler(response, data, error);
        });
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
    // Codes without a text of their own fall back to their class: 302 is "found" above, while 307
    // gives "redirected" and 418 "client error".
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
