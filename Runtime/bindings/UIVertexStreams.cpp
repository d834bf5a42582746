/*
 * Turns a managed list of UIVertex into one list per vertex field, and gathers such lists back
 * into vertices through an index list. Each of the three entry points fetches the class table,
 * runs its lists through CheckIn or CheckOut, then sizes a destination with Reserve, fills it and
 * ends with Commit. That order matters: the checks that raise come before the writes, so a bad
 * argument leaves the lists as they were. The managed list fields are written directly, so array,
 * size and version have to be kept in step here.
 */
#include "Runtime/bindings/UIVertexStreams.h"

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingBinding.h"
#include "core/math/Color.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "core/math/Vector4.h"
#include "Runtime/ui/UIVertex.h"

#include <algorithm>
#include <cstdarg>

namespace
{
// Supplies the element classes that Reserve needs for new arrays. Raising here spares the callers
// a null check.
const CommonScriptingClasses& Classes()
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        RaiseVeltoException("The vertex streams need the script manager");
    return manager->GetCommonClasses();
}

// Forwards its variable arguments as a va_list. The format attribute has the compiler check them
// against the string, and noreturn lets a caller go on as if the bad case were gone.
[[noreturn]] __attribute__((format(printf, 1, 2))) void RaiseOutOfRange(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseManagedExceptionByName("System", "ArgumentOutOfRangeException", format, args);
}

// Views the managed list object through a native struct, so ScriptingListLayout has to match the
// managed field order. A list that has no array yet passes without a size check, since there is no
// element to measure.
ScriptingListLayout* CheckedList(ScriptingObjectPtr list, int elementSize, const char* name)
{
    if (list == nullptr)
        RaiseArgumentException("The %s list cannot be null", name);
    ScriptingListLayout* layout = reinterpret_cast<ScriptingListLayout*>(list);
    // Elements of another size would be read or written past the array.
    if (layout->items != nullptr)
    {
        // The size comes from the class of the array itself: a list of Vector3 offered where
        // Vector2f is wanted is refused for 12 bytes against 8.
        const int size = ScriptingArrayClassGetElementSize(GetScriptingObjectClass(layout->items));
        if (size != elementSize)
            RaiseArgumentException("The %s list holds %d-byte elements, not %d-byte ones", name, size, elementSize);
    }
    return layout;
}

// A stream to be written: checked before anything is written.
template <typename T> struct OutStream
{
    // The class travels with the list because an array that is too short is replaced by a new one
    // of that class.
    ScriptingListLayout* list;
    ScriptingClassPtr elementClass;
};

template <typename T> OutStream<T> CheckOut(ScriptingObjectPtr list, ScriptingClassPtr elementClass, const char* name)
{
    // The check compares sizes alone, so T and elementClass must be given as a matching pair.
    return OutStream<T>{CheckedList(list, sizeof(T), name), elementClass};
}

// Room for n elements from index 0: the array is replaced by one of exactly n
// only when it is shorter. The size and version change in Commit.
template <typename T> T* Reserve(OutStream<T>& stream, int n)
{
    // With an array of 4, n = 6 brings a new array of 6, while n = 3 keeps the 4 and lets Commit
    // set the size to 3. Old elements are not carried over, so the caller has to fill all n.
    if (GetScriptingArrayLength(stream.list->items) < n)
        stream.list->items = NewScriptingArray(stream.elementClass, sizeof(T), n);
    // For n = 0 there may be no element 0 to take the address of. The callers' loops then run zero
    // times and leave the null pointer alone.
    return n > 0 ? static_cast<T*>(GetScriptingArrayElementAddress(stream.list->items, 0, sizeof(T))) : nullptr;
}

// Comes after the elements are written. The raised version makes a managed enumerator that is
// still walking the list fail instead of reading mixed data.
template <typename T> void Commit(OutStream<T>& stream, int n)
{
    stream.list->size = n;
    ++stream.list->version;
}

template <typename T> ScriptingListView<T> CheckIn(ScriptingObjectPtr list, const char* name)
{
    // Raises on a null list or a wrong element size before the view is taken.
    CheckedList(list, sizeof(T), name);
    return ViewScriptingList<T>(list);
}

// Copies one field of every vertex into its stream.
template <typename T, typename Field>
void WriteStream(OutStream<T>& stream, const ScriptingListView<UIVertex>& verts, Field field)
{
    // field is a pointer to member, so one loop serves positions, colours and the rest.
    T* out = Reserve(stream, verts.count);
    for (int i = 0; i < verts.count; ++i)
        out[i] = verts.data[i].*field;
    Commit(stream, verts.count);
}
} // namespace

void CanvasRenderer_CUSTOM_SplitUIVertexStreamsInternal(ScriptingObjectPtr verts, ScriptingObjectPtr positions,
                                                        ScriptingObjectPtr colors, ScriptingObjectPtr uv0S,
                                                        ScriptingObjectPtr uv1S, ScriptingObjectPtr normals,
                                                        ScriptingObjectPtr tangents)
{
    const CommonScriptingClasses& classes = Classes();
    const ScriptingListView<UIVertex> source = CheckIn<UIVertex>(verts, "verts");
    // All six destinations are checked before the first WriteStream, so a wrong tangents list is
    // refused while positions is still untouched.
    OutStream<Vector3f> positionStream = CheckOut<Vector3f>(positions, classes.vector3, "positions");
    OutStream<Vector3f> normalStream = CheckOut<Vector3f>(normals, classes.vector3, "normals");
    OutStream<Color32> colorStream = CheckOut<Color32>(colors, classes.color32, "colors");
    OutStream<Vector2f> uv0Stream = CheckOut<Vector2f>(uv0S, classes.vector2, "uv0S");
    OutStream<Vector2f> uv1Stream = CheckOut<Vector2f>(uv1S, classes.vector2, "uv1S");
    OutStream<Vector4f> tangentStream = CheckOut<Vector4f>(tangents, classes.vector4, "tangents");
    WriteStream(positionStream, source, &UIVertex::position);
    WriteStream(normalStream, source, &UIVertex::normal);
    WriteStream(colorStream, source, &UIVertex::color);
    WriteStream(uv0Stream, source, &UIVertex::uv0);
    WriteStream(uv1Stream, source, &UIVertex::uv1);
    WriteStream(tangentStream, source, &UIVertex::tangent);
}

void CanvasRenderer_CUSTOM_SplitIndiciesStreamsInternal(ScriptingObjectPtr verts, ScriptingObjectPtr indices)
{
    const CommonScriptingClasses& classes = Classes();
    const ScriptingListView<UIVertex> source = CheckIn<UIVertex>(verts, "verts");
    OutStream<int32_t> indexStream = CheckOut<int32_t>(indices, classes.systemInt32, "indices");
    // The split streams are not indexed: one vertex per corner.
    int32_t* out = Reserve(indexStream, source.count);
    // Six vertices give the indices 0 to 5.
    for (int i = 0; i < source.count; ++i)
        out[i] = i;
    Commit(indexStream, source.count);
}

void CanvasRenderer_CUSTOM_CreateUIVertexStreamInternal(ScriptingObjectPtr verts, ScriptingObjectPtr positions,
                                                        ScriptingObjectPtr colors, ScriptingObjectPtr uv0S,
                                                        ScriptingObjectPtr uv1S, ScriptingObjectPtr normals,
                                                        ScriptingObjectPtr tangents, ScriptingObjectPtr indices)
{
    const CommonScriptingClasses& classes = Classes();
    OutStream<UIVertex> out = CheckOut<UIVertex>(verts, classes.uiVertex, "verts");
    const ScriptingListView<Vector3f> p = CheckIn<Vector3f>(positions, "positions");
    const ScriptingListView<Color32> c = CheckIn<Color32>(colors, "colors");
    const ScriptingListView<Vector2f> t0 = CheckIn<Vector2f>(uv0S, "uv0S");
    const ScriptingListView<Vector2f> t1 = CheckIn<Vector2f>(uv1S, "uv1S");
    const ScriptingListView<Vector3f> n = CheckIn<Vector3f>(normals, "normals");
    const ScriptingListView<Vector4f> t = CheckIn<Vector4f>(tangents, "tangents");
    const ScriptingListView<int32_t> index = CheckIn<int32_t>(indices, "indices");

    // Every index is checked against every stream before one is used, so a
    // refused call reads nothing outside the streams and leaves verts as it was.
    const int streamCount = std::min({p.count, c.count, t0.count, t1.count, n.count, t.count});
    // With five streams of 4 elements and one of 3, streamCount is 3 and index 3 is refused
    // although five streams have it. Empty indices pass even with empty streams and leave verts
    // with size 0.
    for (int i = 0; i < index.count; ++i)
        if (index.data[i] < 0 || index.data[i] >= streamCount)
            RaiseOutOfRange("Index %d at position %d of the indices is outside the streams (%d elements in the "
                            "shortest)",
                            index.data[i], i, streamCount);

    UIVertex* v = Reserve(out, index.count);
    // An index may repeat: 0, 1, 2, 2, 3, 0 over streams of 4 elements makes six vertices, with
    // elements 0 and 2 copied twice.
    for (int i = 0; i < index.count; ++i)
    {
        const int k = index.data[i];
        v[i].position = p.data[k];
        v[i].normal = n.data[k];
        v[i].color = c.data[k];
        v[i].uv0 = t0.data[k];
        v[i].uv1 = t1.data[k];
        v[i].tangent = t.data[k];
    }
    Commit(out, index.count);
}
