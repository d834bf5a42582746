#include "Runtime/online/cloud/RestClient.h"

#include "core/files/FileUtilities.h"
#include "core/log/Assert.h"
#include "Runtime/online/WWW.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace VeltoEngine::CloudWebService
{
namespace
{
constexpr uint32_t kExcludeFromBackup = 10;

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The leading decimal number, as atol reads it.
int32_t LeadingNumber(const char* text)
{
    return static_cast<int32_t>(std::atol(text));
}
} // namespace

bool IsCloudUrlAllowed(std::string_view url)
{
    return StartsWith(url, "http://") || StartsWith(url, "https://");
}

std::string ToUpperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// ---- downloaders ----------------------------------------------------------------------------------
uint64_t RestDownloader::OnData(const uint8_t*, uint64_t length)
{
    return length;
}

void RestDownloader::OnSuccess()
{
    m_Failed.store(false);
    m_Done.store(true);
    if (m_Listener != nullptr)
        m_Listener->OnDownloadDone(*this);
}

void RestDownloader::OnFailure()
{
    m_Failed.store(true);
    m_Done.store(true);
    if (m_Listener != nullptr)
        m_Listener->OnDownloadDone(*this);
}

void RestDownloader::Reset()
{
    m_Done.store(false);
    m_Failed.store(false);
}

struct RestFileDownloader::File
{
    SimpleFile file;
};

RestFileDownloader::~RestFileDownloader()
{
    CloseFile();
}

void RestFileDownloader::CloseFile()
{
    if (m_File != nullptr)
    {
        m_File->file.Close();
        delete m_File;
        m_File = nullptr;
    }
    m_Opened = false;
}

bool RestFileDownloader::SetFilePath(const EngineString& path)
{
    if (m_PathSet)
        CloseFile();
    m_BytesWritten = 0;
    m_OpenFailed = false;
    m_FilePath = path;
    m_PathSet = false;
    if (!CreateFileIfMissing(path))
        return false;
    m_PathSet = true;
    return true;
}

uint64_t RestFileDownloader::OnData(const uint8_t* bytes, uint64_t length)
{
    if (m_OpenFailed || !m_PathSet)
        return 0;
    if (!m_Opened)
    {
        SetFileAttributeFlags(m_FilePath, kExcludeFromBackup, kExcludeFromBackup);
        m_File = new File();
        if (!m_File->file.Open(m_FilePath, kFileOpenWrite, 0))
        {
            delete m_File;
            m_File = nullptr;
            m_OpenFailed = true;
            return 0;
        }
        m_Opened = true;
    }
    if (length == 0)
        return 0;
    if (!m_File->file.Write(bytes, length))
        return 0;
    m_BytesWritten += length;
    return length;
}

void RestFileDownloader::OnSuccess()
{
    CloseFile();
    RestDownloader::OnSuccess();
}

void RestFileDownloader::OnFailure()
{
    CloseFile();
    RestDownloader::OnFailure();
}

// ---- the client over WWW --------------------------------------------------------------------------
WWWRestClient::~WWWRestClient()
{
    Reset();
}

void WWWRestClient::ReleaseRequest()
{
    if (WWW* request = m_Request.exchange(nullptr))
        request->Release();
}

void WWWRestClient::Reset()
{
    m_ResponseCode = 0;
    m_ResponseState = kRestResponseNotParsed;
    m_ResponseHeaders.clear();
    ReleaseRequest();
    if (m_Downloader != nullptr)
        m_Downloader->Reset();
}

void WWWRestClient::SetUrl(const EngineString& url)
{
    std::lock_guard<std::mutex> lock(m_RequestMutex);
    m_Url = url;
}

void WWWRestClient::SetBody(const void* body, uint64_t length)
{
    std::lock_guard<std::mutex> lock(m_RequestMutex);
    m_Body = body;
    m_BodyLength = length;
}

void WWWRestClient::SetRequestHeader(const std::string& name, const std::string& value)
{
    std::lock_guard<std::mutex> lock(m_RequestMutex);
    m_RequestHeaders[name] = value;
}

void WWWRestClient::SetRequestHeaders(const WWWRestHeaderMap& headers)
{
    std::lock_guard<std::mutex> lock(m_RequestMutex);
    m_RequestHeaders = headers;
}

const std::string* WWWRestClient::GetRequestHeader(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_RequestMutex);
    auto it = m_RequestHeaders.find(name);
    return it != m_RequestHeaders.end() ? &it->second : nullptr;
}

bool WWWRestClient::StartRequest()
{
    Reset();
    std::lock_guard<std::mutex> lock(m_RequestMutex);
    VELTO_FAIL_IF_V(!IsCloudUrlAllowed(m_Url), "Cloud request refused: the URL must be http or https", false);
    const bool post = m_Body != nullptr && m_BodyLength > 0;
    WWW* request = WWW::Create(m_Url.c_str(), post ? static_cast<const uint8_t*>(m_Body) : nullptr,
                               post ? static_cast<int32_t>(m_BodyLength) : 0, m_RequestHeaders, false, 0, 0, 0);
    if (request != nullptr)
        request->LimitResponse(m_MaxResponseBytes, m_KeepResponse);
    m_Request.store(request);
    return request != nullptr;
}

bool WWWRestClient::IsDone()
{
    WWW* request = m_Request.load();
    return request != nullptr && request->IsDone();
}

int32_t WWWRestClient::ParseResponseText(const std::string& headerText, const char* error, WWWRestHeaderMap& headers)
{
    int32_t code = 0;
    bool headerSeen = false;
    size_t start = 0;
    while (start <= headerText.size())
    {
        size_t end = headerText.find('\n', start);
        if (end == std::string::npos)
            end = headerText.size();
        const std::string line = headerText.substr(start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        if (!headerSeen && StartsWith(line, "HTTP"))
        {
            const size_t space = line.find(' ');
            if (space != std::string::npos)
                code = LeadingNumber(line.c_str() + space + 1);
            continue;
        }
        if (line.size() < 2)
            continue;
        const size_t separator = line.find(": ");
        if (separator == std::string::npos)
            continue;
        headers[ToUpperAscii(line.substr(0, separator))] = line.substr(separator + 2);
        headerSeen = true;
    }
    if (error != nullptr)
        code = LeadingNumber(error);
    else if (code == 0)
        code = 200;
    return code;
}

void WWWRestClient::ParseResponse()
{
    WWW* request = m_Request.load();
    // An HTTP error is known with the response's headers, before the error
    // page has arrived; the headers (an entity tag of a 304) are read then.
    if (m_ResponseState != kRestResponseNotParsed || request == nullptr ||
        (!request->IsDone() && request->GetError() == nullptr))
        return;
    m_ResponseHeaders.clear();
    m_ResponseCode = ParseResponseText(request->GetResponseHeaders(), request->GetError(), m_ResponseHeaders);
    m_ResponseState = m_ResponseCode == 200 ? kRestResponseOk : kRestResponseOther;
}

int32_t WWWRestClient::GetResponseCode()
{
    ParseResponse();
    return m_ResponseCode;
}

WWWRestHeaderMap& WWWRestClient::GetResponseHeaders()
{
    ParseResponse();
    return m_ResponseHeaders;
}

void WWWRestClient::Poll()
{
    WWW* request = m_Request.load();
    if (m_Downloader == nullptr || request == nullptr)
        return;
    if (!request->IsDone() && request->GetError() == nullptr)
        return;
    ParseResponse();
    if (m_ResponseState == kRestResponseOk)
    {
        m_Downloader->OnData(request->GetData(), request->GetSize());
        ReleaseRequest();
        m_Downloader->OnSuccess();
        return;
    }
    ReleaseRequest();
    m_Downloader->OnFailure();
}
} // namespace VeltoEngine::CloudWebService
