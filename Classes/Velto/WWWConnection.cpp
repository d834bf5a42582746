/*
 * Carries one web request from the engine to a URL connection and hands the results back through
 * the WWWOn* callbacks. Start makes a handle with a delegate and the request, and queues the
 * connection for a later turn of the main run loop; ShellWWWDeliverPending can make it earlier,
 * and Connect lets the first of the two win. The connection then calls the delegate's Did*
 * methods, which keep or count the body and end in FinishProcessing. Limits are best set before
 * the data arrives, and pointers read from a handle end with ShellWWWDestroy.
 */
#include "Classes/Velto/WWWConnection.h"

#include "Platform/uikit/Foundation.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "Runtime/ios/WWWConnectionBridge.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

// The handle the engine holds. The request is kept beside the delegate so that
// ShellWWWDeliverPending can connect with it before the queued start has run.
struct ShellWWWConnection
{
    std::shared_ptr<VeltoWWWConnectionDelegate> delegate;
    curlnet::URLRequest request;
};

namespace
{
// What the request default provider builds: method, URL and headers, all
// else at the defaults.
class DefaultRequestProvider final : public VeltoWWWRequestProvider
{
public:
    curlnet::URLRequest AllocRequestForHTTPMethod(const std::string& method, const std::string& url,
                                                  const std::map<std::string, std::string>& headers) override
    {
        curlnet::URLRequest request;
        request.method = method;
        request.url = url;
        request.headers = headers;
        return request;
    }
};

std::shared_ptr<VeltoWWWConnectionDelegate> NewBaseDelegate(const std::string& url, void* udata)
{
    return std::make_shared<VeltoWWWConnectionDelegate>(url, udata);
}

std::map<std::string, VeltoWWWConnectionDelegateFactory>& DelegateClasses()
{
    // Built on first use, so a registration made while other static objects are being constructed
    // finds the map ready.
    static std::map<std::string, VeltoWWWConnectionDelegateFactory> classes = {
        {"VeltoWWWConnectionDelegate", &NewBaseDelegate}};
    return classes;
}

std::map<std::string, VeltoWWWRequestProvider*>& ProviderClasses()
{
    // The map holds plain pointers, so the built-in provider is static too and stays valid for as
    // long as the map can return it.
    static DefaultRequestProvider provider;
    static std::map<std::string, VeltoWWWRequestProvider*> classes = {{"VeltoWWWRequestDefaultProvider", &provider}};
    return classes;
}

void Connect(VeltoWWWConnectionDelegate& delegate, curlnet::URLRequest request)
{
    // The transfer itself stops at the bound known now; one set later is
    // still kept by the delegate.
    request.maxBodyBytes = delegate.GetMaxDataBytes();
    // Both the queued start and ShellWWWDeliverPending come here; the second finds a connection
    // and leaves it alone, so a request is not sent twice.
    if (delegate.GetConnection() == nullptr)
        delegate.SetConnection(curlnet::URLConnection::Start(request, &delegate));
}
} // namespace

namespace
{
void WarnAboutHttp()
{
    ConsoleProblemPrintf(
        "You are using download over http. Currently velto adds NSAllowsArbitraryLoads to Info.plist to "
        "simplify transition, but it will be removed soon. Please consider updating to https.\n");
}
} // namespace

VeltoWWWConnectionDelegate::VeltoWWWConnectionDelegate(const std::string& url, void* udata) : m_UData(udata)
{
    // m_URL is what the request and ShellWWWGetURL use; the user and password stay in the delegate
    // until a challenge asks for them.
    m_URL = ExtractUserPassFromUrl(url, m_User, m_Password);
    m_OverHttps = url.size() >= 6 && strncasecmp(url.c_str(), "https:", 6) == 0;
    if (url.size() >= 5 && strncasecmp(url.c_str(), "http:", 5) == 0)
        WarnAboutHttp();
}

std::string VeltoWWWConnectionDelegate::ExtractUserPassFromUrl(const std::string& url, std::string& user,
                                                               std::string& password)
{
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return url;
    const size_t start = scheme + 3;
    size_t end = url.find_first_of("/?#", start);
    if (end == std::string::npos)
        end = url.size();
    const size_t at = url.rfind('@', end);
    if (at == std::string::npos || at < start)
        return url;
    const std::string info = url.substr(start, at - start);
    const size_t colon = info.find(':');
    user = info.substr(0, colon);
    password = colon == std::string::npos ? std::string() : info.substr(colon + 1);
    // Scheme, host, port, path, query and fragment stay as they were.
    return url.substr(0, start) + url.substr(at + 1);
}

void VeltoWWWConnectionDelegate::DidReceiveResponse(const curlnet::URLResponse& response)
{
    // A response that is not HTTP has no status of its own and counts as 200.
    m_Status = 200;
    if (response.isHTTP)
    {
        m_Status = response.status;
        char line[128];
        std::snprintf(line, sizeof(line), "Status: HTTP/1.1 %d %s\n", response.status, response.statusText.c_str());
        m_ResponseHeader = line;
        m_ResponseHeader.reserve(1024);
        for (const auto& [key, value] : response.headers)
            m_ResponseHeader += key + ": " + value + "\n";
        // A length that is zero or negative is stored as 0, which DidReceiveData and the engine
        // callbacks treat as unknown.
        m_EstimatedLength = response.expectedContentLength > 0 ? response.expectedContentLength : 0;
        // An error status does not end the transfer: the response is still reported below and the
        // body is still received.
        if (m_Status < 200 || m_Status > 299)
            WWWOnHTTPError(m_UData, m_Status, response.statusText.c_str());
    }
    WWWOnResponse(m_UData, m_Status, static_cast<uint64_t>(m_EstimatedLength),
                  m_ResponseHeader.empty() ? nullptr : m_ResponseHeader.c_str());
}

// Adds one piece of the body, or just counts it when bytes are not kept. The bound is checked
// before anything is stored, so m_Data does not grow past it.
void VeltoWWWConnectionDelegate::DidReceiveData(const uint8_t* data, size_t size)
{
    if (m_Finished)
        return;
    // Both settings are atomic and may change on another thread; each is read once so that this
    // piece is judged by one value throughout.
    const size_t limit = m_MaxDataBytes;
    const bool keep = m_KeepData;
    if (!m_HasData && keep)
    {
        const uint64_t hint = m_EstimatedLength > 0 ? uint64_t(m_EstimatedLength) : 1024;
        // The smallest of hint, kMaxReserveHint and limit wins: an announced 100 MiB reserves 16
        // MiB, and an unknown length reserves 1024 bytes.
        m_Data.reserve(static_cast<size_t>(std::min<uint64_t>(hint, std::min(kMaxReserveHint, limit))));
        m_HasData = true;
    }
    // Kept and dropped bytes count together. With a limit of 1000 and 900 bytes so far, a piece of
    // 100 passes and one of 101 fails.
    if (uint64_t(m_Data.size()) + m_DroppedBytes + size > limit)
    {
        char text[128];
        std::snprintf(text, sizeof(text), "The download is larger than the %zu bytes a download may hold", limit);
        if (m_Connection)
            m_Connection->Cancel();
        // The partial body is released before the failure is reported, so the engine's error
        // callback does not find it.
        m_Data.clear();
        m_Data.shrink_to_fit();
        DidFail(text);
        return;
    }
    if (keep)
        m_Data.insert(m_Data.end(), data, data + size);
    else
        m_DroppedBytes += size;
    // The total includes dropped bytes, so progress advances even for a body that is not kept.
    WWWOnDataReceived(m_UData, m_Data.size() + m_DroppedBytes, static_cast<uint64_t>(m_EstimatedLength));
    // Tested after the callback, so an abort requested inside it takes effect with this same
    // piece. An abort ends in WWWOnFinished without a connection error.
    if (m_ShouldAbort && !m_Finished)
    {
        if (m_Connection)
            m_Connection->Cancel();
        FinishProcessing();
    }
}

void VeltoWWWConnectionDelegate::DidSendBodyData(int64_t written, int64_t expected)
{
    WWWOnUploadProgress(m_UData, written, expected);
}

// The error is reported first, because FinishProcessing tells the engine that the request is over.
void VeltoWWWConnectionDelegate::DidFail(const std::string& description)
{
    WWWOnConnectionError(m_UData, description.c_str());
    FinishProcessing();
}

void VeltoWWWConnectionDelegate::DidFinishLoading()
{
    FinishProcessing();
}

curlnet::ChallengeAnswer
VeltoWWWConnectionDelegate::WillSendRequestForAuthenticationChallenge(const curlnet::AuthenticationChallenge& challenge)
{
    curlnet::ChallengeAnswer answer;
    if (challenge.authenticationMethod == curlnet::kAuthenticationMethodServerTrust)
        return answer;
    if (HandleAuthenticationChallenge(challenge, answer))
        return answer;
    // The counter rises for each challenge that gets this far, so the URL's credentials are
    // offered to the first one alone. A second challenge means they were not accepted, and it is
    // cancelled instead of looping.
    if (m_RetryCount++ == 0 && !m_User.empty() && !m_Password.empty())
    {
        // Over plain http the password would cross the network in the clear.
        if (m_OverHttps)
            return curlnet::ChallengeAnswer{curlnet::ChallengeAnswer::kUseCredential, m_User, m_Password};
        WarnAboutHttp();
    }
    answer.kind = curlnet::ChallengeAnswer::kCancel;
    return answer;
}

bool VeltoWWWConnectionDelegate::HandleAuthenticationChallenge(const curlnet::AuthenticationChallenge&,
                                                               curlnet::ChallengeAnswer&)
{
    return false;
}

bool VeltoWWWConnectionSelfSignedCertDelegate::HandleAuthenticationChallenge(
    const curlnet::AuthenticationChallenge& challenge, curlnet::ChallengeAnswer& answer)
{
    // Other methods go to the base hook, which returns false and so leaves them to the URL's
    // credentials.
    if (challenge.authenticationMethod != curlnet::kAuthenticationMethodServerTrust)
        return VeltoWWWConnectionDelegate::HandleAuthenticationChallenge(challenge, answer);
    // The trust the system accepts is the trust used; the rest is its default.
    answer.kind = curlnet::ChallengeAnswer::kPerformDefault;
    return true;
}

std::shared_ptr<VeltoWWWConnectionDelegate> VeltoWWWConnectionDelegate::NewDelegateWithURL(const std::string& url,
                                                                                         void* udata)
{
    auto it = DelegateClasses().find("VeltoWWWConnectionDelegate");
    // Unregistering the name erases its entry; a base delegate is then supplied in place of the
    // missing class.
    VELTO_FAIL_IF_V(it == DelegateClasses().end() || it->second == nullptr,
                    "You MUST subclass VeltoWWWConnectionDelegate", NewBaseDelegate(url, udata));
    return it->second(url, udata);
}

void RegisterWWWConnectionDelegateClass(const std::string& name, VeltoWWWConnectionDelegateFactory factory)
{
    // Null removes the entry instead of storing a null factory; registering a name again replaces
    // the earlier factory.
    if (factory == nullptr)
        DelegateClasses().erase(name);
    else
        DelegateClasses()[name] = factory;
}

void RegisterWWWRequestProviderClass(const std::string& name, VeltoWWWRequestProvider* provider)
{
    if (provider == nullptr)
        ProviderClasses().erase(name);
    else
        ProviderClasses()[name] = provider;
}

// Cancels the transfer and frees the body without calling FinishProcessing, so the engine gets no
// WWWOnFinished from here. A repeated call finds nothing left to cancel.
void VeltoWWWConnectionDelegate::Cleanup()
{
    if (m_Connection)
        m_Connection->Cancel();
    m_Connection.reset();
    m_Data.clear();
    m_Data.shrink_to_fit();
    m_HasData = false;
}

void VeltoWWWConnectionDelegate::FinishProcessing()
{
    if (m_Finished)
        return;
    // Set before the callback, so a call that comes back in from WWWOnFinished returns at once and
    // the engine is told a single time.
    m_Finished = true;
    WWWOnFinished(m_UData);
}

curlnet::URLRequest VeltoWWWRequestForHTTPMethod(const std::string& method, const std::string& url,
                                                 const std::map<std::string, std::string>& headers)
{
    auto it = ProviderClasses().find("VeltoWWWRequestDefaultProvider");
    if (it == ProviderClasses().end() || it->second == nullptr)
    {
        ErrorString("You MUST implement VeltoWWWRequestProvider protocol");
        DefaultRequestProvider fallback;
        return fallback.AllocRequestForHTTPMethod(method, url, headers);
    }
    return it->second->AllocRequestForHTTPMethod(method, url, headers);
}

namespace
{
ShellWWWConnection* Start(void* udata, const ShellWWWHeaders& headers, const char* url, const char* method,
                          const void* body, int64_t length)
{
    auto* handle = new ShellWWWConnection{VeltoWWWConnectionDelegate::NewDelegateWithURL(url ? url : "", udata), {}};
    // The URL's credentials answer the server's first challenge.
    curlnet::URLRequest request = VeltoWWWRequestForHTTPMethod(method, handle->delegate->GetURL(), headers);
    // A null body or a length of zero or less leaves the request body empty.
    if (body != nullptr && length > 0)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(body);
        request.body.assign(bytes, bytes + length);
    }
    // Set after the body is copied and over any value the caller passed; an empty POST declares 0.
    if (request.method == "POST")
        request.headers["Content-Length"] = std::to_string(request.body.size());
    // Connected on a later turn of the main queue, so no callback can come
    // before the engine has stored the handle.
    std::weak_ptr<VeltoWWWConnectionDelegate> weak = handle->delegate;
    handle->request = request;
    uikit::RunLoop::Main().DispatchAsync(
        [weak, request]()
        {
            // The queue holds a weak pointer, so a handle destroyed before this turn leaves
            // nothing to connect.
            if (auto delegate = weak.lock())
                Connect(*delegate, request);
        });
    return handle;
}
} // namespace

ShellWWWConnection* ShellWWWStartGet(void* udata, const ShellWWWHeaders& headers, const char* url)
{
    return Start(udata, headers, url, "GET", nullptr, 0);
}

ShellWWWConnection* ShellWWWStartPost(void* udata, const ShellWWWHeaders& headers, const char* url, const void* body,
                                      int64_t length)
{
    return Start(udata, headers, url, "POST", body, length);
}

void ShellWWWDestroy(ShellWWWConnection* connection)
{
    if (connection == nullptr)
        return;
    // Cancels while the delegate is certain to exist, as the connection was given a plain pointer
    // to it.
    connection->delegate->Cleanup();
    delete connection;
}

const uint8_t* ShellWWWGetData(ShellWWWConnection* connection)
{
    // Null until the first kept piece arrives. A later piece can move the buffer, so the pointer
    // should be read again after each one.
    return connection->delegate->HasData() ? connection->delegate->GetData().data() : nullptr;
}

unsigned ShellWWWGetDataLength(ShellWWWConnection* connection)
{
    // The cast loses nothing, as the bound is at most kMaxDataBytes. A body that is not kept gives
    // 0 here.
    return static_cast<unsigned>(connection->delegate->GetData().size());
}

const char* ShellWWWGetURL(ShellWWWConnection* connection)
{
    return connection->delegate->GetURL().c_str();
}

void ShellWWWAbort(ShellWWWConnection* connection)
{
    // Raises a flag and returns; DidReceiveData does the cancelling when it next handles a piece.
    connection->delegate->SetShouldAbort(true);
}

void ShellWWWLimitResponse(ShellWWWConnection* connection, uint64_t maxBytes, bool keepBody)
{
    if (connection == nullptr)
        return;
    // Compared in 64 bits before narrowing, so 5000000000 becomes 2147483647 instead of wrapping
    // where size_t has 32 bits.
    connection->delegate->SetMaxDataBytes(
        static_cast<size_t>(std::min<uint64_t>(maxBytes, VeltoWWWConnectionDelegate::kMaxDataBytes)));
    connection->delegate->SetKeepData(keepBody);
}

bool ShellWWWDeliverPending(ShellWWWConnection* connection)
{
    // A wait before the queued start has run connects now.
    Connect(*connection->delegate, connection->request);
    return connection->delegate->GetConnection()->DeliverPendingEvents();
}
