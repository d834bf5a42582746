/*
 * Holds a fixed set of type and field names in one packed character block and maps any equal text
 * to its one address in that block. Find hashes the text, picks a bucket of the index and compares
 * the candidates there. The index is built once, either by the start-up entry or by the first Find
 * that needs it, and is published through an atomic pointer so that finished lookups take no lock.
 * A mutex orders building and freeing. The names are static data, so pointers handed out stay
 * valid after Cleanup.
 */
#include "Runtime/objects/CommonStrings.h"

#include "core/log/StartupShutdown.h"
#include "core/memory/MemoryManager.h"
#include "Runtime/objects/ObjectModelRegistration.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

// Each number is the byte offset of its name, counting the terminators: "AABB" fills bytes 0 to 4,
// so "AnimationClip" starts at 5, and its 13 characters plus terminator put "AnimationCurve" at
// 19. Inserting, removing or reordering a name shifts all the offsets behind it, which breaks the
// numbers in CommonString and anything else that holds an offset.
const char kCommonTypeStrings[kCommonTypeStringsSize] = "AABB\0"                       // 0
                                                        "AnimationClip\0"              // 5
                                                        "AnimationCurve\0"             // 19
                                                        "AnimationState\0"             // 34
                                                        "Array\0"                      // 49
                                                        "Base\0"                       // 55
                                                        "BitField\0"                   // 60
                                                        "bitset\0"                     // 69
                                                        "bool\0"                       // 76
                                                        "char\0"                       // 81
                                                        "ColorRGBA\0"                  // 86
                                                        "Component\0"                  // 96
                                                        "data\0"                       // 106
                                                        "deque\0"                      // 111
                                                        "double\0"                     // 117
                                                        "dynamic_array\0"              // 124
                                                        "FastPropertyName\0"           // 138
                                                        "first\0"                      // 155
                                                        "float\0"                      // 161
                                                        "Font\0"                       // 167
                                                        "GameObject\0"                 // 172
                                                        "Generic Mono\0"               // 183
                                                        "GradientNEW\0"                // 196
                                                        "GUID\0"                       // 208
                                                        "GUIStyle\0"                   // 213
                                                        "int\0"                        // 222
                                                        "list\0"                       // 226
                                                        "long long\0"                  // 231
                                                        "map\0"                        // 241
                                                        "Matrix4x4f\0"                 // 245
                                                        "MdFour\0"                     // 256
                                                        "MonoBehaviour\0"              // 263
                                                        "MonoScript\0"                 // 277
                                                        "m_ByteSize\0"                 // 288
                                                        "m_Curve\0"                    // 299
                                                        "m_EditorClassIdentifier\0"    // 307
                                                        "m_EditorHideFlags\0"          // 331
                                                        "m_Enabled\0"                  // 349
                                                        "m_ExtensionPtr\0"             // 359
                                                        "m_GameObject\0"               // 374
                                                        "m_Index\0"                    // 387
                                                        "m_IsArray\0"                  // 395
                                                        "m_IsStatic\0"                 // 405
                                                        "m_MetaFlag\0"                 // 416
                                                        "m_Name\0"                     // 427
                                                        "m_ObjectHideFlags\0"          // 434
                                                        "m_PrefabInternal\0"           // 452
                                                        "m_PrefabParentObject\0"       // 469
                                                        "m_Script\0"                   // 490
                                                        "m_StaticEditorFlags\0"        // 499
                                                        "m_Type\0"                     // 519
                                                        "m_Version\0"                  // 526
                                                        "Object\0"                     // 536
                                                        "pair\0"                       // 543
                                                        "PPtr<Component>\0"            // 548
                                                        "PPtr<GameObject>\0"           // 564
                                                        "PPtr<Material>\0"             // 581
                                                        "PPtr<MonoBehaviour>\0"        // 596
                                                        "PPtr<MonoScript>\0"           // 616
                                                        "PPtr<Object>\0"               // 633
                                                        "PPtr<Prefab>\0"               // 646
                                                        "PPtr<Sprite>\0"               // 659
                                                        "PPtr<TextAsset>\0"            // 672
                                                        "PPtr<Texture>\0"              // 688
                                                        "PPtr<Texture2D>\0"            // 702
                                                        "PPtr<Transform>\0"            // 718
                                                        "Prefab\0"                     // 734
                                                        "Quaternionf\0"                // 741
                                                        "Rectf\0"                      // 753
                                                        "RectInt\0"                    // 759
                                                        "RectOffset\0"                 // 767
                                                        "second\0"                     // 778
                                                        "set\0"                        // 785
                                                        "short\0"                      // 789
                                                        "size\0"                       // 795
                                                        "SInt16\0"                     // 800
                                                        "SInt32\0"                     // 807
                                                        "SInt64\0"                     // 814
                                                        "SInt8\0"                      // 821
                                                        "staticvector\0"               // 827
                                                        "string\0"                     // 840
                                                        "TextAsset\0"                  // 847
                                                        "TextMesh\0"                   // 857
                                                        "Texture\0"                    // 866
                                                        "Texture2D\0"                  // 874
                                                        "Transform\0"                  // 884
                                                        "TypelessData\0"               // 894
                                                        "UInt16\0"                     // 907
                                                        "UInt32\0"                     // 914
                                                        "UInt64\0"                     // 921
                                                        "UInt8\0"                      // 928
                                                        "unsigned int\0"               // 934
                                                        "unsigned long long\0"         // 947
                                                        "unsigned short\0"             // 966
                                                        "vector\0"                     // 981
                                                        "Vector2f\0"                   // 988
                                                        "Vector3f\0"                   // 997
                                                        "Vector4f\0"                   // 1006
                                                        "m_ScriptingClassIdentifier\0" // 1015
                                                        "" // 1042: the literal's own terminator
    ;

// The first two values are the start and the end of the block; the others are addresses of single
// names, such as 76 for "bool" and 222 for "int". They are matched by position to the fields of
// CommonTypeStringPointers and by number to the offsets above, and the compiler checks neither, so
// all three must change together.
const CommonTypeStringPointers CommonString = {
    kCommonTypeStrings,        kCommonTypeStrings + kCommonTypeStringsSize,
    kCommonTypeStrings + 76,   kCommonTypeStrings + 81,
    kCommonTypeStrings + 86,   kCommonTypeStrings + 117,
    kCommonTypeStrings + 155,  kCommonTypeStrings + 161,
    kCommonTypeStrings + 222,  kCommonTypeStrings + 241,
    kCommonTypeStrings + 543,  kCommonTypeStrings + 581,
    kCommonTypeStrings + 633,  kCommonTypeStrings + 659,
    kCommonTypeStrings + 741,  kCommonTypeStrings + 753,
    kCommonTypeStrings + 778,  kCommonTypeStrings + 785,
    kCommonTypeStrings + 800,  kCommonTypeStrings + 807,
    kCommonTypeStrings + 814,  kCommonTypeStrings + 821,
    kCommonTypeStrings + 827,  kCommonTypeStrings + 840,
    kCommonTypeStrings + 907,  kCommonTypeStrings + 914,
    kCommonTypeStrings + 921,  kCommonTypeStrings + 928,
    kCommonTypeStrings + 934,  kCommonTypeStrings + 981,
    kCommonTypeStrings + 988,  kCommonTypeStrings + 997,
    kCommonTypeStrings + 1006, kCommonTypeStrings + 1042,
};

// The PJW hash known from ELF symbol tables: four bits of shift per character, with the overflow
// folded back in. For "int" the value goes 0x69, then 0x690 + 0x6E = 0x6FE, then 0x6FE0 + 0x74 =
// 0x7054. The text must be non-null and terminated.
uint32_t CommonStringHash(const char* text)
{
    uint32_t h = 0;
    // Reads bytes as signed whatever the platform's plain char is, so that the hash is the same
    // everywhere. A byte above 0x7F is added as a negative number: 0xE9 counts as -23, or
    // 0xFFFFFFE9, and a text of that single byte hashes to 0x0FFFFF19.
    for (const signed char* c = reinterpret_cast<const signed char*>(text); *c != 0; ++c)
    {
        h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(*c));
        // Picks out the top four bits, which the next shift would push out of the word. They are
        // mixed into bits 4 to 7 and then cleared: 0x12345678 becomes 0x12345668 and then
        // 0x02345668. The hash therefore stays below 2^28 after each character.
        const uint32_t g = h & 0xF0000000u;
        h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

namespace
{
struct Entry
{
    // The full hash, kept so that Find can pass over most other names in a shared bucket without
    // comparing text.
    uint32_t hash;
    // Points into kCommonTypeStrings; the entry owns nothing, and this is the address Find
    // returns.
    const char* name;
};

// A hash table with a fixed number of buckets. It is not changed once Build has returned it, which
// is why readers can walk it without a lock.
struct Index
{
    std::vector<Entry> buckets[kCommonStringBucketCount];
};

// Null means not built yet or already freed; anything else is a complete index.
std::atomic<Index*> gIndex{nullptr};
// Held by Initialize and Cleanup while they replace the pointer. Find takes it only indirectly,
// when it has to call Initialize.
std::mutex gIndexMutex;

// Fills a private index that no other thread can see until Initialize stores the pointer. Called
// with gIndexMutex held, so only one build runs at a time.
Index* Build()
{
    Index* index = velto::NewWithLabel<Index>(kMemString);
    const char* name = kCommonTypeStrings;
    const char* end = kCommonTypeStrings + kCommonTypeStringsSize;
    while (name < end)
    {
        const uint32_t hash = CommonStringHash(name);
        index->buckets[hash % kCommonStringBucketCount].push_back(Entry{hash, name});
        // Steps over the name and its terminator to the next one: from offset 0, length 4 leads to
        // 5. The walk depends on the names being packed without gaps; an extra zero byte would be
        // indexed as an empty name.
        name += std::strlen(name) + 1;
    }
    // No entry is added after this point, so the spare capacity left by push_back can be given
    // back.
    for (auto& bucket : index->buckets)
        bucket.shrink_to_fit();
    return index;
}
} // namespace

namespace
{
// Adapts Initialize to the callback signature with a pointer argument, which is not used here.
void BuildIndexEntry(void*)
{
    CommonStringTable::Initialize();
}

void FreeIndexEntry(void*)
{
    CommonStringTable::Cleanup();
}
} // namespace

// Has the index built at start-up and freed at shutdown. Lookups do not depend on it, since Find
// builds the index itself when it is absent.
void AddCommonStringsStartupEntry()
{
    AddStartupShutdownEntry(&BuildIndexEntry, &FreeIndexEntry, 0, nullptr);
}

void CommonStringTable::Initialize()
{
    std::lock_guard<std::mutex> lock(gIndexMutex);
    // Tested again under the lock: two threads in Find can both see null, and the second to get
    // the mutex must keep the first one's index instead of building another. The release store
    // pairs with the acquire load in Find, so a thread that sees the pointer also sees the filled
    // buckets.
    if (gIndex.load(std::memory_order_acquire) == nullptr)
        gIndex.store(Build(), std::memory_order_release);
}

// Must not overlap a Find, which walks the buckets without the mutex and could still be reading
// them when they are freed. A Find that starts afterwards builds a new index.
void CommonStringTable::Cleanup()
{
    std::lock_guard<std::mutex> lock(gIndexMutex);
    // Takes the pointer out and leaves null in one step, so a repeated Cleanup cannot free the
    // same index twice.
    velto::DeleteWithLabel(gIndex.exchange(nullptr, std::memory_order_acq_rel), kMemString);
}

// Returns the shared address of a known name, or null for null or unknown text. The match is
// exact, including case: "int" gives kCommonTypeStrings + 222, while "Int" gives null. Unknown
// text is not added to the index.
const char* CommonStringTable::Find(const char* text)
{
    if (text == nullptr)
        return nullptr;
    // A pointer that IsCommonString accepts is handed back as given, with no hashing and no need
    // for the index.
    if (IsCommonString(text))
        return text;
    Index* index = gIndex.load(std::memory_order_acquire);
    if (index == nullptr)
    {
        Initialize();
        // Loaded again because Initialize returns nothing, and the index now in place may be one
        // that another thread built.
        index = gIndex.load(std::memory_order_acquire);
    }
    const uint32_t hash = CommonStringHash(text);
    for (const Entry& entry : index->buckets[hash % kCommonStringBucketCount])
    {
        // The hash test is a cheap filter and strcmp decides: different names can share a bucket,
        // and even a full hash.
        if (entry.hash == hash && std::strcmp(entry.name, text) == 0)
            return entry.name;
    }
    return nullptr;
}
