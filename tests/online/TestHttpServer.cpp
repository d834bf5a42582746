#include "tests/online/TestHttpServer.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

namespace webtest
{
namespace
{
bool SendAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0)
    {
        const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}
} // namespace

TestHttpServer::TestHttpServer()
{
    m_Listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    const int yes = 1;
    ::setsockopt(m_Listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    ::bind(m_Listen, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(m_Listen, 64);
    socklen_t length = sizeof(address);
    ::getsockname(m_Listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_Port = ntohs(address.sin_port);
    m_Thread = std::thread([this] { AcceptLoop(); });
}

TestHttpServer::~TestHttpServer()
{
    m_Stop.store(true);
    ::shutdown(m_Listen, SHUT_RDWR);
    ::close(m_Listen);
    m_Thread.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        workers.swap(m_Workers);
    }
    for (std::thread& t : workers)
        t.join();
}

void TestHttpServer::Set(const std::string& path, HttpResponse response)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Routes[path] = std::move(response);
}

std::string TestHttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_Port) + path;
}

std::vector<HttpRequestRecord> TestHttpServer::Requests()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Requests;
}

void TestHttpServer::AcceptLoop()
{
    while (!m_Stop.load())
    {
        pollfd p{m_Listen, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const int fd = ::accept4(m_Listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Workers.emplace_back([this, fd] { Serve(fd); });
    }
}

void TestHttpServer::Serve(int fd)
{
    std::string text;
    char buffer[65536];
    size_t headerEnd = std::string::npos;
    while (headerEnd == std::string::npos)
    {
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0)
        {
            ::close(fd);
            return;
        }
        text.append(buffer, static_cast<size_t>(n));
        headerEnd = text.find("\r\n\r\n");
    }
    HttpRequestRecord record;
    const std::string head = text.substr(0, headerEnd);
    size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const size_t space1 = requestLine.find(' ');
    const size_t space2 = requestLine.find(' ', space1 + 1);
    record.method = requestLine.substr(0, space1);
    record.path = requestLine.substr(space1 + 1, space2 - space1 - 1);
    size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size())
    {
        size_t end = head.find("\r\n", pos);
        if (end == std::string::npos)
            end = head.size();
        const std::string line = head.substr(pos, end - pos);
        const size_t colon = line.find(':');
        if (colon != std::string::npos)
        {
            std::string name = line.substr(0, colon);
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            size_t v = colon + 1;
            while (v < line.size() && line[v] == ' ')
                ++v;
            record.headers[name] = line.substr(v);
        }
        pos = end + 2;
    }
    size_t contentLength = 0;
    if (auto it = record.headers.find("content-length"); it != record.headers.end())
        contentLength = std::stoul(it->second);
    std::string body = text.substr(headerEnd + 4);
    while (body.size() < contentLength)
    {
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0)
            break;
        body.append(buffer, static_cast<size_t>(n));
    }
    record.body.assign(body.begin(), body.end());
    std::string route = record.path;
    if (const size_t q = route.find('?'); q != std::string::npos)
        route = route.substr(0, q);
    HttpResponse response;
    uint32_t seed;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Requests.push_back(record);
        auto it = m_Routes.find(route);
        if (it != m_Routes.end())
            response = it->second;
        else
        {
            response.status = 404;
            response.reason = "Not Found";
            const std::string page = "no such page";
            response.body.assign(page.begin(), page.end());
        }
        seed = m_Seed++;
    }
    if (!response.authorization.empty())
    {
        auto it = record.headers.find("authorization");
        if (it == record.headers.end() || it->second != response.authorization)
        {
            HttpResponse challenge;
            challenge.status = 401;
            challenge.reason = "Unauthorized";
            challenge.headers = {{"WWW-Authenticate", "Basic realm=\"tests\""}};
            response = challenge;
        }
    }
    std::string reply = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
    for (const auto& [name, value] : response.headers)
        reply += name + ": " + value + "\r\n";
    if (response.sendContentLength)
        reply += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    reply += "Connection: close\r\n\r\n";
    bool ok = SendAll(fd, reply.data(), reply.size());
    std::mt19937 random(seed);
    size_t sent = 0;
    const size_t limit =
        response.cutAfter >= 0 ? std::min(response.body.size(), size_t(response.cutAfter)) : response.body.size();
    while (ok && sent < limit && !m_Stop.load())
    {
        size_t chunk = limit - sent;
        if (response.maxChunk > 0)
        {
            const size_t span = response.maxChunk - response.minChunk + 1;
            chunk = std::min(chunk, response.minChunk + random() % span);
        }
        if (response.held != nullptr && response.holdAfter >= 0 && sent < size_t(response.holdAfter))
            chunk = std::min(chunk, size_t(response.holdAfter) - sent);
        ok = SendAll(fd, response.body.data() + sent, chunk);
        sent += chunk;
        if (response.held != nullptr && sent == size_t(response.holdAfter))
            while (response.held->load() && !m_Stop.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (response.pauseSeconds > 0.0)
            std::this_thread::sleep_for(std::chrono::duration<double>(response.pauseSeconds));
    }
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}
} // namespace webtest
