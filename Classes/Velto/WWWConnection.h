#pragma once
// The shell side of web requests: a connection delegate that owns one URL
// connection and the bytes it received, reports to the engine through the
// WWWOn* callbacks, and the request provider that builds the request.
#include "Platform/curl/URLConnection.h"

#include <memory>
#include <string>
#include <vector>

class VeltoWWWConnectionDelegate : public curlnet::URLConnectionDelegate,
                                   public std::enable_shared_from_this<VeltoWWWConnectionDelegate>
{
public:
    VeltoWWWConnectionDelegate(const std::string& url, void* udata);

    // The URL without user and password; the query and fragment stay.
    static std::string ExtractUserPassFromUrl(const std::string& url, std::string& user, std::string& password);

    void DidReceiveResponse(const curlnet::URLResponse& response) override;
    void DidReceiveData(const uint8_t* data, size_t size) override;
    void DidSendBodyData(int64_t written, int64_t expected) override;
    void DidFail(const std::string& description) override;
    void DidFinishLoading() override;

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
};

// Builds the request for a method, URL and headers.
curlnet::URLRequest VeltoWWWRequestForHTTPMethod(const std::string& method, const std::string& url,
                                                 const std::map<std::string, std::string>& headers);
