#pragma once
// The shell side of web requests: a connection delegate that owns one URL
// connection and the bytes it received, reports to the engine through the
// WWWOn* callbacks, and the request provider that builds the request.
#include "Platform/curl/URLConnection.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class VeltoWWWConnectionDelegate : public curlnet::URLConnectionDelegate,
                                   public std::enable_shared_from_this<VeltoWWWConnectionDelegate>
{
public:
    VeltoWWWConnectionDelegate(const std::string& url, void* udata);
    ~VeltoWWWConnectionDelegate() override = default;

    // A new delegate of the class registered under "VeltoWWWConnectionDelegate"
    // (this class unless a build registered its own).
    static std::shared_ptr<VeltoWWWConnectionDelegate> NewDelegateWithURL(const std::string& url, void* udata);

    // The URL without user and password; the query and fragment stay.
    static std::string ExtractUserPassFromUrl(const std::string& url, std::string& user, std::string& password);

    void DidReceiveResponse(const curlnet::URLResponse& response) override;
    void DidReceiveData(const uint8_t* data, size_t size) override;
    void DidSendBodyData(int64_t written, int64_t expected) override;
    void DidFail(const std::string& description) override;
    void DidFinishLoading() override;
    // Server trust: the default evaluation. Then the subclass hook; then one
    // attempt with the URL's credentials; every other challenge is cancelled.
    curlnet::ChallengeAnswer
    WillSendRequestForAuthenticationChallenge(const curlnet::AuthenticationChallenge& challenge) override;
    // The hook subclasses override: true when they answered the challenge.
    virtual bool HandleAuthenticationChallenge(const curlnet::AuthenticationChallenge& challenge,
                                               curlnet::ChallengeAnswer& answer);

    void Cleanup();
    void FinishProcessing();

    const std::string& GetURL() const { return m_URL; }
    const std::string& GetUser() const { return m_User; }
    const std::string& GetPassword() const { return m_Password; }
    const std::vector<uint8_t>& GetData() const { return m_Data; }
    bool HasData() const { return m_HasData; }
    int GetStatus() const { return m_Status; }
    const std::string& GetResponseHeader() const { return m_ResponseHeader; }
    void SetShouldAbort(bool abort) { m_ShouldAbort = abort; }
    void SetConnection(std::shared_ptr<curlnet::URLConnection> connection) { m_Connection = std::move(connection); }
    curlnet::URLConnection* GetConnection() const { return m_Connection.get(); }

    // The engine counts received bytes in an int: a body that grows past this
    // fails the download instead.
    static constexpr size_t kMaxDataBytes = 0x7FFFFFFF;
    // A server's content length only hints at the first reservation, never
    // more than this; the buffer grows with what really arrives.
    static constexpr size_t kMaxReserveHint = size_t(16) << 20;
    // The bound of one use (a request's answer may need far less) and
    // whether the bytes are kept at all: a body that is not kept is counted
    // against the bound and dropped. Either may be set from the thread that
    // made the request until the data arrives.
    void SetMaxDataBytes(size_t limit) { m_MaxDataBytes = limit; }
    size_t GetMaxDataBytes() const { return m_MaxDataBytes; }
    void SetKeepData(bool keep) { m_KeepData = keep; }

private:
    void* m_UData;
    std::shared_ptr<curlnet::URLConnection> m_Connection;
    std::string m_URL;
    std::string m_User, m_Password;
    std::string m_ResponseHeader;
    int m_Status = 200;
    int64_t m_EstimatedLength = 0;
    std::vector<uint8_t> m_Data;
    bool m_HasData = false;
    bool m_ShouldAbort = false;
    bool m_Finished = false;
    int m_RetryCount = 0;
    bool m_OverHttps = false;
    std::atomic<size_t> m_MaxDataBytes{kMaxDataBytes};
    std::atomic<bool> m_KeepData{true};
    size_t m_DroppedBytes = 0;
};

// Answers server-trust challenges itself with the system's evaluation of the
// server's certificate (libcurl's, against the system certificate store).
class VeltoWWWConnectionSelfSignedCertDelegate : public VeltoWWWConnectionDelegate
{
public:
    using VeltoWWWConnectionDelegate::VeltoWWWConnectionDelegate;
    bool HandleAuthenticationChallenge(const curlnet::AuthenticationChallenge& challenge,
                                       curlnet::ChallengeAnswer& answer) override;
};

// Delegate classes by name: a build substitutes its own delegate by
// registering it under "VeltoWWWConnectionDelegate". Null unregisters.
using VeltoWWWConnectionDelegateFactory = std::shared_ptr<VeltoWWWConnectionDelegate> (*)(const std::string& url,
                                                                                         void* udata);
void RegisterWWWConnectionDelegateClass(const std::string& name, VeltoWWWConnectionDelegateFactory factory);

// Builds the requests; found by the name "VeltoWWWRequestDefaultProvider".
class VeltoWWWRequestProvider
{
public:
    virtual ~VeltoWWWRequestProvider() = default;
    virtual curlnet::URLRequest AllocRequestForHTTPMethod(const std::string& method, const std::string& url,
                                                          const std::map<std::string, std::string>& headers) = 0;
};
// The provider is not owned; null unregisters.
void RegisterWWWRequestProviderClass(const std::string& name, VeltoWWWRequestProvider* provider);

// Builds the request for a method, URL and headers.
curlnet::URLRequest VeltoWWWRequestForHTTPMethod(const std::string& method, const std::string& url,
                                                 const std::map<std::string, std::string>& headers);
