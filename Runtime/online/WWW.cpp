/*
 * Implements the part of a web request that does not depend on the platform: creation through the
 * registered transport, reference counting, error text, and completion callbacks. Feed looks at
 * the first bytes of the download and, when they form a streamed web file header, creates a
 * WebStream and passes it the bytes. From then on that stream decides whether the request is done
 * and supplies an error if the request has none. CallWhenDone polls IsDone through the
 * delayed-call manager while holding a reference.
 */
#include "Runtime/online/WWW.h"

#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/online/WebStream.h"
#include "Runtime/online/WebStreamFormat.h"

#include <algorithm>

const char* const kVeltoVersion = "5.2.3p1";

namespace
{

// One pending CallWhenDone. It owns a reference to the request and is freed, with that reference,
// in DoneWaitCleanup.
struct DoneWait
{
    WWW* request;
    WWW::DoneCallback callback;
    void* userData;
    WWW::CleanupCallback cleanup;
};

void DoneWaitCleanup(void* userData)
{
    DoneWait* wait = static_cast<DoneWait*>(userData);
    wait->request->Release();
    if (wait->cleanup != nullptr)
        wait->cleanup(wait->userData);
    delete wait;
}

// Compares the wait's address, so cancelling one wait leaves the owner's other waits in place.
bool MatchesWait(void* callUserData, void* matchData)
{
    return callUserData == matchData;
}
} // namespace

WWW::WWW(bool cached, uint64_t hashLow, uint64_t hashHigh, uint32_t crc)
    : m_Cached(cached), m_HashLow(hashLow), m_HashHigh(hashHigh), m_CRC(crc)
{
}

WWW::~WWW()
{
    if (m_WebStream != nullptr)
        m_WebStream->Release();
}

WWW* WWW::Create(const char* url, const uint8_t* postData, int64_t postLength, const WWWHeaders& headers, bool cached,
                 uint64_t hashLow, uint64_t hashHigh, uint32_t crc)
{
    const WWWTransport* transport = Service<const WWWTransport>::Get();
    if (transport == nullptr || url == nullptr)
        return nullptr;
    WWWHeaders copy = headers;
    if (std::string_view(url).starts_with("http"))
        copy["X-Velto-Version"] = kVeltoVersion;
    return transport->create(url, postData, postLength, copy, cached, hashLow, hashHigh, crc);
}

void WWW::Release()
{
    // fetch_sub gives the count before the subtraction, so 1 means this was the last reference.
    if (m_RefCount.fetch_sub(1) == 1)
        delete this;
}

bool WWW::IsDone()
{
    // With a stream, having received the bytes is not enough: they must also be processed.
    if (m_WebStream != nullptr)
        return m_WebStream->IsDone();
    return IsPlatformDownloadFinished();
}

const char* WWW::GetError()
{
    // The stream's error is copied into m_Error once, which keeps the returned pointer valid after
    // this call; an error already set wins.
    if (m_Error.empty() && m_WebStream != nullptr && m_WebStream->HasError())
        m_Error = std::string(m_WebStream->GetError().c_str()) + " URL: " + GetUrl();
    return m_Error.empty() ? nullptr : m_Error.c_str();
}

bool WWW::IsCached() const
{
    return m_WebStream != nullptr ? m_WebStream->IsCached() : m_Cached;
}

void WWW::SetThreadPriority(int32_t priority)
{
    m_ThreadPriority = priority;
    if (m_WebStream != nullptr)
        m_WebStream->SetPriority(priority);
}

bool WWW::WaitForWebStream()
{
    if (m_WebStream == nullptr)
        return false;
    return m_WebStream->WaitForCompletion([this] { return PumpDownload(); });
}

void WWW::Feed(bool final)
{
    LockPartialData();
    const uint8_t* data = GetPartialData();
    const size_t size = GetPartialSize();
    if (!m_HeaderChecked && data != nullptr)
    {
        WebStreamHeader header;
        // Parsed from the first byte at each call until the answer is definite; an incomplete
        // header leaves m_HeaderChecked false for the next Feed.
        const int result = ParseWebStreamHeader(header, data, data + size);
        if (result == kWebStreamNotAStream)
            m_HeaderChecked = true;
        else if (result == kWebStreamHeaderComplete)
        {
            const std::string url = m_Cached ? GetUrl() : std::string();
            m_WebStream = new WebStream(m_Cached ? url.c_str() : nullptr, m_HashLow, m_HashHigh, m_CRC);
            m_WebStream->SetPriority(m_ThreadPriority);
            // Paired with the Release in the destructor.
            m_WebStream->Retain();
            m_HeaderChecked = true;
        }
    }
    // A new stream starts with m_BytesFed at 0, so it gets the header too and parses it itself.
    // With 10000 bytes fed and 25000 present, 15000 are passed on. An equal size still calls Feed,
    // with length 0, so that final gets through.
    if (m_WebStream != nullptr && size >= m_BytesFed)
    {
        m_WebStream->Feed(data + m_BytesFed, size - m_BytesFed, final);
        m_BytesFed = size;
    }
    UnlockPartialData();
}

uint64_t WWW::GetStreamExpectedSize() const
{
    if (m_WebStream == nullptr || !m_WebStream->IsHeaderParsed())
        return 0;
    return m_WebStream->GetHeader().completeFileSize;
}

double WWW::EstimateTimeLeft(int32_t received, int32_t expected, double startTime, double now)
{
    // With 250 of 1000 bytes after 2 seconds, the speed is 125 per second and the 750 remaining
    // take 6 seconds. More received than expected counts as nothing remaining.
    const int32_t remaining = expected - received > 0 ? expected - received : 0;
    const double elapsed = std::max(0.1, now - startTime);
    return double(remaining) / (double(received) / elapsed);
}

void WWW::CallWhenDoneCheck(Object* owner, void* userData)
{
    DoneWait* wait = static_cast<DoneWait*>(userData);
    if (!wait->request->IsDone())
        return;
    // The callback may destroy the owner.
    const InstanceID ownerID = owner->GetInstanceID();
    wait->callback(owner, wait->userData);
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CancelCallDelayed(ownerID, &WWW::CallWhenDoneCheck, &MatchesWait, wait);
}

void WWW::CallWhenDone(WWW* request, DoneCallback callback, Object* owner, void* userData, CleanupCallback cleanup)
{
    DelayedCallManager* calls = GetDelayedCallManagerPtr();
    if (request == nullptr || calls == nullptr)
    {
        // No wait is set up here, so userData is cleaned up at once and the callback is not
        // called.
        if (cleanup != nullptr)
            cleanup(userData);
        return;
    }
    request->Retain();
    DoneWait* wait = new DoneWait{request, callback, userData, cleanup};
    calls->CallDelayed(&WWW::CallWhenDoneCheck, owner != nullptr ? owner->GetInstanceID() : 0, wait, &DoneWaitCleanup,
                       kRunDynamicFrameRate | kWaitForNextFrame, 0.0f, -1.0f);
}
