#pragma once
// The cloud services' REST layer over the engine's web request: a client
// that posts (with a body) or gets a URL with request headers and parses the
// response's status and headers, and the downloaders that receive the
// response: a plain one that reports to a listener, one that writes the
// bytes into a file, and a file download with a client of its own.
#include "core/memory/EngineString.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

class WWW;

namespace VeltoEngine::CloudWebService
{
typedef std::map<std::string, std::string> WWWRestHeaderMap;

// Whether a URL may be used at all: http or https only.
bool IsCloudUrlAllowed(std::string_view url);

class RestDownloader;

class IRestDownloaderListener
{
public:
    virtual void OnDownloadDone(RestDownloader& downloader) = 0;
    virtual ~IRestDownloaderListener() = default;
};

class RestDownloader
{
public:
    explicit RestDownloader(IRestDownloaderListener* listener = nullptr) : m_Listener(listener) {}
    virtual ~RestDownloader() = default;
    // Accepts and discards; returns the length.
    virtual uint64_t OnData(const uint8_t* bytes, uint64_t length);
    virtual void SetUserData(void*) {}
    virtual void OnSuccess();
    virtual void OnFailure();
    bool IsDone() const { return m_Done.load(); }
    bool HasFailed() const { return m_Failed.load(); }
    virtual void Reset();
    void SetListener(IRestDownloaderListener* listener) { m_Listener = listener; }

private:
    // Set on the main thread, reset by the thread that starts a request.
    std::atomic<bool> m_Done{false};
    std::atomic<bool> m_Failed{false};
    IRestDownloaderListener* m_Listener;
};

class RestFileDownloader : public RestDownloader
{
public:
    explicit RestFileDownloader(IRestDownloaderListener* listener = nullptr) : RestDownloader(listener) {}
    ~RestFileDownloader() override;
    // Creates the file when missing; false when that fails.
    virtual bool SetFilePath(const EngineString& path);
    // Opens the file for writing from scratch on the first piece; returns the
    // count written (0 after a failed open).
    uint64_t OnData(const uint8_t* bytes, uint64_t length) override;
    void SetUserData(void* userData) override { m_UserData = userData; }
    void OnSuccess() override;
    void OnFailure() override;
    uint64_t GetBytesWritten() const { return m_BytesWritten; }
    const EngineString& GetFilePath() const { return m_FilePath; }

private:
    void CloseFile();

    bool m_PathSet = false;
    bool m_Opened = false;
    bool m_OpenFailed = false;
    EngineString m_FilePath;
    struct File;
    File* m_File = nullptr;
    void* m_UserData = nullptr;
    uint64_t m_BytesWritten = 0;
};

class IRestClient
{
public:
    virtual void SetUrl(const EngineString& url) = 0;
    virtual void SetBody(const void* body, uint64_t length) = 0;
    virtual void Reset() = 0;
    virtual bool Get() = 0;
    virtual bool Post() = 0;
    virtual bool IsDone() = 0;
    virtual void Abort() = 0;
    virtual bool CanPoll() { return false; }
    virtual void Poll() {}
    virtual int32_t GetResponseCode() = 0;
    virtual void SetDownloader(RestDownloader* downloader) = 0;
    virtual void SetRequestHeader(const std::string& name, const std::string& value) = 0;
    // Null when not set.
    virtual const std::string* GetRequestHeader(const std::string& name) = 0;
    // The exact name, else the upper-cased one; null when neither.
    virtual const std::string* GetResponseHeader(const std::string& name) = 0;
    virtual ~IRestClient() = default;
};

template <class HeaderMap> class RestClient : public IRestClient
{
public:
    void SetUrl(const EngineString& url) override { m_Url = url; }
    void SetBody(const void* body, uint64_t length) override
    {
        m_Body = body;
        m_BodyLength = length;
    }
    void SetDownloader(RestDownloader* downloader) override { m_Downloader = downloader; }
    void SetRequestHeader(const std::string& name, const std::string& value) override
    {
        GetRequestHeaders()[name] = value;
    }
    const std::string* GetRequestHeader(const std::string& name) override
    {
        const HeaderMap& headers = GetRequestHeaders();
        auto it = headers.find(name);
        return it != headers.end() ? &it->second : nullptr;
    }
    const std::string* GetResponseHeader(const std::string& name) override;
    virtual HeaderMap& GetRequestHeaders() = 0;
    virtual HeaderMap& GetResponseHeaders() = 0;

    const EngineString& GetUrl() const { return m_Url; }

protected:
    EngineString m_Url;
    const void* m_Body = nullptr;
    uint64_t m_BodyLength = 0;
    RestDownloader* m_Downloader = nullptr;
};

// ASCII upper case.
std::string ToUpperAscii(std::string text);

template <class HeaderMap> const std::string* RestClient<HeaderMap>::GetResponseHeader(const std::string& name)
{
    const HeaderMap& headers = GetResponseHeaders();
    auto it = headers.find(name);
    if (it == headers.end())
        it = headers.find(ToUpperAscii(name));
    return it != headers.end() ? &it->second : nullptr;
}

enum RestResponseState : int32_t
{
    kRestResponseNotParsed = 0,
    kRestResponseOk = 1,
    kRestResponseOther = 2,
};

class WWWRestClient : public RestClient<WWWRestHeaderMap>
{
public:
    WWWRestClient() = default;
    ~WWWRestClient() override;
    WWWRestClient(const WWWRestClient&) = delete;
    WWWRestClient& operator=(const WWWRestClient&) = delete;

    // The URL, body and request headers are set on the main thread and read
    // by the job thread that starts a request: both take the request lock.
    void SetUrl(const EngineString& url) override;
    void SetBody(const void* body, uint64_t length) override;
    void SetRequestHeader(const std::string& name, const std::string& value) override;
    void SetRequestHeaders(const WWWRestHeaderMap& headers);
    const std::string* GetRequestHeader(const std::string& name) override;

    void Reset() override;
    bool Get() override { return StartRequest(); }
    bool Post() override { return StartRequest(); }
    bool IsDone() override;
    void Abort() override {}
    bool CanPoll() override { return true; }
    // Main thread: hands a finished response to the downloader.
    void Poll() override;
    int32_t GetResponseCode() override;
    WWWRestHeaderMap& GetRequestHeaders() override { return m_RequestHeaders; }
    WWWRestHeaderMap& GetResponseHeaders() override;

    int32_t GetResponseState() const { return m_ResponseState; }
    bool HasRequest() const { return m_Request.load() != nullptr; }
    // The bound of this client's answers (past it a request fails) and
    // whether their bytes are kept; for the requests started after.
    void SetResponseLimit(uint64_t maxBytes, bool keepBody)
    {
        m_MaxResponseBytes = maxBytes;
        m_KeepResponse = keepBody;
    }
    // Parses a response's header text and error text into a code and
    // upper-cased header names (exposed for tests and the fuzz target).
    static int32_t ParseResponseText(const std::string& headerText, const char* error, WWWRestHeaderMap& headers);

private:
    // Starts the web request: a POST with a body, else a GET. A URL that is
    // not http or https is refused.
    bool StartRequest();
    void ParseResponse();
    void ReleaseRequest();

    // Created by the thread that starts the request, polled on the main one.
    std::atomic<WWW*> m_Request{nullptr};
    std::mutex m_RequestMutex;
    int32_t m_ResponseCode = 0;
    int32_t m_ResponseState = kRestResponseNotParsed;
    uint64_t m_MaxResponseBytes = UINT64_MAX;
    bool m_KeepResponse = true;
    WWWRestHeaderMap m_RequestHeaders;
    WWWRestHeaderMap m_ResponseHeaders;
};

// A file download with its own client (the downloader of SaveFileFromServer).
template <class Client, class HeaderMap> class WebFileDownloader : public RestFileDownloader
{
public:
    WebFileDownloader() : RestFileDownloader(nullptr) { m_Client.SetDownloader(this); }
    ~WebFileDownloader() override;
    // Keeps the given path as the file name, then the base behaviour.
    bool SetFilePath(const EngineString& path) override
    {
        m_FileName = path;
        return RestFileDownloader::SetFilePath(path);
    }
    bool SetBaseFilePath(const EngineString& path) { return RestFileDownloader::SetFilePath(path); }

    Client& GetClient() { return m_Client; }
    EngineString entityTag;
    bool modified = false;
    const EngineString& GetFileName() const { return m_FileName; }
    void SetFileName(const EngineString& name) { m_FileName = name; }

    // The managed object called back by method name; the handler holds it
    // through a strong handle until the download has been reported.
    void* callbackObject = nullptr;
    uint64_t callbackHandle = 0;
    EngineString callbackMethod;

private:
    Client m_Client;
    EngineString m_FileName;
};

template <class Client, class HeaderMap> WebFileDownloader<Client, HeaderMap>::~WebFileDownloader()
{
    m_Client.Reset();
    m_Client.SetDownloader(nullptr);
}

typedef WebFileDownloader<WWWRestClient, WWWRestHeaderMap> WWWFileDownloader;
} // namespace VeltoEngine::CloudWebService
