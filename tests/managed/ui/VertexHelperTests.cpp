// The UI mesh builder: quads and their triangles, the defaults of the short
// vertex form, stream conversions through the engine, the vertex limit of
// mesh writing, index and released-state errors, and pooled lists.
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/ui/PooledCollections.h"
#include "managed/ui/VertexHelper.h"
#include "tests/managed/ui/UITestSupport.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{
namespace VE = VeltoEngine;
using VE::Color32;
using VE::UIVertex;
using VE::Vector2;
using VE::Vector3;
using VE::Vector4;
using VE::UI::VertexHelper;

// Runs fn and returns the class name of the managed exception it raised, without the namespace, or
// an empty string when it returned normally. Other C++ exceptions pass through.
std::string ExceptionOf(const std::function<void()>& fn)
{
    try
    {
        fn();
    }
    catch (const ambrel::ManagedException& e)
    {
        return e.GetObject()->klass->name;
    }
    return "";
}

VertexHelper* NewHelper()
{
    return VE::New<VertexHelper>();
}

// Fills each channel, so that a lost or swapped one shows. Vertex(7, 1, 40) has position (7, 1,
// 0.5), uv0 (0.7, 0.1) and colour (40, 2, 3, 4); normal, tangent and uv1 are the same for all
// calls.
UIVertex Vertex(float x, float y, uint8_t shade = 255)
{
    UIVertex v{};
    v.position = Vector3{x, y, 0.5f};
    v.normal = Vector3{0, 1, 0};
    v.color = Color32{shade, 2, 3, 4};
    v.uv0 = Vector2{x / 10, y / 10};
    v.uv1 = Vector2{1, 2};
    v.tangent = Vector4{0, 0, 1, 1};
    return v;
}

ambrel::List* VertexList(std::initializer_list<UIVertex> vertices)
{
    ambrel::List* list = VE::UI::ValueLists::Take(ambrel::ClassOf<UIVertex>());
    for (const UIVertex& v : vertices)
        VE::UI::ValueLists::Append(list, v);
    return list;
}

// Copies only the size in use, since the array behind the list can be longer.
std::vector<int32_t> Indices(VertexHelper* vh)
{
    const int32_t* items = VE::UI::ValueLists::Items<int32_t>(vh->m_Indices);
    return std::vector<int32_t>(items, items + vh->m_Indices->size);
}

// x grows by one per element and y stays at the start value: QuadArray(4, 0) has x = 0, 1, 2, 3,
// and QuadArray(5, 10) begins (10, 10), (11, 10).
ambrel::ArrayOf<UIVertex>* QuadArray(size_t length, float at)
{
    auto* quad = static_cast<ambrel::ArrayOf<UIVertex>*>(ambrel::NewArray(ambrel::ClassOf<UIVertex>(), length));
    for (size_t i = 0; i < length; ++i)
        (*quad)[i] = Vertex(at + float(i), at);
    return quad;
}

// Compares bytes, not floats: 0 and -0 count as different, so values must come back bit for bit.
void ExpectSameVertex(const UIVertex& a, const UIVertex& b, const std::string& what)
{
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(UIVertex)), 0) << what;
}

TEST(VertexHelper, QuadsAppendFourVerticesAndTwoTrianglesFromTheCurrentCount)
{
    uitest::UIWorld world;
    VertexHelper* vh = NewHelper();
    vh->AddQuad(QuadArray(4, 0));
    vh->AddQuad(QuadArray(5, 10)); // a longer array: the first four count
    EXPECT_EQ(vh->get_vertexCount(), 8);
    // The second quad starts at vertex 4, so the pattern 0, 1, 2, 2, 3, 0 becomes 4, 5, 6, 6, 7,
    // 4.
    EXPECT_EQ(Indices(vh), (std::vector<int32_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
    UIVertex read{};
    vh->ReadVertex(read, 5);
    ExpectSameVertex(read, Vertex(11, 10), "vertex 5 is the second of the second quad");

    // Three elements: the three are added, then the fourth fails; no triangle.
    EXPECT_EQ(ExceptionOf([&] { vh->AddQuad(QuadArray(3, 20)); }), "IndexOutOfRangeException");
    // Nothing is rolled back: 8 + 3 = 11 vertices remain, while the indices stay at the 12 of the
    // first two quads.
    EXPECT_EQ(vh->get_vertexCount(), 11);
    EXPECT_EQ(vh->get_indexCount(), 12);
    vh->Release();
}

TEST(VertexHelper, ShortVertexFormUsesTheDefaultChannels)
{
    uitest::UIWorld world;
    VertexHelper* vh = NewHelper();
    vh->AddVertex(Vector3{1, 2, 3}, Color32{9, 8, 7, 6}, Vector2{0.25f, 0.75f});
    // Filled with other values beforehand, so a channel that the read does not set is noticed: its
    // normal is (0, 1, 0) and its uv1 adds up to 3, not 0.
    UIVertex v = Vertex(99, 99);
    vh->ReadVertex(v, 0);
    EXPECT_EQ(v.position, (Vector3{1, 2, 3}));
    EXPECT_EQ(v.normal, (Vector3{0, 0, -1}));
    EXPECT_EQ(v.tangent.x, 1.0f);
    EXPECT_EQ(v.tangent.w, -1.0f);
    EXPECT_EQ(v.tangent.y + v.tangent.z, 0.0f);
    EXPECT_EQ(v.uv1.x + v.uv1.y, 0.0f);
    EXPECT_EQ(v.uv0.y, 0.75f);
    EXPECT_EQ(v.color.r, 9);
    EXPECT_EQ(v.color.a, 6);

    // Writing a record changes every channel of that vertex, no index.
    vh->AddVertexRecord(Vertex(5, 5));
    vh->WriteVertex(Vertex(7, 1, 40), 0);
    vh->ReadVertex(v, 0);
    ExpectSameVertex(v, Vertex(7, 1, 40), "overwritten");
    vh->ReadVertex(v, 1);
    ExpectSameVertex(v, Vertex(5, 5), "the neighbour is untouched");
    EXPECT_EQ(vh->get_indexCount(), 0);
    vh->Release();
}

TEST(VertexHelper, IndicesOutsideTheVerticesAndUseAfterReleaseRaise)
{
    uitest::UIWorld world;
    VertexHelper* vh = NewHelper();
    vh->AddVertexRecord(Vertex(0, 0));
    vh->AddVertexRecord(Vertex(1, 0));
    UIVertex v{};
    // With two vertices the valid indices are 0 and 1, so 2 is the first one past the end.
    for (int32_t i : {-1, 2, 1000})
    {
        EXPECT_EQ(ExceptionOf([&] { vh->ReadVertex(v, i); }), "ArgumentOutOfRangeException") << i;
        EXPECT_EQ(ExceptionOf([&] { vh->WriteVertex(v, i); }), "ArgumentOutOfRangeException") << i;
    }
    vh->Release();
    // The calls are only stored here and run in the loop below, after the release.
    // GetTriangleStream gets a valid empty list, so its error has to come from the helper's own
    // lists; AddVertexStream raises even with nothing to add.
    const std::vector<std::pair<const char*, std::function<void()>>> uses = {
        {"vertexCount", [&] { vh->get_vertexCount(); }},
        {"indexCount", [&] { vh->get_indexCount(); }},
        {"Clear", [&] { vh->Clear(); }},
        {"AddVertex", [&] { vh->AddVertex(Vector3{}, Color32{}, Vector2{}); }},
        {"AddTriangle", [&] { vh->AddTriangle(0, 1, 2); }},
        {"AddQuad", [&] { vh->AddQuad(QuadArray(4, 0)); }},
        {"ReadVertex", [&] { vh->ReadVertex(v, 0); }},
        {"AddVertexStream", [&] { vh->AddVertexStream(nullptr, nullptr); }},
        {"GetTriangleStream", [&] { vh->GetTriangleStream(VertexList({})); }},
        {"WriteToMesh", [&] { vh->WriteToMesh(VE::New<VE::Mesh>()); }},
    };
    for (const auto& [name, use] : uses)
        EXPECT_EQ(ExceptionOf(use), "NullReferenceException") << name;
}

TEST(VertexHelper, StreamsReplaceTheVerticesAndAppendIndicesAsTheyAre)
{
    uitest::UIWorld world;
    VertexHelper* vh = NewHelper();
    for (int i = 0; i < 5; ++i)
        vh->AddVertexRecord(Vertex(float(i), 0));
    vh->AddTriangle(0, 1, 2);

    // Vertices replaced, indices appended unchanged (not offset by a count).
    ambrel::List* indices = VE::UI::ValueLists::Take(ambrel::ClassOf<int32_t>());
    for (int32_t i : {2, 1, 0})
        VE::UI::ValueLists::Append(indices, i);
    vh->AddVertexStream(VertexList({Vertex(10, 0), Vertex(11, 0), Vertex(12, 0)}), indices);
    EXPECT_EQ(vh->get_vertexCount(), 3);
    // The old triangle survives although its vertices were replaced. An offset by the five old
    // vertices would have made the new indices 7, 6, 5.
    EXPECT_EQ(Indices(vh), (std::vector<int32_t>{0, 1, 2, 2, 1, 0}));
    UIVertex v{};
    vh->ReadVertex(v, 2);
    ExpectSameVertex(v, Vertex(12, 0), "the stream's last vertex");

    // A vertex stream alone leaves the indices; an index list alone the vertices.
    vh->AddVertexStream(VertexList({Vertex(20, 0)}), nullptr);
    // Six indices remain over a single vertex, some of them now past the end: this call does not
    // check them against the new vertices, so the caller has to keep the two consistent.
    EXPECT_EQ(vh->get_vertexCount(), 1);
    EXPECT_EQ(vh->get_indexCount(), 6);
    vh->AddVertexStream(nullptr, indices);
    EXPECT_EQ(vh->get_vertexCount(), 1);
    EXPECT_EQ(vh->get_indexCount(), 9);

    // A triangle stream: the lists become the stream and the indices 0..n-1.
    vh->AddTriangleStream(VertexList({Vertex(1, 1), Vertex(2, 2), Vertex(3, 3), Vertex(4, 4)}));
    // Both lists are replaced: nine old indices give way to four. Four is no multiple of three,
    // and the stream is accepted all the same.
    EXPECT_EQ(vh->get_vertexCount(), 4);
    EXPECT_EQ(Indices(vh), (std::vector<int32_t>{0, 1, 2, 3}));
    vh->Release();
}

TEST(VertexHelper, TriangleStreamHasOneVertexPerIndexInIndexOrder)
{
    uitest::UIWorld world;
    VertexHelper* vh = NewHelper();
    vh->AddQuad(QuadArray(4, 0));
    // The list starts with a stale vertex; a size of 6 afterwards shows that it was cleared and
    // not appended to.
    ambrel::List* stream = VertexList({Vertex(50, 50)});
    vh->GetTriangleStream(stream);
    ASSERT_EQ(stream->size, 6);
    // The quad's six indices. Stream vertex 3 repeats quad vertex 2, and the x of each quad vertex
    // equals its index, so order[i] gives the expected position.
    const int32_t order[] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i)
        ExpectSameVertex(VE::UI::ValueLists::Items<UIVertex>(stream)[i], Vertex(float(order[i]), 0),
                         "stream vertex " + std::to_string(i));
    vh->Release();
}

TEST(VertexHelper, WritesMeshesBelowTheVertexLimitAndRefusesTheLimit)
{
    uitest::UIWorld world;
    struct Case
    {
        int32_t vertices;
        bool written;
    } cases[] = {{0, true}, {4, true}, {64999, true}, {65000, false}, {70000, false}};
    for (const Case& c : cases)
    {
        VertexHelper* vh = NewHelper();
        VE::Mesh* mesh = VE::New<VE::Mesh>();
        // Something old in the mesh, which writing clears in every case.
        VertexHelper* old = NewHelper();
        old->AddQuad(QuadArray(4, 3));
        old->WriteToMesh(mesh);
        old->Release();
        // Lays the vertices out in rows of 100: i = 250 becomes (50, 2, 0).
        for (int32_t i = 0; i < c.vertices; ++i)
            vh->AddVertex(Vector3{float(i % 100), float(i / 100), 0}, Color32{1, 2, 3, 4}, Vector2{});
        // The triangle needs vertices 0 to 2, so the empty mesh gets none and the channel checks
        // below are skipped for it.
        if (c.vertices >= 3)
            vh->AddTriangle(0, 1, 2);
        const std::string raised = ExceptionOf([&] { vh->WriteToMesh(mesh); });
        EXPECT_EQ(raised, c.written ? "" : "ArgumentException") << c.vertices;
        ambrel::ArrayOf<Vector3>* positions = mesh->get_vertices();
        // A refused write leaves the mesh with no vertices, not with the old quad's four, so the
        // clearing happens even when the call raises. A null array counts as 0 vertices.
        EXPECT_EQ(positions ? int32_t(positions->length) : 0, c.written ? c.vertices : 0) << c.vertices;
        if (c.written && c.vertices >= 3)
        {
            EXPECT_EQ(mesh->GetIndices(0)->length, 3u);
            EXPECT_EQ(mesh->get_colors32()->length, size_t(c.vertices));
            EXPECT_EQ(mesh->get_uv2()->length, size_t(c.vertices));
        }
        vh->Release();
    }
}

TEST(VertexHelper, FromAMeshTakesItsChannelsAndSubMeshZero)
{
    uitest::UIWorld world;
    VertexHelper* source = NewHelper();
    source->AddQuad(QuadArray(4, 0));
    VE::Mesh* mesh = VE::New<VE::Mesh>();
    source->WriteToMesh(mesh);
    // Released before the copy is made: what the copy holds has to come from the mesh.
    source->Release();

    auto* copy = VE::New<VertexHelper, &VertexHelper::CtorWithMesh>(mesh);
    ASSERT_EQ(copy->get_vertexCount(), 4);
    EXPECT_EQ(Indices(copy), (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
    for (int32_t i = 0; i < 4; ++i)
    {
        UIVertex v{};
        copy->ReadVertex(v, i);
        ExpectSameVertex(v, Vertex(float(i), 0), "mesh vertex " + std::to_string(i));
    }
    copy->Release();
}

// A mesh of positions only leaves the other channel lists empty: an index
// valid for the positions is still outside the vertex lists.
TEST(VertexHelper, FromAMeshWithoutColoursOrUvsReadAndWriteRaiseOutOfRange)
{
    uitest::UIWorld world;
    // Pooled lists with room left from earlier use: reading them in place
    // would not crash, only read stale values.
    VertexHelper* earlier = NewHelper();
    earlier->AddQuad(QuadArray(4, 0));
    earlier->Release();

    VE::Mesh* mesh = VE::New<VE::Mesh>();
    auto* positions = static_cast<ambrel::ArrayOf<Vector3>*>(ambrel::NewArray(ambrel::ClassOf<Vector3>(), 3));
    for (size_t i = 0; i < 3; ++i)
        (*positions)[i] = Vector3{float(i), 1, 0};
    mesh->set_vertices(positions);
    auto* vh = VE::New<VertexHelper, &VertexHelper::CtorWithMesh>(mesh);
    ASSERT_EQ(vh->get_vertexCount(), 3);
    // Three positions but no colours: indices 0 and 2 would pass a check against the vertex count
    // alone and must still be refused because of the shorter lists.
    ASSERT_EQ(vh->m_Colors->size, 0);
    UIVertex v = Vertex(9, 9);
    for (int32_t i : {0, 2})
    {
        EXPECT_EQ(ExceptionOf([&] { vh->ReadVertex(v, i); }), "ArgumentOutOfRangeException") << i;
        EXPECT_EQ(ExceptionOf([&] { vh->WriteVertex(Vertex(5, 5), i); }), "ArgumentOutOfRangeException") << i;
    }
    EXPECT_EQ(vh->m_Colors->size, 0) << "a refused write adds nothing";
    // Position 0 is still (0, 1, 0), not the (5, 5, 0.5) of the refused vertex, so the refusal
    // comes before the positions are written.
    EXPECT_EQ(VE::UI::ValueLists::Items<Vector3>(vh->m_Positions)[0], (Vector3{0, 1, 0})) << "nor changes a channel";
    vh->Release();
}

TEST(VertexHelper, ReleasedListsGoBackToThePoolsEmptyAndAreReused)
{
    uitest::UIWorld world;
    VE::UI::ReusePool* intLists = VE::UI::SharedListPool::PoolFor(ambrel::ClassOf<int32_t>());
    VE::UI::ReusePool* colorLists = VE::UI::SharedListPool::PoolFor(ambrel::ClassOf<Color32>());
    VertexHelper* first = NewHelper();
    // Fill the 4-byte lists exactly to their capacity: giving them back must
    // not write past their arrays.
    for (int i = 0; i < 16; ++i)
        first->AddVertex(Vector3{}, Color32{7, 7, 7, 7}, Vector2{});
    for (int i = 0; i < 4; ++i)
        first->AddTriangle(i, i, i);
    // Taken before Release, since the helper no longer gives access to its lists afterwards.
    ambrel::List* indexList = first->m_Indices;
    ambrel::List* colorList = first->m_Colors;
    // The counts are read while first still holds its lists. If they are unchanged after second is
    // built, the pools handed out old lists and made none.
    const int32_t createdInts = intLists->get_totalCreated();
    const int32_t createdColors = colorLists->get_totalCreated();
    first->Release();
    EXPECT_EQ(first->m_Positions, nullptr);

    VertexHelper* second = NewHelper();
    EXPECT_EQ(second->m_Indices, indexList);
    EXPECT_EQ(second->m_Colors, colorList);
    EXPECT_EQ(second->get_vertexCount(), 0);
    EXPECT_EQ(second->get_indexCount(), 0);
    EXPECT_EQ(intLists->get_totalCreated(), createdInts);
    EXPECT_EQ(colorLists->get_totalCreated(), createdColors);
    second->Clear();
    second->Release();
}
} // namespace
