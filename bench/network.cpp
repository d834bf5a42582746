// Legacy networking between two loopback peers in this process, beside plain
// ENet carrying the same payloads with no engine layer:
// - state synchronisation of 100 transforms, each frame a send frame of the
//   15-per-second send rate (the clock is stepped by 1/15 s), until the last
//   view's state has been applied on the client: CPU per frame of the whole
//   process (both sides, the transport's threads included) and of each side,
//   and the bytes per second on the wire at 15 sends per second;
// - a remote procedure call's round trip: median and 99th percentile.
#include "Platform/raknet/RakPeerInterface.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectHelpers.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/online/network/NetworkManager.h"
#include "Runtime/online/network/NetworkView.h"
#include "Runtime/player/RegistrationLists.h"
#include "bench/support/BenchMain.h"

#include <algorithm>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <enet/enet.h>
#include <memory>
#include <thread>
#include <time.h>
#include <vector>

namespace
{
constexpr int kViews = 100;
constexpr double kSendsPerSecond = 15.0;

// CPU time of the calling thread, for use as a difference between two readings. Time spent asleep
// does not count, and neither does the work of other threads, which is why the transport's own
// thread time is added separately.
uint64_t ThreadCpuNs()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000ull + static_cast<uint64_t>(t.tv_nsec);
}

// Gives the transport's threads time to work between polls. The sleep costs wall time but hardly
// any CPU time, so it barely shows in results based on CPU time.
void WaitABit()
{
    std::this_thread::sleep_for(std::chrono::microseconds(50));
}

// The time both managers see. It moves only when the state synchronisation loop advances it, and
// it is not reset between runs, so it does not go backwards.
double gClock = 0.0;
double SteppedClock()
{
    return gClock;
}

// Owns n objects that have just a Transform and destroys them with itself.
struct Objects
{
    std::vector<Velto::GameObject*> list;
    explicit Objects(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            list.push_back(&CreateGameObjectWithHideFlags("bench", true, 0, "Transform", nullptr));
        }
    }
    ~Objects()
    {
        for (Velto::GameObject* go : list)
            DestroyObjectImmediate(go, true);
    }
    Transform& At(int i) { return list[i]->GetTransform(); }
};

// A server and a client manager driven by hand on one thread. Nothing progresses unless
// NetworkUpdate is called on both, so waiting for one side means updating the other as well.
struct Pair
{
    NetworkManager* server = nullptr;
    NetworkManager* client = nullptr;
    bool Connect()
    {
        server = NewObject<NetworkManager>();
        client = NewObject<NetworkManager>();
        for (NetworkManager* m : {server, client})
        {
            m->Reset();
            // The stepped clock is installed before networking starts, so neither manager mixes
            // real time with it.
            m->SetRealtimeSource(&SteppedClock);
        }
        // Port 0 lets the system pick a free port, which the client then asks the server for. The
        // client connects only if the server has started.
        if (server->InitializeServer(4, 0) != 0 || client->ConnectToServer("127.0.0.1", server->GetPort(), "") != 0)
            return false;
        // Waits until the client is connected and the server has counted it. The bound of 4000
        // rounds, with a sleep of at least 50 microseconds in each, keeps a failed connection from
        // hanging the program.
        for (int i = 0; i < 4000 && !(client->IsClient() && server->GetPlayerCount() == 1); ++i)
        {
            server->NetworkUpdate();
            client->NetworkUpdate();
            WaitABit();
        }
        return client->IsClient();
    }
    ~Pair()
    {
        for (NetworkManager* m : {server, client})
        {
            // The pointers are null if Connect did not get as far as creating the managers.
            if (m != nullptr)
                DestroyObjectImmediate(m, true);
        }
    }
};

void BM_StateSync100Views(benchmark::State& state)
{
    Pair pair;
    if (!pair.Connect())
    {
        state.SkipWithError("no connection");
        return;
    }
    // Sender and receiver live in one process, so they need separate objects; otherwise the client
    // would see the new position before anything was sent. Being declared after the pair, the
    // objects and their views are destroyed while the managers still exist.
    Objects sent(kViews), applied(kViews);
    for (int i = 0; i < kViews; ++i)
    {
        // One ID per index goes to the server's view and to the client's view, which is what ties
        // the two together across the connection.
        NetworkViewID id = pair.server->GetViewIDAllocator().AllocateServerViewID();
        for (auto [manager, objects] : {std::pair{pair.server, &sent}, std::pair{pair.client, &applied}})
        {
            NetworkView* view = NewObject<NetworkView>();
            view->Reset();
            objects->At(i).GetGameObject().AttachComponent(*view);
            view->SetManager(manager);
            view->SetObserved(&objects->At(i));
            view->SetViewID(id);
        }
    }
    uint64_t serverNs = 0, clientNs = 0, frames = 0;
    // The baseline is taken after connecting, so the handshake is not charged to the frames.
    raknet::PeerStatistics s0 = pair.server->GetPeer().GetStatistics();
    raknet::PeerStatistics c0 = pair.client->GetPeer().GetStatistics();
    float step = 0.0f;
    for (auto _ : state)
    {
        step += 0.01f;
        // The extra microsecond keeps rounding from leaving the clock just short of the send
        // interval, in which case a frame would send nothing.
        gClock += 1.0 / kSendsPerSecond + 1e-6;
        // x differs in every frame and so marks the frame, while y tells the views apart.
        for (int i = 0; i < kViews; ++i)
            sent.At(i).SetLocalPosition(Vector3f(step, static_cast<float>(i), 0));
        uint64_t t0 = ThreadCpuNs();
        pair.server->NetworkUpdate();
        serverNs += ThreadCpuNs() - t0;
        Transform& last = applied.At(kViews - 1);
        // The last view's x serves as the end mark. The exact comparison needs the float to arrive
        // bit for bit; if it does not arrive, the bound ends the wait.
        for (int spin = 0; spin < 100000 && last.GetLocalPosition().x != step; ++spin)
        {
            uint64_t t1 = ThreadCpuNs();
            pair.client->NetworkUpdate();
            clientNs += ThreadCpuNs() - t1;
            // Sleeps only while the state is still missing, and outside the timed section.
            if (last.GetLocalPosition().x != step)
                WaitABit();
        }
        ++frames;
    }
    raknet::PeerStatistics s1 = pair.server->GetPeer().GetStatistics();
    raknet::PeerStatistics c1 = pair.client->GetPeer().GetStatistics();
    double perFrame = 1.0 / static_cast<double>(frames);
    // An inverted rate is time per frame. With process CPU time measured, that time includes the
    // transport's threads.
    state.counters["cpu_per_frame"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Adds the transport thread's CPU time over the run to that of the updates on this thread,
    // then turns nanoseconds into microseconds per frame.
    state.counters["server_us_per_frame"] = (serverNs + (s1.threadCpuNs - s0.threadCpuNs)) * perFrame / 1e3;
    state.counters["client_us_per_frame"] = (clientNs + (c1.threadCpuNs - c0.threadCpuNs)) * perFrame / 1e3;
    // Scales the average bytes of a frame to 15 frames a second, whatever speed the loop ran at:
    // 6000 bytes a frame would read as 90000.
    state.counters["server_wire_bytes_per_s"] =
        (s1.datagramBytesSent - s0.datagramBytesSent) * perFrame * kSendsPerSecond;
    state.counters["client_wire_bytes_per_s"] =
        (c1.datagramBytesSent - c0.datagramBytesSent) * perFrame * kSendsPerSecond;
    state.counters["payload_bytes_per_s"] = (s1.payloadBytesSent - s0.payloadBytesSent) * perFrame * kSendsPerSecond;
}
BENCHMARK(BM_StateSync100Views)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// Plain ENet: a host per side serviced on this thread, one reliable packet
// per object and frame on channel 0 with the engine message's fields in full
// (timestamp marker, time, ID, 16-bit view ID, ten floats in network order).
struct EnetPair
{
    // Each peer pointer belongs to the host on its own side: toServer to the client host, toClient
    // to the server host. They are freed with those hosts and must not be used afterwards.
    ENetHost* server = nullptr;
    ENetHost* client = nullptr;
    ENetPeer* toServer = nullptr;
    ENetPeer* toClient = nullptr;
    bool Connect()
    {
        enet_initialize();
        ENetAddress any{ENET_HOST_ANY, 0};
        // The server accepts up to 4 peers with 32 channels and the client needs a single outgoing
        // one. The zeros leave the bandwidth unlimited.
        server = enet_host_create(&any, 4, 32, 0, 0);
        client = enet_host_create(nullptr, 1, 32, 0, 0);
        if (server == nullptr || client == nullptr)
            return false;
        ENetAddress to;
        enet_address_set_host_ip(&to, "127.0.0.1");
        to.port = server->address.port;
        toServer = enet_host_connect(client, &to, 32, 0);
        ENetEvent e;
        // The two ends learn of the connection differently: the server's peer comes with its
        // connect event, while the client's peer exists from the start and changes state. The
        // client's events can therefore be dropped, but its host still has to be serviced.
        for (int i = 0; i < 4000 && (toClient == nullptr || toServer->state != ENET_PEER_STATE_CONNECTED); ++i)
        {
            while (enet_host_service(server, &e, 0) > 0)
            {
                if (e.type == ENET_EVENT_TYPE_CONNECT)
                    toClient = e.peer;
            }
            while (enet_host_service(client, &e, 0) > 0)
            {
            }
            WaitABit();
        }
        return toClient != nullptr && toServer->state == ENET_PEER_STATE_CONNECTED;
    }
    ~EnetPair()
    {
        if (client != nullptr)
            enet_host_destroy(client);
        if (server != nullptr)
            enet_host_destroy(server);
    }
};

// Writes the float's bits in network order and moves the caller's pointer on by 4. 1.0f, with the
// bits 0x3F800000, becomes 3F 80 00 00. Going through memcpy avoids aliasing and alignment
// trouble.
void PutFloat(uint8_t*& p, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    bits = htonl(bits);
    std::memcpy(p, &bits, 4);
    p += 4;
}

// The reverse of PutFloat, which also moves the caller's pointer by 4.
float GetFloat(const uint8_t*& p)
{
    uint32_t bits;
    std::memcpy(&bits, p, 4);
    p += 4;
    bits = ntohl(bits);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

// Adds up to 52 bytes. The floats begin at offset 12, where the receiver below starts reading
// them.
constexpr size_t kEnetMessage = 1 + 8 + 1 + 2 + 10 * 4;

void BM_EnetStateSync100Payloads(benchmark::State& state)
{
    EnetPair pair;
    if (!pair.Connect())
    {
        state.SkipWithError("no connection");
        return;
    }
    struct Pose
    {
        float v[10];
    };
    std::vector<Pose> sent(kViews), applied(kViews);
    uint64_t serverNs = 0, clientNs = 0, frames = 0;
    uint64_t s0 = pair.server->totalSentData, c0 = pair.client->totalSentData;
    float step = 0.0f;
    for (auto _ : state)
    {
        step += 0.01f;
        for (int i = 0; i < kViews; ++i)
        {
            Pose& p = sent[i];
            float values[10] = {step, static_cast<float>(i), 0, 0, 0, 0, 1, 1, 1, 1};
            std::memcpy(p.v, values, sizeof(values));
        }
        uint64_t t0 = ThreadCpuNs();
        ENetEvent e;
        // Takes in what the client sent since the last frame, such as acknowledgements, so that
        // this work counts as server time.
        while (enet_host_service(pair.server, &e, 0) > 0)
        {
            if (e.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(e.packet);
        }
        for (int i = 0; i < kViews; ++i)
        {
            uint8_t message[kEnetMessage];
            uint8_t* w = message;
            *w++ = 27;
            // The receiver skips this field, so the index stands in for a time; what matters is
            // that its 8 bytes are sent.
            uint64_t now = static_cast<uint64_t>(i);
            std::memcpy(w, &now, 8);
            w += 8;
            *w++ = 127;
            *w++ = 0x40 | static_cast<uint8_t>(i >> 8);
            *w++ = static_cast<uint8_t>(i);
            for (float v : sent[i].v)
                PutFloat(w, v);
            // The packet copies the message, so the stack buffer can be reused for the next view.
            enet_peer_send(pair.toClient, 0, enet_packet_create(message, sizeof(message), ENET_PACKET_FLAG_RELIABLE));
        }
        // Sending only queues the packets. The flush puts them on the wire now, inside the
        // server's timed section.
        enet_host_flush(pair.server);
        serverNs += ThreadCpuNs() - t0;
        // Reliable packets on one channel arrive in order, so once the last view's pose is in, the
        // earlier ones are too.
        for (int spin = 0; spin < 100000 && applied[kViews - 1].v[0] != step; ++spin)
        {
            uint64_t t1 = ThreadCpuNs();
            while (enet_host_service(pair.client, &e, 0) > 0)
            {
                if (e.type != ENET_EVENT_TYPE_RECEIVE)
                    continue;
                const uint8_t* r = e.packet->data;
                // The length is checked before the header bytes are read. A packet of another size
                // is skipped but still destroyed.
                if (e.packet->dataLength == kEnetMessage)
                {
                    // The index is split over two bytes, with its upper six bits beside the 0x40
                    // flag. View 99 is sent as 0x40 0x63 and read back as (0 << 8) | 99. The
                    // result cannot be negative, so testing the upper bound is enough.
                    int index = ((r[10] & 0x3F) << 8) | r[11];
                    r += 12;
                    if (index < kViews)
                    {
                        for (float& v : applied[index].v)
                            v = GetFloat(r);
                    }
                }
                enet_packet_destroy(e.packet);
            }
            clientNs += ThreadCpuNs() - t1;
            if (applied[kViews - 1].v[0] != step)
                WaitABit();
        }
        ++frames;
    }
    double perFrame = 1.0 / static_cast<double>(frames);
    state.counters["cpu_per_frame"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["server_us_per_frame"] = serverNs * perFrame / 1e3;
    state.counters["client_us_per_frame"] = clientNs * perFrame / 1e3;
    state.counters["server_wire_bytes_per_s"] = (pair.server->totalSentData - s0) * perFrame * kSendsPerSecond;
    // The client sends no packets of its own in the loop, so this is ENet's protocol traffic.
    state.counters["client_wire_bytes_per_s"] = (pair.client->totalSentData - c0) * perFrame * kSendsPerSecond;
    // Computed rather than measured: 52 * 100 * 15 = 78000 bytes a second.
    state.counters["payload_bytes_per_s"] = kEnetMessage * kViews * kSendsPerSecond;
}
BENCHMARK(BM_EnetStateSync100Payloads)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// Round trips: the client calls "Ping" with one int, the server answers
// "Pong" with it.
struct RoundTrip
{
    NetworkManager* server = nullptr;
    // Starts at a value no call uses, since the numbers sent begin at 1.
    int32_t answered = -1;
};

// Runs on the server and sends the number back to the caller alone. The user pointer has to be the
// RoundTrip given at registration, with its server already set.
void OnPing(void* user, raknet::BitStream& in, const NetworkMessageInfo& info)
{
    auto* r = static_cast<RoundTrip*>(user);
    int32_t v = 0;
    in.ReadInt32(v);
    raknet::BitStream out;
    out.WriteInt32(v);
    r->server->RPCToPlayer("Pong", NetworkViewID(), 0, info.sender, &out);
}

// Runs on the client and stores the number that the benchmark loop is waiting for.
void OnPong(void* user, raknet::BitStream& in, const NetworkMessageInfo&)
{
    in.ReadInt32(static_cast<RoundTrip*>(user)->answered);
}

// Sorts the caller's samples in place and reads two positions. With 200 samples the median is at
// index 100 and the 99th percentile at 198; with one sample both are index 0.
void ReportLatencies(benchmark::State& state, std::vector<double>& us)
{
    if (us.empty())
        return;
    std::sort(us.begin(), us.end());
    state.counters["rtt_med_us"] = us[us.size() / 2];
    state.counters["rtt_p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

void BM_RPCRoundTrip(benchmark::State& state)
{
    Pair pair;
    RoundTrip trip;
    trip.server = pair.server = nullptr;
    if (!pair.Connect())
    {
        state.SkipWithError("no connection");
        return;
    }
    trip.server = pair.server;
    pair.server->RegisterRPC("Ping", &OnPing, &trip);
    pair.server->RegisterRPC("Pong", &OnPong, &trip);
    pair.client->RegisterRPC("Ping", &OnPing, &trip);
    pair.client->RegisterRPC("Pong", &OnPong, &trip);
    std::vector<double> us;
    int32_t n = 0;
    for (auto _ : state)
    {
        raknet::BitStream out;
        // A new number for each call keeps a late answer from being taken for the current one.
        out.WriteInt32(++n);
        auto t0 = std::chrono::steady_clock::now();
        pair.client->RPC("Ping", NetworkViewID(), 0, kRPCServer, &out);
        // Polls without sleeping, because a pause of 50 microseconds would distort the latency
        // being measured. The server is updated first, so an answer may be picked up in the same
        // pass.
        for (int spin = 0; spin < 10000000 && trip.answered != n; ++spin)
        {
            pair.server->NetworkUpdate();
            pair.client->NetworkUpdate();
        }
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    ReportLatencies(state, us);
}
// A round trip is mostly waiting, so wall time is the measure here and not CPU time.
BENCHMARK(BM_RPCRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_EnetRoundTrip(benchmark::State& state)
{
    EnetPair pair;
    if (!pair.Connect())
    {
        state.SkipWithError("no connection");
        return;
    }
    std::vector<double> us;
    uint32_t n = 0;
    for (auto _ : state)
    {
        // A call's bytes: its ID, a 4-character name, the bit count, the
        // header and the int.
        uint8_t message[1 + 2 + 4 + 4 + 7 + 4] = {11, 0, 4, 'P', 'i', 'n', 'g'};
        ++n;
        // The number fills the last 4 of the 22 bytes, from offset 18. The bytes between the name
        // and the number stay zero.
        std::memcpy(message + sizeof(message) - 4, &n, 4);
        auto t0 = std::chrono::steady_clock::now();
        enet_peer_send(pair.toServer, 0, enet_packet_create(message, sizeof(message), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(pair.client);
        bool back = false;
        for (int spin = 0; spin < 10000000 && !back; ++spin)
        {
            ENetEvent e;
            while (enet_host_service(pair.server, &e, 0) > 0)
            {
                if (e.type == ENET_EVENT_TYPE_RECEIVE)
                {
                    // The echo is a new packet with a copy of the bytes, so it has to be created
                    // before the received packet is destroyed.
                    enet_peer_send(pair.toClient, 0,
                                   enet_packet_create(e.packet->data, e.packet->dataLength, ENET_PACKET_FLAG_RELIABLE));
                    // Sends the echo at once instead of leaving it for the next service call,
                    // which would lengthen the round trip.
                    enet_host_flush(pair.server);
                    enet_packet_destroy(e.packet);
                }
            }
            while (enet_host_service(pair.client, &e, 0) > 0)
            {
                if (e.type == ENET_EVENT_TYPE_RECEIVE)
                {
                    uint32_t got;
                    // Reads the number from the end of the packet, where the sender put it, and
                    // the wait ends when it matches.
                    std::memcpy(&got, e.packet->data + e.packet->dataLength - 4, 4);
                    back = got == n;
                    enet_packet_destroy(e.packet);
                }
            }
        }
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    ReportLatencies(state, us);
}
BENCHMARK(BM_EnetRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Registers the engine's classes, which has to happen before the managers and objects are created.
// Returning true reports success.
bool SetUp()
{
    StartObjectModelClasses();
    return true;
}

// The entries refer to benchmarks by registered name, followed by the suffix for the kind of time
// and, after the @, a counter. Renaming a benchmark or counter, or changing how its time is
// measured, means changing the text here too.
const BenchPair kPairs[] = {
    {"state sync of 100 views: process CPU per frame vs plain ENet", "BM_StateSync100Views/process_time@cpu_per_frame",
     "BM_EnetStateSync100Payloads/process_time@cpu_per_frame", 1.3},
    {"call round trip vs plain ENet", "BM_RPCRoundTrip/real_time", "BM_EnetRoundTrip/real_time", 0.0},
};
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program = BenchProgramWithPairs(kPairs);
    // Has to be set before the run starts, since the program structure is how the runner gets the
    // function.
    program.setUp = &SetUp;
    return RunBenchmarkProgram(argc, argv, program);
}
