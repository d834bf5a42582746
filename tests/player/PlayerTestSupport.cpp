#include "tests/player/PlayerTestSupport.h"

#include "Runtime/player/TimeManager.h"

namespace player_test
{
namespace
{
double gNow = 0.0;
double Now()
{
    return gNow;
}

class OwnedMemoryReader : public MemoryCacheReader
{
public:
    explicit OwnedMemoryReader(const dynamic_array<uint8_t>& bytes) : MemoryCacheReader(m_Bytes), m_Bytes(bytes) {}

private:
    dynamic_array<uint8_t> m_Bytes;
};
} // namespace

ManualClock::ManualClock()
{
    gNow = 0.0;
    SetTimeSinceStartupSourceForTests(&Now);
}

ManualClock::~ManualClock()
{
    SetTimeSinceStartupSourceForTests(nullptr);
}

void ManualClock::Set(double seconds)
{
    gNow = seconds;
}

void ManualClock::Advance(double seconds)
{
    gNow += seconds;
}

bool ReadFromFile(const dynamic_array<uint8_t>& bytes, Object& destination)
{
    SerializedFile* file = new SerializedFile();
    const int result = file->OpenFromReader(new OwnedMemoryReader(bytes), ResourceImageGroup(), 0, 0, -1);
    bool ok = result == 0 && file->ReadObject(1, 1, false, nullptr, nullptr, destination);
    file->Release();
    return ok;
}

bool RoundTrip(Object& source, Object& destination, bool bigEndian, bool typeTrees)
{
    SerializedFileWriterOptions options;
    options.bigEndian = bigEndian;
    options.typeTrees = typeTrees;
    SerializedFileWriter writer(options);
    writer.AddObject(&source, 1);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!writer.Write(bytes))
        return false;
    return ReadFromFile(bytes, destination);
}
} // namespace player_test
