// Property-name interning: built-in groups, user indices, names back, the
// name hash, and the two threads that intern and look up at once.
#include "Runtime/shaders/FastPropertyName.h"
#include "tests/shaders/ShaderTestSupport.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace shaders_test;

TEST(PropertyNames, BuiltinGroupsAndAliasesInternToFlaggedIndices)
{
    EnsureShaderWorld();
    struct Case
    {
        const char* name;
        // Unsigned because the top two bits are group flags: 0x80000000 and 0xC0000000 would be
        // negative as int. The remaining bits count within the group, so the rows name the first
        // entry of three groups.
        uint32_t index;
    } cases[] = {
        {"velto_LightColor0", 0x40000000u},
        {"glstate_light0_diffuse", 0x40000000u},
        {"velto_MatrixV", 0x80000000u},
        {"white", 0xC0000000u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<uint32_t>(FastPropertyName::IndexForName(c.name)), c.index) << c.name;
    // The alias and the main name share one index, so the way back from index to name can yield
    // just one of them.
    EXPECT_STREQ(FastPropertyName::GetName(0x40000000), "velto_LightColor0") << "an alias names its main name";
    const int mvp = FastPropertyName::IndexForName("glstate_matrix_mvp");
    // User names occupy the range from 0 up to 0x3FFFFFFF, where no flag bit is set.
    EXPECT_GE(mvp, 0);
    EXPECT_LT(mvp, 0x40000000) << "per-object matrices are user names here";
}

TEST(PropertyNames, UserNamesCountUpAndComeBack)
{
    EnsureShaderWorld();
    // Consecutive indices are expected only because both names are new at this point. Interning
    // either of them earlier in the process would break the a + 1 check.
    const int a = FastPropertyName::IndexForName("_NamesTestA");
    const int b = FastPropertyName::IndexForName("_NamesTestB");
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(FastPropertyName::IndexForName("_NamesTestA"), a);
    EXPECT_STREQ(FastPropertyName::GetName(a), "_NamesTestA");
    // A negative index and one far past the end of the table both give the placeholder text, so a
    // caller gets a printable string instead of a bad read.
    EXPECT_STREQ(FastPropertyName::GetName(-1), "<noninit>");
    EXPECT_STREQ(FastPropertyName::GetName(b + 100000), "<noninit>");
}

TEST(PropertyNames, HashIsCrc32WithoutTheTopFourBits)
{
    EnsureShaderWorld();
    // The CRC-32 of "abc" is 0x352441C2; clearing the top four bits leaves 0x052441C2.
    EXPECT_EQ(GetPropertyNameHash("abc"), 0x52441C2u);
    // A hash can be resolved only to a name already in the table, so the name is interned before
    // the search.
    FastPropertyName::IndexForName("_HashTarget");
    FastPropertyName found;
    FastPropertyName::FindByNameHash(&found, GetPropertyNameHash("_HashTarget"));
    EXPECT_STREQ(found.GetName(), "_HashTarget");
    // No interned name has this hash, and the miss overwrites the earlier result with -1 instead
    // of leaving it in place.
    FastPropertyName::FindByNameHash(&found, 0x0FFFFFFF);
    EXPECT_EQ(found.index, -1);
}

// Names interned by static initialisers wait in a queue; more than its first
// 500 places must not overflow it (they are all filled in at start-up).
TEST(PropertyNames, QueueBeforeStartUpKeepsEveryName)
{
    EnsureShaderWorld();
    // The table is emptied first, so the queued names get new indices counted from the start of
    // the queue.
    CleanupPropertyNameTable();
    NotePropertyNamesPastStaticInitialization(false); // as static initialisers see it
    // Sized once and never grown: the queue fills these objects in later, so they must not move in
    // between.
    std::vector<FastPropertyName> targets(700);
    std::vector<std::string> names;
    // 700 entries but 650 different names: entries 650 to 699 repeat "_Queued0" to "_Queued49".
    for (int i = 0; i < 700; ++i)
        names.push_back("_Queued" + std::to_string(i % 650));
    // A separate loop, because growing the names vector could move the strings and invalidate
    // c_str() pointers already handed to Init.
    for (int i = 0; i < 700; ++i)
        FastPropertyName::Init(&targets[i], names[i].c_str());
    EXPECT_EQ(GetPendingPropertyNameCount(), 700);
    EXPECT_EQ(targets[0].index, -1) << "not filled before start-up";
    // The flag is switched back before the table is built, so names interned from here on no
    // longer go to the queue.
    NotePropertyNamesPastStaticInitialization(true);
    InitializePropertyNameTable();
    for (int i = 0; i < 700; ++i)
        EXPECT_STREQ(targets[i].GetName(), names[i].c_str());
    EXPECT_EQ(targets[0].index, targets[650].index) << "the same name queued twice";
    EXPECT_EQ(targets[1].index, targets[0].index + 1) << "queue order";
    EXPECT_EQ(GetPendingPropertyNameCount(), 0);
}

// A loading thread interns material property names while the main thread
// looks names up and reads them back (run under the thread sanitizer).
TEST(PropertyNames, InterningOnTheLoadingThreadWhileTheMainThreadLooksUp)
{
    EnsureShaderWorld();
    const int known = FastPropertyName::IndexForName("_KnownBeforeThreads");
    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (int i = 0; i < 2000; ++i)
        {
            const std::string name = "_LoaderName" + std::to_string(i);
            const int index = FastPropertyName::IndexForName(name.c_str());
            EXPECT_STREQ(FastPropertyName::GetName(index), name.c_str());
            // Fifty tag names come round again and again, which mixes first-time interning with
            // lookups of existing tags.
            Prismel::GetShaderTagID("LoaderTag" + std::to_string(i % 50));
        }
        done = true;
    });
    int reads = 0;
    // The minimum of 100 reads keeps the checks running even if the loader finishes before this
    // loop starts.
    while (!done || reads < 100)
    {
        // The index and the name must stay the same while the other thread makes the table grow.
        EXPECT_EQ(FastPropertyName::IndexForName("_KnownBeforeThreads"), known);
        EXPECT_STREQ(FastPropertyName::GetName(known), "_KnownBeforeThreads");
        EXPECT_EQ(Prismel::GetShaderTagID("Queue"), Prismel::kTagQueue);
        ++reads;
    }
    // Joining comes before the test returns because the loader writes to done, a local of this
    // function.
    loader.join();
}
