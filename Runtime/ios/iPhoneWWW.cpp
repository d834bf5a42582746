/*
 * Runs one web request over the shell's URL connection and turns the connection's callbacks into
 * progress, error and finished state. A request enters a registry before its connection starts and
 * leaves it before the connection is destroyed. The WWWOn functions look up their opaque pointer
 * there through WithRequest and drop the call when it is not listed. Arriving data and the finish
 * are passed on through Feed, while the body itself stays with the connection, where GetData and
 * GetSize read it.
 */
#include "Runtime/ios/iPhoneWWW.h"

#include "Runtime/ios/WWWConnectionBridge.h"
#include "Runtime/online/WebStream.h"
#include "Runtime/online/WebStreamFormat.h"
#include "Runtime/player/TimeManager.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
std::vector<iPhoneWWW*>& Registry()
{
    static std::vector<iPhoneWWW*> requests;
    return requests;
}

// The pointer is compared by address and used only once found, so one to a destroyed request is
// harmless. The lock is held during the action; being recursive, it lets the action create,
// destroy or look up requests on the same thread.
template <class F> void WithRequest(void* udata, F action)
{
    std::lock_guard<std::recursive_mutex> lock(iPhoneWWW::RegistryMutex());
    iPhoneWWW* request = static_cast<iPhoneWWW*>(udata);
    if (std::find(Registry().begin(), Registry().end(), request) != Registry().end())
        action(*request);
}
} // namespace

std::recursive_mutex& iPhoneWWW::RegistryMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

bool iPhoneWWW::IsRegistered(const iPhoneWWW* request)
{
    std::lock_guard<std::recursive_mutex> lock(RegistryMutex());
    return std::find(Registry().begin(), Registry().end(), request) != Registry().end();
}

iPhoneWWW::iPhoneWWW(const char* url, const uint8_t* postData, int64_t postLength, const WWWHeaders& headers,
                     bool cached, uint64_t hashLow, uint64_t hashHigh, uint32_t crc)
    : WWW(cached, hashLow, hashHigh, crc)
{
    {
        // Registered before the connection starts, so a callback raised during the start already
        // finds the request.
        std::lock_guard<std::recursive_mutex> lock(RegistryMutex());
        Registry().push_back(this);
    }
    m_StartTime = GetTimeSinceStartup();
    // A POST stays a POST even with an empty body; no data at all is a GET.
    if (postData != nullptr && postLength >= 0)
        m_Connection = ShellWWWStartPost(this, headers, url, postData, postLength);
    else
        m_Connection = ShellWWWStartGet(this, headers, url);
}

iPhoneWWW::~iPhoneWWW()
{
    {
        std::lock_guard<std::recursive_mutex> lock(RegistryMutex());
        // Unregistered first, so callbacks raised while the connection is being destroyed are
        // dropped instead of reaching a half-destroyed object.
        Registry().erase(std::remove(Registry().begin(), Registry().end(), this), Registry().end());
    }
    ShellWWWDestroy(m_Connection);
}

WWW* CreateIPhoneWWW(const char* url, const uint8_t* postData, int64_t postLength, const WWWHeaders& headers,
                     bool cached, uint64_t hashLow, uint64_t hashHigh, uint32_t crc)
{
    return new iPhoneWWW(url, postData, postLength, headers, cached, hashLow, hashHigh, crc);
}

const uint8_t* iPhoneWWW::GetData()
{
    return ShellWWWGetData(m_Connection);
}

size_t iPhoneWWW::GetSize()
{
    return ShellWWWGetDataLength(m_Connection);
}

double iPhoneWWW::GetETA()
{
    return m_Finished ? 0.0 : m_ETA;
}

// Asks the shell to abort but does not mark the request finished; m_Finished is set by OnFinished
// alone.
void iPhoneWWW::Cancel()
{
    if (!m_Finished)
        ShellWWWAbort(m_Connection);
}

// An expected length of 0 means it is unknown, and progress stays 0 until the finish makes it 1.
// With 250 of 1000 bytes received it is 0.25.
float iPhoneWWW::GetProgress()
{
    if (m_Finished)
        return 1.0f;
    if (m_ExpectedLength == 0)
        return 0.0f;
    return static_cast<float>(GetSize()) / static_cast<float>(m_ExpectedLength);
}

float iPhoneWWW::GetUploadProgress()
{
    // A response counts as a completed upload, even if the last progress report fell short of 1.
    return m_Response ? 1.0f : m_UploadProgress;
}

// Null means no error. The transport's error takes precedence over the stream's.
const char* iPhoneWWW::GetError()
{
    if (!m_PlatformError.empty())
        return m_PlatformError.c_str();
    // A streamed file that failed (a wrong CRC among others) is a failed download.
    if (WebStream* stream = GetWebStream(); stream != nullptr && stream->HasError())
    {
        // Built once and kept in the member, because the returned pointer must outlive this call.
        // GetUrl has already removed the credentials.
        if (m_Error.empty())
            m_Error = std::string(stream->GetError().c_str()) + " URL: " + GetUrl();
        return m_Error.c_str();
    }
    return nullptr;
}

std::string iPhoneWWW::GetUrl()
{
    return StripUrlCredentials(ShellWWWGetURL(m_Connection)).c_str();
}

// The length from the response wins; when that is 0, the stream's own figure is used.
uint64_t iPhoneWWW::GetExpectedSize()
{
    if (m_ExpectedLength != 0)
        return m_ExpectedLength;
    return GetStreamExpectedSize();
}

bool iPhoneWWW::PumpDownload()
{
    return ShellWWWDeliverPending(m_Connection);
}

void iPhoneWWW::LimitResponse(uint64_t maxBytes, bool keepBody)
{
    ShellWWWLimitResponse(m_Connection, maxBytes, keepBody);
}

void iPhoneWWW::OnHTTPError(int status, const char* text)
{
    // Known at once, finished with the transfer: the error page still comes.
    char code[9];
    // Status 404 with the text "Not Found" gives "404: Not Found"; a null text leaves just the
    // number and colon.
    std::snprintf(code, sizeof(code), "%d: ", status);
    m_PlatformError = std::string(code) + (text ? text : "");
}

void iPhoneWWW::OnConnectionError(const char* text)
{
    m_PlatformError = text ? text : "";
}

void iPhoneWWW::OnResponse(int, uint64_t expected, const char* headers)
{
    m_Response = true;
    m_ExpectedLength = expected;
    // Null headers keep whatever was stored before.
    if (headers != nullptr)
        m_ResponseHeaders = headers;
}

void iPhoneWWW::OnDataReceived(uint64_t received, uint64_t expected)
{
    m_ETA = EstimateTimeLeft(static_cast<int32_t>(received), static_cast<int32_t>(expected), m_StartTime,
                             GetTimeSinceStartup());
    Feed(false);
}

void iPhoneWWW::OnFinished()
{
    // Set before the last Feed, so code reached from it already sees the download as finished.
    m_Finished = true;
    Feed(true);
}

void iPhoneWWW::OnUploadProgress(int64_t sent, int64_t total)
{
    // A total of 0 or less would make the division meaningless, so it reports 0; 300 of 1200 gives
    // 0.25.
    m_UploadProgress = total > 0 ? static_cast<float>(sent) / static_cast<float>(total) : 0.0f;
}

// Here and below, udata must be the iPhoneWWW pointer the constructor handed to the shell. The
// lambdas may capture by reference because WithRequest runs them before it returns.
void WWWOnHTTPError(void* udata, int status, const char* statusText)
{
    WithRequest(udata, [&](iPhoneWWW& r) { r.OnHTTPError(status, statusText); });
}

void WWWOnResponse(void* udata, int status, uint64_t expectedLength, const char* headerText)
{
    WithRequest(udata, [&](iPhoneWWW& r) { r.OnResponse(status, expectedLength, headerText); });
}

void WWWOnDataReceived(void* udata, uint64_t received, uint64_t expectedLength)
{
    WithRequest(udata, [&](iPhoneWWW& r) { r.OnDataReceived(received, expectedLength); });
}

void WWWOnConnectionError(void* udata, const char* error)
{
    WithRequest(udata, [&](iPhoneWWW& r) { r.OnConnectionError(error); });
}

void WWWOnFinished(void* udata)
{
    WithRequest(udata, [&](iPhoneWWW& r) { r.OnFinished(); });
}

void WWWOnUploadProgress(void* udata, int64_t sent, int64_t total)
{
    WithRequest(udata, [&](iPhoneWWW& r) { r.OnUploadProgress(sent, total); });
}
