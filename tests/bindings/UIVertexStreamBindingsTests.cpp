// CanvasRenderer's vertex streams through the managed API: a UIVertex list
// split into channel lists and rebuilt from them by indices, how the lists
// are written (array reuse, size, version), and the refusals: an index
// outside a stream, a list of another element type, a missing list.
#include "Runtime/ui/UIVertex.h"
#include "managed/engine-api/Canvas.h"
#include "tests/bindings/BindingTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace
{
namespace VE = VeltoEngine;
using bindingtest::ExceptionMessage;

ambrel::Class* ElementClass(const char* nameSpace, const char* name)
{
    return ambrel::FindClassInAnyImage(nameSpace, name);
}

// A List`1 as scripts hand it over: room for capacity, the values in use.
template <class T> ambrel::List* ListOf(ambrel::Class* element, const std::vector<T>& values, size_t capacity)
{
    // No list constructor is run: items and size are filled in by hand, and version keeps the
    // value it got at allocation.
    auto* list = static_cast<ambrel::List*>(ambrel::NewObject(ambrel::GetGenericInstance(
        ambrel::FindClass(ambrel::GetCorlib(), "System.Collections.Generic", "List`1"), {element})));
    // A capacity of 0 gives an exact fit: six values get an array of six.
    list->items = ambrel::NewArray(element, std::max(capacity, values.size()));
    // The cast to ArrayOf<T> is unchecked, so T must have the same layout as the element class
    // passed in.
    for (size_t i = 0; i < values.size(); ++i)
        (*static_cast<ambrel::ArrayOf<T>*>(list->items))[i] = values[i];
    list->size = int32_t(values.size());
    return list;
}

// Copies the elements in use, not the whole array: a list of size 4 in an array of 8 gives 4
// values. Being a copy, the result stays the same when the list is written again.
template <class T> std::vector<T> Values(const ambrel::List* list)
{
    auto* items = static_cast<ambrel::ArrayOf<T>*>(list->items);
    return std::vector<T>(items->begin(), items->begin() + list->size);
}

// Spreads x, y and red over the channels so that a mixed-up channel shows. Vertex(1, 0, 4) has uv0
// (0.1, 0) but uv1 (0, 1), and normal (0, 1, -1). Starting from simpleVert gives every field not
// set here a defined value, which the byte comparison in Same relies on.
VE::UIVertex Vertex(float x, float y, uint8_t red)
{
    VE::UIVertex v = VE::UIVertex::simpleVert;
    v.position = {x, y, 0.5f};
    v.normal = {0.0f, x, -1.0f};
    v.color = {red, 10, 20, 255};
    v.uv0 = {x / 10.0f, y / 10.0f};
    v.uv1 = {y, x};
    v.tangent = {1.0f, y, 0.0f, -1.0f};
    return v;
}

// Compares bytes rather than floats with a tolerance, since splitting and rebuilding should only
// copy values and never compute them.
bool Same(const VE::UIVertex& a, const VE::UIVertex& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Fixture for the round trip of a vertex list: Verts builds the source, Split spreads it over the
// channel lists and writes the indices, and Create gathers vertices back from those lists. Tests
// change a list between the two calls to provoke a refusal.
class UIVertexStreams : public bindingtest::ScriptBindingTest
{
protected:
    // The six channel lists and the index list, empty, with room for capacity.
    struct Streams
    {
        // These are pointers, so a copied Streams shares its lists with the original until one of
        // them is replaced.
        ambrel::List *positions, *colors, *uv0S, *uv1S, *normals, *tangents, *indices;
    };
    static Streams EmptyStreams(size_t capacity)
    {
        ambrel::Class* v3 = ElementClass("VeltoEngine", "Vector3");
        ambrel::Class* v2 = ElementClass("VeltoEngine", "Vector2");
        // The initialisers must follow the order of the members. All have the same type, so two
        // swapped lists would still compile.
        return Streams{ListOf<VE::Vector3>(v3, {}, capacity),
                       ListOf<VE::Color32>(ElementClass("VeltoEngine", "Color32"), {}, capacity),
                       ListOf<VE::Vector2>(v2, {}, capacity),
                       ListOf<VE::Vector2>(v2, {}, capacity),
                       ListOf<VE::Vector3>(v3, {}, capacity),
                       ListOf<VE::Vector4>(ElementClass("VeltoEngine", "Vector4"), {}, capacity),
                       ListOf<int32_t>(ElementClass("System", "Int32"), {}, capacity)};
    }
    static ambrel::List* Verts(const std::vector<VE::UIVertex>& values, size_t capacity = 0)
    {
        return ListOf<VE::UIVertex>(ElementClass("VeltoEngine", "UIVertex"), values, capacity);
    }
    static const std::vector<VE::UIVertex>& Quad()
    {
        // The red values 1 to 4 tell the corners apart.
        static const std::vector<VE::UIVertex> quad = {Vertex(0, 0, 1), Vertex(0, 1, 2), Vertex(1, 1, 3),
                                                       Vertex(1, 0, 4)};
        return quad;
    }
    // Here verts is the source and the lists in s are overwritten.
    static void Split(ambrel::List* verts, Streams& s)
    {
        VE::CanvasRenderer::SplitUIVertexStreams(verts, s.positions, s.colors, s.uv0S, s.uv1S, s.normals, s.tangents,
                                                 s.indices);
    }
    // Takes its arguments in the same order as Split, but the data runs the other way: s is read
    // and verts is overwritten.
    static void Create(ambrel::List* verts, Streams& s)
    {
        VE::CanvasRenderer::CreateUIVertexStream(verts, s.positions, s.colors, s.uv0S, s.uv1S, s.normals, s.tangents,
                                                 s.indices);
    }
};

TEST_F(UIVertexStreams, SplitWritesEveryChannelAndTheIdentityIndices)
{
    Streams s = EmptyStreams(0);
    Split(Verts(Quad()), s);
    const std::vector<VE::Vector3> positions = Values<VE::Vector3>(s.positions);
    const std::vector<VE::Vector3> normals = Values<VE::Vector3>(s.normals);
    const std::vector<VE::Color32> colors = Values<VE::Color32>(s.colors);
    const std::vector<VE::Vector2> uv0 = Values<VE::Vector2>(s.uv0S), uv1 = Values<VE::Vector2>(s.uv1S);
    const std::vector<VE::Vector4> tangents = Values<VE::Vector4>(s.tangents);
    // The sizes are asserted, not just expected, because the loop below indexes all six vectors up
    // to 3.
    ASSERT_EQ(positions.size(), 4u);
    ASSERT_EQ(normals.size(), 4u);
    ASSERT_EQ(colors.size(), 4u);
    ASSERT_EQ(uv0.size(), 4u);
    ASSERT_EQ(uv1.size(), 4u);
    ASSERT_EQ(tangents.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        const VE::UIVertex& v = Quad()[i];
        EXPECT_EQ(0, std::memcmp(&positions[i], &v.position, sizeof v.position)) << i;
        EXPECT_EQ(0, std::memcmp(&normals[i], &v.normal, sizeof v.normal)) << i;
        EXPECT_EQ(0, std::memcmp(&colors[i], &v.color, sizeof v.color)) << i;
        EXPECT_EQ(0, std::memcmp(&uv0[i], &v.uv0, sizeof v.uv0)) << i;
        EXPECT_EQ(0, std::memcmp(&uv1[i], &v.uv1, sizeof v.uv1)) << i;
        EXPECT_EQ(0, std::memcmp(&tangents[i], &v.tangent, sizeof v.tangent)) << i;
    }
    EXPECT_EQ(Values<int32_t>(s.indices), (std::vector<int32_t>{0, 1, 2, 3}));

    // AddUIVertexStream leaves the indices alone.
    const int32_t indexVersion = s.indices->version;
    VE::CanvasRenderer::AddUIVertexStream(Verts({Vertex(5, 5, 9)}), s.positions, s.colors, s.uv0S, s.uv1S, s.normals,
                                          s.tangents);
    // The one new vertex replaces the four from before; the streams are overwritten, not appended
    // to.
    EXPECT_EQ(s.positions->size, 1);
    EXPECT_EQ(s.indices->size, 4);
    // An unchanged version shows that the index list was not even rewritten with the same values.
    EXPECT_EQ(s.indices->version, indexVersion);
}

TEST_F(UIVertexStreams, CreateTakesOneVertexPerIndexInOrder)
{
    Streams s = EmptyStreams(0);
    Split(Verts(Quad()), s);
    // Two triangles over the four corners, so two corners are used twice and 4 stream entries
    // become 6 vertices.
    s.indices = ListOf<int32_t>(ElementClass("System", "Int32"), {0, 1, 2, 2, 3, 0}, 0);
    ambrel::List* verts = Verts({});
    Create(verts, s);
    const std::vector<VE::UIVertex> made = Values<VE::UIVertex>(verts);
    ASSERT_EQ(made.size(), 6u);
    const int expected[6] = {0, 1, 2, 2, 3, 0};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_TRUE(Same(made[i], Quad()[size_t(expected[i])])) << "vertex " << i;
    EXPECT_TRUE(Same(made[3], made[2])) << "the fourth vertex repeats the third";

    // The managed layout is the engine's: one list feeds the vertex buffer as is.
    static_assert(sizeof(VE::UIVertex) == sizeof(UIVertex));
    // Equal sizes alone do not prove equal field offsets, so two fields are read through the
    // native type. made[4] comes from index 3, which is Vertex(1, 0, 4): red is 4 and tangent.y is
    // 0.
    const UIVertex& native = reinterpret_cast<const UIVertex&>(made[4]);
    EXPECT_EQ(native.color.r, 4);
    EXPECT_EQ(native.tangent.y, 0.0f);
}

TEST_F(UIVertexStreams, ListsKeepALongEnoughArrayAndCountEachWrite)
{
    // Empty source: every stream ends empty and still counts the write.
    Streams s = EmptyStreams(8);
    ambrel::Array* keptArray = s.positions->items;
    const int32_t before = s.positions->version;
    Split(Verts({}), s);
    for (ambrel::List* list : {s.positions, s.colors, s.uv0S, s.uv1S, s.normals, s.tangents, s.indices})
    {
        EXPECT_EQ(list->size, 0);
        // The count taken from positions serves for all seven lists, as they were all made the
        // same way and written once.
        EXPECT_EQ(list->version, before + 1);
    }

    // Room for 8: the same array takes 4 elements.
    Split(Verts(Quad()), s);
    EXPECT_EQ(s.positions->items, keptArray);
    EXPECT_EQ(s.positions->items->length, 8u);
    EXPECT_EQ(s.positions->size, 4);
    // The version goes up by one per call, not per element: four vertices add 1.
    EXPECT_EQ(s.positions->version, before + 2);

    // Too short: a new array of exactly the count.
    Streams small = EmptyStreams(2);
    ambrel::Array* shortArray = small.colors->items;
    Split(Verts(Quad()), small);
    EXPECT_NE(small.colors->items, shortArray);
    // Four elements do not fit in the array of 2, and the new array has length 4 with no spare
    // room.
    EXPECT_EQ(small.colors->items->length, 4u);
    EXPECT_EQ(small.colors->items->klass, shortArray->klass) << "an array of the element type";
}

TEST_F(UIVertexStreams, AnIndexOutsideAnyStreamIsRefusedBeforeAnythingIsRead)
{
    struct Case
    {
        const char* what;
        std::vector<int32_t> indices;
        int shortTangents; // tangents cut to this many elements when >= 0
    };
    // With four vertices the valid indices are 0 to 3. The index 1 << 28 matters because, times a
    // 16-byte tangent, it is 2^32, which wraps to 0 in 32 bits; a check on byte offsets that
    // narrow would let it through.
    const Case cases[] = {
        {"one past the end", {0, 1, 4}, -1},
        {"far past the end", {0, 1, 1 << 28}, -1},
        {"negative", {0, -1, 2}, -1},
        {"within positions but not within a shorter stream", {0, 1, 3}, 3},
        {"any index over an empty stream", {0}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Streams s = EmptyStreams(0);
        Split(Verts(Quad()), s);
        // Only the size is cut; the array behind it still has 4 elements. The range check
        // therefore has to go by the list's size, since index 3 would still be inside the array.
        if (c.shortTangents >= 0)
            s.tangents->size = c.shortTangents;
        s.indices = ListOf<int32_t>(ElementClass("System", "Int32"), c.indices, 0);
        // Room for 4 is enough for the results of every case, so a premature write could land in
        // this same array. That is why the first element is compared below as well as the size,
        // version and array.
        ambrel::List* verts = Verts({Vertex(7, 7, 7)}, 4);
        ambrel::Array* array = verts->items;
        const int32_t version = verts->version;
        const std::string message = ExceptionMessage([&] { Create(verts, s); });
        // Finding the text at position 0 means that the message starts with it; what follows is
        // left open.
        EXPECT_EQ(message.rfind("ArgumentOutOfRangeException: ", 0), 0u) << message;
        EXPECT_EQ(verts->size, 1) << "verts stay as they were";
        EXPECT_EQ(verts->version, version);
        EXPECT_EQ(verts->items, array);
        EXPECT_TRUE(Same((*static_cast<ambrel::ArrayOf<VE::UIVertex>*>(verts->items))[0], Vertex(7, 7, 7)));
    }
}

TEST_F(UIVertexStreams, RandomStreamsAndIndicesMatchAModelOrAreRefusedWhole)
{
    // Streams of unequal lengths and indices around their ends: either every
    // vertex comes from its index, or the call is refused and verts stay.
    std::mt19937 random(43);
    for (int round = 0; round < 300; ++round)
    {
        SCOPED_TRACE(round);
        std::vector<VE::UIVertex> source;
        const int count = int(random() % 7);
        for (int i = 0; i < count; ++i)
            source.push_back(Vertex(float(i), float(round), uint8_t(i * 30)));
        // A capacity of 0 to 8 against 0 to 6 vertices covers both arrays that are reused and
        // arrays that must be replaced.
        Streams s = EmptyStreams(random() % 9);
        Split(Verts(source), s);
        ambrel::List* lists[] = {s.positions, s.colors, s.uv0S, s.uv1S, s.normals, s.tangents};
        int shortest = count;
        if (random() % 3 == 0)
        {
            ambrel::List* cut = lists[random() % 6];
            // The cut size is 0 to count - 1, so it is shorter than the others whenever there are
            // vertices. The test for 0 avoids a modulo by zero.
            cut->size = count > 0 ? int32_t(random() % uint32_t(count)) : 0;
            shortest = cut->size;
        }
        std::vector<int32_t> indices(random() % 10);
        // Stays true when there are no indices. Create must then succeed and leave verts empty,
        // dropping the vertex it held.
        bool inside = true;
        for (int32_t& index : indices)
        {
            // Gives -2 to 8, which reaches past both ends of streams of at most 6 elements.
            index = int32_t(random() % 11) - 2;
            inside = inside && index >= 0 && index < shortest;
        }
        s.indices = ListOf<int32_t>(ElementClass("System", "Int32"), indices, 0);
        ambrel::List* verts = Verts({Vertex(9, 9, 9)});
        const std::string message = ExceptionMessage([&] { Create(verts, s); });
        if (!inside)
        {
            EXPECT_EQ(message.rfind("ArgumentOutOfRangeException: ", 0), 0u) << message;
            EXPECT_EQ(verts->size, 1);
            continue;
        }
        EXPECT_EQ(message, "");
        const std::vector<VE::UIVertex> made = Values<VE::UIVertex>(verts);
        ASSERT_EQ(made.size(), indices.size());
        // Compared with the source vertices rather than the streams, so an error in Split would
        // show here too.
        for (size_t i = 0; i < indices.size(); ++i)
            EXPECT_TRUE(Same(made[i], source[size_t(indices[i])])) << "vertex " << i;
    }
}

TEST_F(UIVertexStreams, ListsOfAnotherElementTypeOrMissingListsAreRefused)
{
    Streams s = EmptyStreams(0);
    // Ints where positions belong: 4-byte elements would be read as 12-byte ones.
    Streams wrong = s;
    wrong.positions = ListOf<int32_t>(ElementClass("System", "Int32"), {1, 2, 3, 4}, 0);
    EXPECT_EQ(ExceptionMessage([&] { Split(Verts(Quad()), wrong); }),
              "ArgumentException: The positions list holds 4-byte elements, not 12-byte ones");
    // wrong shares its colors list with s, so this sees whether the refused Split wrote to it.
    EXPECT_EQ(s.colors->size, 0) << "nothing written before the refusal";
    // Index 0 is also outside the empty streams, so the message shows that element types are
    // checked before index ranges.
    wrong.indices = ListOf<int32_t>(ElementClass("System", "Int32"), {0}, 0);
    EXPECT_EQ(ExceptionMessage([&] { Create(Verts({}), wrong); }),
              "ArgumentException: The positions list holds 4-byte elements, not 12-byte ones");

    Streams missing = s;
    missing.uv1S = nullptr;
    EXPECT_EQ(ExceptionMessage([&] { Split(Verts(Quad()), missing); }),
              "ArgumentException: The uv1S list cannot be null");
    // Create refuses a missing destination list with the same kind of message as a missing stream.
    EXPECT_EQ(ExceptionMessage([&] { Create(nullptr, s); }), "ArgumentException: The verts list cannot be null");
}
} // namespace
