/*
 * Makes the red of a mesh's vertex colours pulse along a curve, with a separate rhythm for each
 * group of triangles that share vertices. Start sorts the vertices into groups and draws a random
 * phase for each; Update then evaluates the curve once per group and writes the result to its
 * vertices. The lists groups and phases go together by index, and Update needs both, so Start has
 * to finish first. The helpers at the top handle a managed list of integers directly in its item
 * array.
 */
#include "managed/game/play/MeshColorPulse.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "core/log/Assert.h"
#include "managed/engine-api/Application.h"
#include "managed/game/common/GameAssembly.h"

#include <cmath>
#include <cstring>

namespace Game
{
using namespace VeltoEngine;

namespace
{
[[noreturn]] void RaiseIndexOutOfRange()
{
    ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "IndexOutOfRangeException",
                                       "Index was outside the bounds of the array."));
}

ambrel::Class* Int32Class()
{
    return ambrel::FindClass(ambrel::GetCorlib(), "System", "Int32");
}

// List`1<Int32>: the numbers stored by value in the item array.
ambrel::Class* IntListClass()
{
    static ambrel::Class* const klass = ambrel::GetGenericInstance(
        ambrel::FindClass(ambrel::GetCorlib(), "System.Collections.Generic", "List`1"), {Int32Class()});
    return klass;
}

// Null for a list that has no array yet; its size is 0, so the loops never read through it. The
// pointer goes stale when IntListAdd grows the list, so fetch it again after adding.
int32_t* IntData(ambrel::List* list)
{
    VELTO_ASSERT(list != nullptr);
    return list->items != nullptr ? reinterpret_cast<int32_t*>(list->items->Data()) : nullptr;
}

ambrel::List* NewIntList()
{
    return static_cast<ambrel::List*>(ambrel::NewObject(IntListClass()));
}

// Grows to 4 and then doubles: the fifth number finds size 4 and capacity 4, moves to an array of
// 8 and copies 16 bytes. Raising the version lets a running enumeration notice the change.
void IntListAdd(ambrel::List* list, int32_t value)
{
    VELTO_ASSERT(list != nullptr);
    const int32_t capacity = list->items != nullptr ? int32_t(list->items->length) : 0;
    if (list->size + 1 > capacity)
    {
        const int32_t grown = capacity < 4 ? 4 : capacity * 2;
        ambrel::Array* items = ambrel::NewArray(Int32Class(), uintptr_t(grown));
        if (list->size > 0)
            std::memcpy(items->Data(), list->items->Data(), size_t(list->size) * sizeof(int32_t));
        list->items = items;
    }
    IntData(list)[list->size++] = value;
    ++list->version;
}

bool IntListContains(ambrel::List* list, int32_t value)
{
    const int32_t* data = IntData(list);
    for (int32_t i = 0; i < list->size; ++i)
        if (data[i] == value)
            return true;
    return false;
}
} // namespace

// The limit is the list's size and not the array's length: with 5 numbers in an array of 8, index
// 6 raises instead of reading a spare slot.
int32_t MeshColorPulse::GroupAt(ambrel::List* group, int32_t i)
{
    if (i < 0 || i >= Ref<ambrel::List>(group)->size)
        RaiseIndexOutOfRange();
    return IntData(group)[i];
}

// Puts each triangle into the first group that holds one of its corners, or into a new one.
// (0,1,2), (2,1,3), (4,5,6) give the groups {0,1,2,3} and {4,5,6}. Groups already made are not
// merged later, so the order of the triangles can affect the result.
ambrel::List* MeshColorPulse::GroupTriangles(ambrel::ArrayOf<int32_t>* triangles)
{
    ambrel::List* result = ambrel::NewList(IntListClass());
    Ref<ambrel::ArrayOf<int32_t>> all = triangles;
    // One or two leftover indices at the end are ignored. The sum stands on the left because
    // length is unsigned, and length - 2 would wrap round for an empty array.
    for (uintptr_t t = 0; t + 2 < all->length; t += 3)
    {
        const int32_t corners[3] = {(*all)[t], (*all)[t + 1], (*all)[t + 2]};
        ambrel::List* owner = nullptr;
        for (int32_t g = 0; g < result->size && owner == nullptr; ++g)
        {
            auto* group = static_cast<ambrel::List*>(ambrel::ListGet(result, g));
            for (int32_t c : corners)
                if (IntListContains(group, c))
                {
                    owner = group;
                    break;
                }
        }
        if (owner == nullptr)
        {
            owner = NewIntList();
            ambrel::ListAdd(result, owner);
        }
        // Shared corners are skipped, so a vertex appears once in its group.
        for (int32_t c : corners)
            if (!IntListContains(owner, c))
                IntListAdd(owner, c);
    }
    return result;
}

void MeshColorPulse::Start()
{
    mesh = meshFilter->get_mesh();
    groups = GroupTriangles(mesh->get_triangles());
    ambrel::ArrayOf<Keyframe>* keys = pulseCurve->get_keys();
    // A curve without keys has no last key to take the length from.
    if (keys == nullptr || keys->length == 0)
        RaiseIndexOutOfRange();
    // The time of the last key serves as the period of the pulse.
    curveLength = (*keys)[keys->length - 1].m_Time;
    phases = static_cast<ambrel::ArrayOf<float>*>(
        ambrel::NewArray(ambrel::FindClass(ambrel::GetCorlib(), "System", "Single"), uintptr_t(groups->size)));
    // Different starting points keep the groups from pulsing in step.
    for (int32_t i = 0; i < groups->size; ++i)
        (*phases)[size_t(i)] = Random::Range(0.0f, curveLength);
}

void MeshColorPulse::Update()
{
    // Both are read only when there are groups: checked before anything else.
    if (groups == nullptr || phases == nullptr)
        RaiseNullReference();
    ambrel::ArrayOf<Color>* colors = mesh->get_colors();
    // A mesh without colours starts out white. Only red is written below, so green and blue stay
    // at 1 and a red of 0 shows as cyan.
    if (colors == nullptr || colors->length == 0)
    {
        const int32_t count = mesh->get_vertexCount();
        colors = static_cast<ambrel::ArrayOf<Color>*>(ambrel::NewArray(ambrel::ClassOf<Color>(), uintptr_t(count)));
        for (Color& c : *colors)
            c = Color::get_white();
    }
    // Each group adds its phase to this time and wraps the sum to the curve's length: at 5.3
    // seconds with phase 0.9 and length 2, the curve is read at 0.2.
    const float t = Time::get_time();
    for (int32_t i = 0; i < groups->size; ++i)
    {
        if (uintptr_t(i) >= phases->length)
            RaiseIndexOutOfRange();
        // One value per group: every vertex of it takes the same red.
        const float red = pulseCurve->Evaluate(std::fmod(t + (*phases)[size_t(i)], curveLength));
        auto* group = static_cast<ambrel::List*>(ambrel::ListGet(groups, i));
        for (int32_t k = 0; k < group->size; ++k)
        {
            const int32_t v = IntData(group)[k];
            if (v < 0 || uintptr_t(v) >= colors->length)
                RaiseIndexOutOfRange();
            (*colors)[size_t(v)].r = red;
        }
    }
    // Handed over once, after all groups have written their red.
    mesh->set_colors(colors);
}
} // namespace Game

AMBREL_CLASSES(MeshColorPulse)
{
    using namespace ambrel;
    using Game::MeshColorPulse;
    // Public but not serialized: Start builds these values anew, while meshFilter and pulseCurve
    // are the settings stored with the object.
    constexpr uint16_t kMade = kFieldPublic | kFieldNotSerialized;
    DefineClass<MeshColorPulse>(Game::kGameAssembly, Game::kGameNamespace, "MeshColorPulse")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("meshFilter", &MeshColorPulse::meshFilter)
        .Field("mesh", &MeshColorPulse::mesh, kMade)
        .Field("groups", &MeshColorPulse::groups, kMade)
        .Field("phases", &MeshColorPulse::phases, kMade)
        .Field("pulseCurve", &MeshColorPulse::pulseCurve)
        .Field("curveLength", &MeshColorPulse::curveLength, kMade);
}
