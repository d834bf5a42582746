#pragma once
// The URL-loading stand-in: an HTTP(S) request run by libcurl on a thread of
// its own, whose response, data, upload progress, failure and completion are
// delivered to the delegate on the main run loop (uikit::RunLoop::Main), in
// order. TLS peers are verified; credentials are sent only when given.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace curlnet
{
struct URLRequest
{
    std::string method = "GET";
    std::string url; // without credentials
    std::map<std::string, std::string> headers;
    std::vector<uint8_t> body;
    std::string user;
    std::string password;
};

struct URLResponse
{
    bool isHTTP = false;
    int status = 200;
    std::string statusText;
    int64_t expectedContentLength = -1;                       // -1 when unknown
    std::vector<std::pair<std::string, std::string>> headers; // in arrival order
};

class URLConnectionDelegate
{
public:
    virtual ~URLConnectionDelegate() = default;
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
    // Main thread: delivers the events that arrived so far now, for callers
    // that wait on the main thread; false once the last has been delivered.
    bool DeliverPendingEvents();
    ~URLConnection();

    struct State;

private:
    explicit URLConnection(std::shared_ptr<State> state) : m_State(std::move(state)) {}
    std::shared_ptr<State> m_State;
};

// The standard text of an HTTP status ("not found" for 404).
std::string LocalizedStringForStatusCode(int status);
// Connections whose threads still run (tests).
int GetRunningConnectionCount();
} // namespace curlnet
