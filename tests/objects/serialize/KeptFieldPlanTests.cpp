// Type-checked reads of several objects of one stored tree through one kept
// field plan: each object reads as it would alone.
#include "Runtime/objects/serialize/BinaryWriteTransfer.h"
#include "Runtime/objects/serialize/TypeCheckedReadTransfer.h"
#include "Runtime/objects/serialize/TypeTreeBuildTransfer.h"
#include "tests/objects/ObjectTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// What the file holds: fixed fields, then one of variable size, then another.
struct Stored
{
    int32_t a = 0;
    int32_t b = 0;
    std::vector<int32_t> v;
    int32_t c = 0;
    template <class TF> void Transfer(TF& t)
    {
        // The order of these calls is the order in the file. The length of m_V moves m_C, while
        // m_A and m_B stay at the same offsets in each object.
        t.Transfer(a, "m_A");
        t.Transfer(b, "m_B");
        t.Transfer(v, "m_V");
        t.Transfer(c, "m_C");
    }
};

// Reads one field, named by whatever the buffer holds at the time.
struct Reader
{
    // Borrowed, not copied: it points into the test's buffer, whose text changes between objects.
    const char* name;
    // Stays -1 when the field is not read, which is what the cut object expects.
    int32_t value = -1;
    template <class TF> void Transfer(TF& t) { t.Transfer(value, name); }
};

// Where one object lies in the shared buffer. Offsets stay valid when the buffer grows and moves;
// pointers would not.
struct Piece
{
    uint64_t start;
    uint64_t size;
};

// Builds the tree from a default Stored, inside a root node with the same names that the read
// later passes to BeginField.
TypeTree StoredTree()
{
    Stored s;
    TypeTree tree;
    TypeTreeBuildTransfer t(tree, 0);
    t.BeginNode("Base", "Stored", nullptr, 0);
    s.Transfer(t);
    t.EndNode();
    return tree;
}

void Append(Stored s, dynamic_array<uint8_t>& data, std::vector<Piece>& pieces)
{
    dynamic_array<uint8_t> one(kMemTempAlloc);
    MemoryCacheWriter sink(one);
    BinaryWriteTransfer w(0, &sink);
    s.Transfer(w);
    // Must come before one.size() is used, so that the writer has finished with the buffer.
    w.CompleteWriting();
    const size_t at = data.size();
    data.resize_uninitialized(at + one.size());
    std::memcpy(data.data() + at, one.data(), one.size());
    pieces.push_back(Piece{at, one.size()});
}
} // namespace

TEST(KeptFieldPlan, EachObjectReadsItsOwnFieldWhateverTheObjectsBeforeIt)
{
    objects_test::EnsureObjectModel();
    struct Case
    {
        const char* what;
        // Per object: the name asked for, the length of m_V, bytes cut off
        // the object's end, and the value the read must give (-1: not read).
        struct Object
        {
            const char* name;
            int vLength;
            uint64_t cut;
            int32_t expected;
        };
        std::vector<Object> objects;
    };
    // Values tell both field and object: 100, 200 or 300 for m_A, m_B or m_C, plus the object's
    // index. Reading m_C of object 1 must give 301; 300 would mean the wrong object and 201 the
    // wrong field.
    const Case cases[] = {
        {"fixed fields only before it", {{"m_B", 2, 0, 200}, {"m_B", 3, 0, 201}, {"m_B", 0, 0, 202}}},
        {"a variable-size field before it", {{"m_C", 1, 0, 300}, {"m_C", 3, 0, 301}, {"m_C", 0, 0, 302}}},
        {"the name at the same address changes", {{"m_B", 1, 0, 200}, {"m_C", 1, 0, 301}, {"m_A", 1, 0, 102}}},
        {"a later object ends before the field", {{"m_B", 0, 0, 200}, {"m_B", 0, 13, -1}, {"m_B", 0, 0, 202}}},
    };
    const TypeTree tree = StoredTree();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        dynamic_array<uint8_t> data(kMemTempAlloc);
        std::vector<Piece> pieces;
        for (size_t i = 0; i < c.objects.size(); ++i)
        {
            Stored s;
            s.a = 100 + int32_t(i);
            s.v.assign(size_t(c.objects[i].vLength), 7);
            s.b = 200 + int32_t(i);
            s.c = 300 + int32_t(i);
            Append(s, data, pieces);
        }
        // Made after the last Append, when the buffer no longer grows.
        MemoryCacheReader source(data);
        // One plan serves all objects of a case, so what an earlier read left in it meets the next
        // object.
        TypeCheckedFieldPlan plan;
        TypeCheckedReadTransfer r(0, kMemTempAlloc);
        // One buffer for all names: the address stays the same while the text changes, so a plan
        // cannot tell names apart by pointer.
        char name[8];
        auto read = [&](size_t i, TypeCheckedFieldPlan* kept)
        {
            r.Reuse(0, kMemTempAlloc);
            // The cut only shortens the range; the bytes remain in the buffer. A read that ignored
            // the range would find 201 in the cut object instead of leaving -1.
            r.SetupRead(&source, pieces[i].start, pieces[i].size - c.objects[i].cut, tree, nullptr, kept);
            Reader reader{name};
            EXPECT_EQ(1, r.BeginField("Base", "Stored", nullptr, true));
            reader.Transfer(r);
            r.EndField();
            r.End();
            return reader.value;
        };
        for (size_t i = 0; i < c.objects.size(); ++i)
        {
            std::snprintf(name, sizeof(name), "%s", c.objects[i].name);
            EXPECT_EQ(read(i, &plan), c.objects[i].expected) << "object " << i;
            // The same read without a plan shows that the expected value does not depend on the
            // plan.
            EXPECT_EQ(read(i, nullptr), c.objects[i].expected) << "object " << i << " alone";
        }
    }
}
