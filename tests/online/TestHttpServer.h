#pragma once
// The tests' HTTP server: loopback only (127.0.0.1), a free port, one thread
// per connection. Each path answers with a fixed response, sent in chunks of
// random size with optional pauses, or cut off after some bytes.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace webtest
{
struct HttpResponse
{
    int status = 200;
    std::string reason = "OK";
    std::vector<uint8_t> body;
    std::vector<std::pair<std::string, std::string>> headers;
    bool sendContentLength = true;
    size_t minChunk = 0, maxChunk = 0; // 0: all at once
    double pauseSeconds = 0.0;         // between chunks
    int64_t cutAfter = -1;             // close after this many body bytes
    // With a gate: after holdAfter body bytes the rest waits until the gate
    // is opened (set to false), so a test acts before the body is all sent
    // however fast the transfer runs.
    int64_t holdAfter = -1;
    std::shared_ptr<std::atomic<bool>> held;
    // When set, a request without exactly this Authorization value gets a
    // Basic challenge (401) instead.
    std::string authorization;
};

struct HttpRequestRecord
{
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers; // names lower-cased
    std::vector<uint8_t> body;
};

class TestHttpServer
{
public:
    TestHttpServer();
    ~TestHttpServer();
    void Set(const std::string& path, HttpResponse response);
    int Port() const { return m_Port; }
    // "http://127.0.0.1:<port>" followed by the path.
    std::string Url(const std::string& path) const;
    std::vector<HttpRequestRecord> Requests();

private:
    void AcceptLoop();
    void Serve(int fd);

    int m_Listen = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
    std::mutex m_Mutex;
    std::map<std::string, HttpResponse> m_Routes;
    std::vector<HttpRequestRecord> m_Requests;
    std::vector<std::thread> m_Workers;
    uint32_t m_Seed = 1;
};
} // namespace webtest
