#pragma once
// The URL-loading stand-in: an HTTP(S) request run by libcurl on a thread of
// its own, whose response, data, upload progress, failure and completion are
// delivered to the delegate on the main run loop (uikit::RunLoop::Main), in
// order. TLS peers are verified; credentials are sent only when given.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace curlnet
{
struct URLRequest
{
    // Sent up front when set; otherwise only when a challenge's answer
    // gives them.
    std::string method = "GET";
    std::string url; // without credentials
    std::map<std::string, std::string> headers;
    std::vector<uint8_t> body;
    std::string user;
    std::string password;
    // The most body bytes the transfer takes: past them it stops and the
    // connection fails.
    uint64_t maxBodyBytes = UINT64_MAX;
};

struct URLResponse
{
    bool isHTTP = false;
    int status = 200;
    std::string statusText;
    int64_t expectedContentLength = -1;                       // -1 when unknown
    std::vector<std::pair<std::string, std::string>> headers; // in arrival order
};

// The server asked for credentials (an HTTP 401 with its WWW-Authenticate
// scheme). TLS server trust is evaluated by libcurl against the system's
// certificate store and never reaches the delegate.
struct AuthenticationChallenge
{
    std::string authenticationMethod;   // "NSURLAuthenticationMethodHTTPBasic", ...Digest, ...Default
    int previousFailureCount = 0;       // challenges already answered on this connection
    URLResponse failureResponse;        // the 401 itself
};

struct ChallengeAnswer
{
    enum Kind
    {
        kUseCredential,  // retry with user and password
        kPerformDefault, // go on without credentials: the 401 is the response
        kCancel          // the connection fails
    };
    Kind kind = kPerformDefault;
    std::string user;
    std::string password;
};

extern const char kAuthenticationMethodServerTrust[];
extern const char kAuthenticationMethodHTTPBasic[];
extern const char kAuthenticationMethodHTTPDigest[];
extern const char kAuthenticationMethodDefault[];

class URLConnectionDelegate
{
public:
    virtual ~URLConnectionDelegate() = default;
    // Main thread, while the transfer waits for the answer.
    virtual ChallengeAnswer WillSendRequestForAuthenticationChallenge(const AuthenticationChallenge&)
    {
        return {};
    }
    virtual void DidReceiveResponse(const URLResponse& response) = 0;
    virtual void DidReceiveData(const uint8_t* data, size_t size) = 0;
    virtual void DidSendBodyData(int64_t written, int64_t expected) = 0;
    virtual void DidFail(const std::string& description) = 0;
    virtual void DidFinishLoading() = 0;
};

class URLConnection
{
public:
    // Starts at once; the delegate is not owned and must outlive the
    // connection or be detached by Cancel.
    static std::shared_ptr<URLConnection> Start(const URLRequest& request, URLConnectionDelegate* delegate);
    // Main thread: no further delegate call; the transfer stops soon.
    void Cancel();
    bool IsFinished() const;
    // Body bytes the transfer holds for the delegate at most: past them it
    // waits for the main thread to take them.
    static constexpr uint64_t kMaxUndeliveredBytes = uint64_t(4) << 20;
    // Main thread: delivers the events that arrived so far now, for callers
    // that wait on the main thread; false once the last has been delivered.
    bool DeliverPendingEvents();
    ~URLConnection();

    struct State;

private:
    explicit URLConnection(std::shared_ptr<State> state) : m_State(std::move(state)) {}
    std::shared_ptr<State> m_State;
};

// Runs the request on the calling thread and returns when it has ended;
// false with the error text when the transfer failed (an HTTP error status
// is a response, not a failure). No challenge is answered.
bool SendSynchronousRequest(const URLRequest& request, URLResponse& response, std::vector<uint8_t>& data,
                            std::string& error);
// Hands an operation that sends the request synchronously to the queue, then
// calls the handler with the outcome on the queue's thread.
using OperationQueue = std::function<void(std::function<void()>)>;
using SendCompletion =
    std::function<void(const URLResponse& response, const std::vector<uint8_t>& data, const std::string& error)>;
void CustomSendAsynchronousRequest(const URLRequest& request, const OperationQueue& queue, SendCompletion handler);

// The standard text of an HTTP status ("not found" for 404).
std::string LocalizedStringForStatusCode(int status);
// Connections whose threads still run (tests).
int GetRunningConnectionCount();
} // namespace curlnet
