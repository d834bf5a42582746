#pragma once
// The engine's web request: a download (or a POST) of a URL whose bytes,
// progress, response headers and error the managed WWW class and engine
// code read on the main thread. The platform layer supplies the transport
// (a subclass made by the factory in its WWWTransport); this base recognises
// streamed web files among the bytes and hands them to a WebStream.
#include "core/base/Service.h"
#include "core/memory/EngineString.h"
#include "Runtime/objects/ObjectDefines.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

class Object;
class WebStream;

typedef std::map<std::string, std::string> WWWHeaders;

enum WWWType : int32_t
{
    kWWWTypePlain = 1,
    kWWWTypeCached = 2,
};

class WWW
{
public:
    virtual const uint8_t* GetData() = 0;
    virtual const uint8_t* GetPartialData() { return GetData(); }
    virtual size_t GetSize() = 0;
    virtual size_t GetPartialSize() { return GetSize(); }
    virtual double GetETA() = 0;
    virtual void LockPartialData() {}
    virtual void UnlockPartialData() {}
    virtual void Cancel() = 0;
    virtual bool IsDone();
    virtual float GetProgress() = 0;
    virtual float GetUploadProgress() = 0;
    // Null when there is no error.
    virtual const char* GetError();
    virtual void SetError(const std::string& error) { m_Error = error; }
    // Without credentials.
    virtual std::string GetUrl() = 0;
    // A copy of the response header text: a line per header, "Name: value".
    virtual std::string GetResponseHeaders() { return m_ResponseHeaders; }
    virtual bool IsDownloadFinished() = 0;
    // Finishes the streamed file's processing, delivering the download's
    // bytes meanwhile; false when it could not end.
    virtual bool WaitForWebStream();
    virtual bool HasDownloaded() { return IsDownloadFinished(); }
    virtual int32_t GetSecurityPolicy() { return 1; }
    virtual int32_t GetType() { return kWWWTypePlain; }
    WebStream* GetWebStream() const { return m_WebStream; }
    bool IsCached() const;
    int32_t GetThreadPriority() const { return m_ThreadPriority; }
    void SetThreadPriority(int32_t priority);
    void* GetUserPointer() const { return m_UserPointer; }
    void SetUserPointer(void* pointer) { m_UserPointer = pointer; }
    virtual bool IsPlatformDownloadFinished() = 0;
    // Delivers what the transport received so far, for waits on the main
    // thread; false once nothing more can arrive.
    virtual bool PumpDownload() { return false; }
    // Right after Create, from the thread that made the request: the answer
    // may hold at most maxBytes (past them the request fails), and with
    // keepBody false its bytes are only counted (GetData stays empty). A
    // transport without the means keeps its own bound.
    virtual void LimitResponse(uint64_t maxBytes, bool keepBody)
    {
        (void)maxBytes;
        (void)keepBody;
    }
    virtual uint64_t GetExpectedSize() = 0;

    // Delivers the bytes received since the last call (main thread).
    void Feed(bool final);
    // The size a parsed streamed-file header announces; 0 without a stream
    // or before its header was parsed.
    uint64_t GetStreamExpectedSize() const;
    // Seconds left at the speed so far: what remains over received / elapsed
    // (elapsed at least 0.1 s); infinite with nothing received.
    static double EstimateTimeLeft(int32_t received, int32_t expected, double startTime, double now);

    void Retain() { m_RefCount.fetch_add(1); }
    // The last release destroys the request.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(); }

    // Holds one reference and calls `callback(owner, userData)` once the
    // request is done, checked every frame; the clean-up runs either way.
    typedef void (*DoneCallback)(Object* owner, void* userData);
    typedef void (*CleanupCallback)(void* userData);
    static void CallWhenDone(WWW* request, DoneCallback callback, Object* owner, void* userData,
                             CleanupCallback cleanup);
    // The delayed-call function of CallWhenDone's checks (to cancel them).
    static void CallWhenDoneCheck(Object* owner, void* userData);

    // A new started request with one reference; null without a transport.
    static WWW* Create(const char* url, const uint8_t* postData, int64_t postLength, const WWWHeaders& headers,
                       bool cached, uint64_t hashLow, uint64_t hashHigh, uint32_t crc);

    typedef WWW* (*Factory)(const char* url, const uint8_t* postData, int64_t postLength, const WWWHeaders& headers,
                            bool cached, uint64_t hashLow, uint64_t hashHigh, uint32_t crc);

protected:
    WWW(bool cached, uint64_t hashLow, uint64_t hashHigh, uint32_t crc);
    virtual ~WWW();

    std::string m_Error;
    // Filled by the transport once the response has begun.
    std::string m_ResponseHeaders;

private:
    WebStream* m_WebStream = nullptr;
    bool m_HeaderChecked = false;
    size_t m_BytesFed = 0;
    bool m_Cached;
    uint64_t m_HashLow, m_HashHigh;
    uint32_t m_CRC;
    int32_t m_ThreadPriority = 2;
    std::atomic<int32_t> m_RefCount{1};
    void* m_UserPointer = nullptr;
};

extern const char* const kVeltoVersion; // "5.2.3p1"

// Textures from downloaded images, Service<const WWWTextureHooks>: the online
// registration fills it with the textures subsystem's maker of a new
// Texture2D from PNG or JPEG bytes (null bytes: the placeholder image);
// readAllowed false marks it unreadable.
struct WWWTextureHooks
{
    Object* (*createTexture)(const uint8_t* data, size_t size, bool markNonReadable, bool readAllowed) = nullptr;
};

// The transport that makes the requests, Service<const WWWTransport>: the
// platform layer fills it; without it WWW::Create gives null.
struct WWWTransport
{
    WWW::Factory create;
};
