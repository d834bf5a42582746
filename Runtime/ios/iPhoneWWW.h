#pragma once
// The platform's web request: a GET or POST through the shell's URL
// connection, whose callbacks arrive on the main thread and find their
// request through a registry, so a destroyed request hears nothing more.
#include "Runtime/online/WWW.h"

#include <mutex>
#include <string>

struct ShellWWWConnection;

class iPhoneWWW : public WWW
{
public:
    iPhoneWWW(const char* url, const uint8_t* postData, int64_t postLength, const WWWHeaders& headers, bool cached,
              uint64_t hashLow, uint64_t hashHigh, uint32_t crc);

    const uint8_t* GetData() override;
    size_t GetSize() override;
    double GetETA() override;
    void Cancel() override;
    float GetProgress() override;
    float GetUploadProgress() override;
    // The transport's error, or the streamed file's (without credentials).
    const char* GetError() override;
    std::string GetUrl() override;
    bool IsDownloadFinished() override { return m_Finished; }
    bool IsPlatformDownloadFinished() override { return m_Finished; }
    uint64_t GetExpectedSize() override;
    bool PumpDownload() override;
    void LimitResponse(uint64_t maxBytes, bool keepBody) override;

    // The bridge's callbacks, with the registry lock held.
    void OnHTTPError(int status, const char* text);
    void OnConnectionError(const char* text);
    void OnResponse(int status, uint64_t expected, const char* headers);
    void OnDataReceived(uint64_t received, uint64_t expected);
    void OnFinished();
    void OnUploadProgress(int64_t sent, int64_t total);

    // Whether the request is still registered (tests).
    static bool IsRegistered(const iPhoneWWW* request);
    static std::recursive_mutex& RegistryMutex();

protected:
    ~iPhoneWWW() override;

private:
    ShellWWWConnection* m_Connection = nullptr;
    double m_StartTime;
    double m_ETA = 0.0;
    float m_UploadProgress = 0.0f;
    uint64_t m_ExpectedLength = 0;
    bool m_Finished = false;
    bool m_Response = false;
    std::string m_PlatformError;
};

WWW* CreateIPhoneWWW(const char* url, const uint8_t* postData, int64_t postLength, const WWWHeaders& headers,
                     bool cached, uint64_t hashLow, uint64_t hashHigh, uint32_t crc);
