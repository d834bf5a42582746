// Channel groups and DSP units: the graph the mixer walks. A group is two
// units, its head (volume) above its mix (the sum of its channels and
// sub-groups); the units added to the group sit between them, newest at the
// top. Every change marks the graph so the mixer rebuilds its plan.
#include "Platform/fmod/internal/Core.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace FMOD
{
namespace
{
// Removes the first match and keeps the order of the rest, which matters because inputs are
// ordered. A unit that is not in the list is left at that, so callers need not check first.
void EraseOne(detail::Vector<DSPImpl*>& list, DSPImpl* unit)
{
    auto it = std::find(list.begin(), list.end(), unit);
    if (it != list.end())
        list.erase(it);
}

// Each connection is recorded twice, in the inputs of one unit and the outputs of the other, so
// both records must go together. The loops erase from the neighbours' lists while walking this
// unit's own, and clear that one last. Neighbours are not joined to each other; Splice does that.
void DisconnectAll(DSPImpl* unit, bool inputs, bool outputs)
{
    if (inputs)
    {
        for (DSPImpl* in : unit->inputs)
            EraseOne(in->outputs, unit);
        unit->inputs.clear();
    }
    if (outputs)
    {
        for (DSPImpl* out : unit->outputs)
            EraseOne(out->inputs, unit);
        unit->outputs.clear();
    }
}

// Takes the unit out: each output gets the unit's inputs in the unit's place.
void Splice(DSPImpl* unit)
{
    // With out reading [A, U, B] and U reading [X, Y], taking out U gives index 1 and [A, B], then
    // [A, X, B], then [A, X, Y, B]. The order of inputs survives. A unit without outputs simply
    // lets go of its inputs.
    for (DSPImpl* out : unit->outputs)
    {
        // The erase below needs a real match. It has one as long as connections are made and cut
        // on both sides at once, as Connect and Disconnect do.
        auto at = std::find(out->inputs.begin(), out->inputs.end(), unit);
        size_t index = static_cast<size_t>(at - out->inputs.begin());
        out->inputs.erase(at);
        for (DSPImpl* in : unit->inputs)
        {
            // An input that already feeds this output directly is not added again, so the pair
            // keeps a single connection. The index stays put for a skipped input.
            if (std::find(out->inputs.begin(), out->inputs.end(), in) != out->inputs.end())
                continue;
            out->inputs.insert(out->inputs.begin() + index++, in);
            in->outputs.push_back(out);
        }
    }
    // This has to follow the loop above, which still reads the unit's inputs to hand them on.
    for (DSPImpl* in : unit->inputs)
        EraseOne(in->outputs, unit);
    unit->inputs.clear();
    unit->outputs.clear();
}

// A group counts as its own descendant, since the walk starts at the group itself. It ends at a
// group without a parent.
bool IsDescendant(GroupImpl* group, GroupImpl* ancestor)
{
    for (GroupImpl* g = group; g != nullptr; g = g->parent)
        if (g == ancestor)
            return true;
    return false;
}

// Moves a group with everything below its head; a null parent leaves it detached. It neither locks
// nor marks the graph, so the caller does both.
void Reparent(GroupImpl* group, GroupImpl* parent)
{
    if (group->parent != nullptr)
    {
        auto& siblings = group->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), group), siblings.end());
    }
    // Drops all readers of the head, including connections made through DSP::addInput, not just
    // the one to the old parent's mix. The inputs stay, so the group's own units move with it.
    DisconnectAll(group->head, false, true);
    group->parent = parent;
    if (parent != nullptr)
    {
        parent->children.push_back(group);
        Connect(parent->mix, group->head);
    }
}

// The units between a group's head and its mix, cut loose from the graph.
void CutChain(GroupImpl* group)
{
    // Follows the first input of each unit down from the head and stops at the mix or at a unit of
    // another kind. The units are disconnected but not destroyed, so their handles can still be
    // added elsewhere or released.
    DSPImpl* unit = group->head->inputs.empty() ? nullptr : group->head->inputs[0];
    while (unit != nullptr && unit != group->mix && (unit->kind == UnitKind::kUser || unit->kind == UnitKind::kMixer))
    {
        // The next unit must be read first, because DisconnectAll empties the inputs it is read
        // from.
        DSPImpl* next = unit->inputs.empty() ? nullptr : unit->inputs[0];
        DisconnectAll(unit, true, true);
        unit = next;
    }
    DisconnectAll(group->head, true, true);
}

FMOD_RESULT CheckUnit(DSP* dsp, SystemImpl*& system, DSPImpl*& unit)
{
    if (dsp == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    unit = DSPImpl::From(dsp);
    system = unit->system;
    return FMOD_OK;
}
} // namespace

// The signal runs from input to output. The new input goes to the end of the list, and duplicates
// or cycles are not looked for here; addInput checks both before calling.
void Connect(DSPImpl* output, DSPImpl* input)
{
    output->inputs.push_back(input);
    input->outputs.push_back(output);
}

void Disconnect(DSPImpl* output, DSPImpl* input)
{
    EraseOne(output->inputs, input);
    EraseOne(input->outputs, output);
}

// Depth-first search through the inputs, in which a unit depends on itself. The recursion ends
// only because the graph has no cycles, which addInput upholds by asking here first.
bool DependsOn(DSPImpl* unit, DSPImpl* other)
{
    if (unit == other)
        return true;
    for (DSPImpl* in : unit->inputs)
        if (DependsOn(in, other))
            return true;
    return false;
}

// The new unit is listed with the system but connected to nothing. Returns null when memory runs
// out, with nothing to undo.
DSPImpl* CreateUnit(SystemImpl* system, UnitKind kind, const char* name)
{
    DSPImpl* unit = detail::New<DSPImpl>(FMOD_MEMORY_NORMAL);
    if (unit == nullptr)
        return nullptr;
    unit->system = system;
    unit->kind = kind;
    std::strncpy(unit->description.name, name != nullptr ? name : "", sizeof(unit->description.name) - 1);
    // The callbacks receive only the state, so this is their way back to the unit.
    unit->state.instance = unit;
    system->units.push_back(unit);
    return unit;
}

// Frees the unit and its buffers without touching its connections or calling its release callback.
// The caller must have cut it out of the graph first, or its neighbours would keep dangling
// pointers.
void DestroyUnit(DSPImpl* unit)
{
    SystemImpl* system = unit->system;
    EraseOne(system->units, unit);
    detail::Release(unit->buffer, FMOD_MEMORY_DSP_BUFFER);
    detail::Release(unit->sum, FMOD_MEMORY_DSP_BUFFER);
    detail::Delete(unit, FMOD_MEMORY_NORMAL);
}

GroupImpl* CreateGroup(SystemImpl* system, const char* name, GroupImpl* parent)
{
    GroupImpl* group = detail::New<GroupImpl>(FMOD_MEMORY_NORMAL);
    if (group == nullptr)
        return nullptr;
    group->system = system;
    std::strncpy(group->name, name != nullptr ? name : "", sizeof(group->name) - 1);
    group->head = CreateUnit(system, UnitKind::kGroupHead, "ChannelGroup");
    group->mix = CreateUnit(system, UnitKind::kGroupMix, "ChannelGroup Mix");
    // Either unit may have failed on its own, so each one that exists is destroyed before the
    // group is given up.
    if (group->head == nullptr || group->mix == nullptr)
    {
        if (group->head != nullptr)
            DestroyUnit(group->head);
        if (group->mix != nullptr)
            DestroyUnit(group->mix);
        detail::Delete(group, FMOD_MEMORY_NORMAL);
        return nullptr;
    }
    group->head->group = group;
    group->mix->group = group;
    // The head reads the mix directly while the group has no added units; addDSP later puts units
    // between them.
    Connect(group->head, group->mix);
    Reparent(group, parent);
    system->groups.push_back(group);
    system->MarkGraphDirty();
    return group;
}

// Child groups outlive this one and are left without a parent. Unlike ChannelGroup::release, this
// neither moves playing slots to another group nor waits for the mixer.
void DestroyGroup(GroupImpl* group)
{
    SystemImpl* system = group->system;
    // Reparent removes the child from this very list, so the loop shrinks it until it is empty.
    while (!group->children.empty())
        Reparent(group->children.back(), nullptr);
    Reparent(group, nullptr);
    CutChain(group);
    // CutChain frees the head and the units below it; this drops what still feeds the mix.
    DisconnectAll(group->mix, true, true);
    auto& list = system->groups;
    list.erase(std::remove(list.begin(), list.end(), group), list.end());
    DestroyUnit(group->head);
    DestroyUnit(group->mix);
    detail::Delete(group, FMOD_MEMORY_NORMAL);
    system->MarkGraphDirty();
}

// Releases a unit at once, without the wait for the mixer that DSP::release makes. The callback
// comes before DestroyUnit because the state it is given lives inside the unit.
void SystemImpl::ReleaseUnitNow(DSPImpl* unit)
{
    Splice(unit);
    if (unit->kind == UnitKind::kUser && unit->description.release != nullptr)
        unit->description.release(&unit->state);
    DestroyUnit(unit);
    MarkGraphDirty();
}

FMOD_RESULT System::createChannelGroup(const char* name, ChannelGroup** channelgroup)
{
    if (channelgroup == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *channelgroup = nullptr;
    if (const FMOD_RESULT f = Fault(testing::kFaultCreateChannelGroup))
        return f;
    SystemImpl* s = SystemImpl::From(this);
    std::lock_guard<std::recursive_mutex> lock(s->stateLock);
    // New groups start below the master group, so without one there is nowhere to attach them.
    if (s->master == nullptr)
        return FMOD_ERR_UNINITIALIZED;
    GroupImpl* group = CreateGroup(s, name, s->master);
    if (group == nullptr)
        return FMOD_ERR_MEMORY;
    *channelgroup = group;
    return FMOD_OK;
}

FMOD_RESULT System::createDSP(const FMOD_DSP_DESCRIPTION* description, DSP** dsp)
{
    if (dsp == nullptr || description == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *dsp = nullptr;
    if (const FMOD_RESULT f = Fault(testing::kFaultCreateDSP))
        return f;
    if (description->numparameters < 0 || (description->numparameters > 0 && description->paramdesc == nullptr))
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* s = SystemImpl::From(this);
    DSPImpl* unit;
    {
        std::lock_guard<std::recursive_mutex> lock(s->stateLock);
        // No name is passed, since the description copied below brings its own.
        unit = CreateUnit(s, UnitKind::kUser, nullptr);
        if (unit == nullptr)
            return FMOD_ERR_MEMORY;
        // The caller may drop the description after this call, but the copy takes the paramdesc
        // pointer and not the array behind it. That array must live as long as the unit, as
        // setParameter and getParameter read it.
        unit->description = *description;
        // The caller's name may fill the whole array, so the terminator is forced.
        unit->description.name[sizeof(unit->description.name) - 1] = 0;
        unit->userData.store(description->userdata);
    }
    // The callback runs after the lock is let go, so plug-in code does not hold up other threads.
    // If it fails, the unit is destroyed without its release callback and the plug-in's own error
    // is returned.
    if (description->create != nullptr)
    {
        const FMOD_RESULT r = description->create(&unit->state);
        if (r != FMOD_OK)
        {
            std::lock_guard<std::recursive_mutex> lock(s->stateLock);
            DestroyUnit(unit);
            return r;
        }
    }
    *dsp = unit;
    return FMOD_OK;
}

FMOD_RESULT System::createDSPByType(FMOD_DSP_TYPE type, DSP** dsp)
{
    if (dsp == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *dsp = nullptr;
    // The mixer is the one type built here; others are refused with the output already null.
    if (type != FMOD_DSP_TYPE_MIXER)
        return FMOD_ERR_UNSUPPORTED;
    SystemImpl* s = SystemImpl::From(this);
    std::lock_guard<std::recursive_mutex> lock(s->stateLock);
    DSPImpl* unit = CreateUnit(s, UnitKind::kMixer, "Mixer");
    if (unit == nullptr)
        return FMOD_ERR_MEMORY;
    *dsp = unit;
    return FMOD_OK;
}

// Works in two locked steps with a wait between them: first the group leaves the graph, then the
// block in progress finishes, and only then is the memory freed.
FMOD_RESULT ChannelGroup::release()
{
    GroupImpl* group = GroupImpl::From(this);
    SystemImpl* s = group->system;
    // The wait further down would have the mixing thread wait for itself.
    if (s->OnMixingThread())
        return FMOD_ERR_CALLBACK_CONTEXT;
    {
        std::lock_guard<std::recursive_mutex> lock(s->stateLock);
        if (group == s->master)
            return FMOD_ERR_GROUP_MASTER;
        // Channels playing in this group move to the master group, so no active slot is left
        // pointing at freed memory.
        for (int a : s->activeSlots)
            if (s->slots[a].group == group)
                s->slots[a].group = s->master;
        // Sub-groups move up to the master group, not to this group's own parent.
        while (!group->children.empty())
            Reparent(group->children.back(), s->master);
        Reparent(group, nullptr);
        CutChain(group);
        DisconnectAll(group->mix, true, true);
        auto& list = s->groups;
        list.erase(std::remove(list.begin(), list.end(), group), list.end());
        s->MarkGraphDirty();
    }
    s->WaitForMixer();
    std::lock_guard<std::recursive_mutex> lock(s->stateLock);
    DestroyUnit(group->head);
    DestroyUnit(group->mix);
    detail::Delete(group, FMOD_MEMORY_NORMAL);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::addGroup(ChannelGroup* child)
{
    if (child == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    if (const FMOD_RESULT f = Fault(testing::kFaultAddGroup))
        return f;
    GroupImpl* parent = GroupImpl::From(this);
    GroupImpl* group = GroupImpl::From(child);
    SystemImpl* s = parent->system;
    std::lock_guard<std::recursive_mutex> lock(s->stateLock);
    if (group->system != s)
        return FMOD_ERR_INVALID_HANDLE;
    if (group == s->master)
        return FMOD_ERR_GROUP_MASTER;
    // If A holds B, then B->addGroup(A) walks up from B, meets A and is refused. Adding a group to
    // itself fails here too.
    if (IsDescendant(parent, group))
        return FMOD_ERR_GROUP_CYCLE;
    // Already a direct child: its place among the siblings stays and no rebuild is asked for.
    if (group->parent == parent)
        return FMOD_OK;
    Reparent(group, parent);
    s->MarkGraphDirty();
    return FMOD_OK;
}

// Puts the unit directly below the head, moving it from wherever it was. With head reading E and E
// reading mix, adding F gives head, F, E, mix. The connection output is only ever set to null.
FMOD_RESULT ChannelGroup::addDSP(DSP* dsp, DSPConnection** connection)
{
    if (connection != nullptr)
        *connection = nullptr;
    if (dsp == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    if (const FMOD_RESULT f = Fault(testing::kFaultAddDSP))
        return f;
    GroupImpl* group = GroupImpl::From(this);
    DSPImpl* unit = DSPImpl::From(dsp);
    SystemImpl* s = group->system;
    std::lock_guard<std::recursive_mutex> lock(s->stateLock);
    if (unit->system != s)
        return FMOD_ERR_INVALID_HANDLE;
    if (unit->kind != UnitKind::kUser && unit->kind != UnitKind::kMixer)
        return FMOD_ERR_UNIT_TYPE;
    // A unit that is playing as the source of a slot cannot also sit in a group's chain.
    if (unit->sourceSlot >= 0)
        return FMOD_ERR_UNIT_CONNECTED;
    // This must come before the head's inputs are copied. If the unit is already at the top of
    // this group, the copy would otherwise contain it, and it would be connected to itself.
    Splice(unit);
    DSPImpl* head = group->head;
    // A copy, because Disconnect changes head->inputs during the loop.
    detail::Vector<DSPImpl*> below = head->inputs;
    for (DSPImpl* in : below)
    {
        Disconnect(head, in);
        Connect(unit, in);
    }
    Connect(head, unit);
    s->MarkGraphDirty();
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getDSPHead(DSP** dsp)
{
    if (dsp == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *dsp = GroupImpl::From(this)->head;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getParentGroup(ChannelGroup** parent)
{
    if (parent == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    GroupImpl* group = GroupImpl::From(this);
    std::lock_guard<std::recursive_mutex> lock(group->system->stateLock);
    *parent = group->parent;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setVolume(float volume)
{
    // NaN would pass the clamp below, since it does not compare as less than zero.
    if (!std::isfinite(volume))
        return FMOD_ERR_INVALID_FLOAT;
    GroupImpl* group = GroupImpl::From(this);
    std::lock_guard<std::recursive_mutex> lock(group->system->stateLock);
    // Negative volumes become 0, while values above 1 are kept as amplification.
    group->volume = volume < 0 ? 0 : volume;
    // A volume change leaves the connections alone, so it raises this counter and does not mark
    // the graph for a rebuild.
    ++group->system->volumeSerial;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getVolume(float* volume)
{
    if (volume == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    GroupImpl* group = GroupImpl::From(this);
    std::lock_guard<std::recursive_mutex> lock(group->system->stateLock);
    *volume = group->volume;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getName(char* name, int namelen)
{
    if (name == nullptr || namelen <= 0)
        return FMOD_ERR_INVALID_PARAM;
    // A longer name is cut to fit; with namelen 1 the result is an empty string.
    std::strncpy(name, GroupImpl::From(this)->name, namelen - 1);
    name[namelen - 1] = 0;
    return FMOD_OK;
}

// The order matters: stop the slot that plays the unit, take it out of the graph, wait for the
// mixer, run the plug-in's release callback, then free it.
FMOD_RESULT DSP::release()
{
    SystemImpl* s;
    DSPImpl* unit;
    if (const FMOD_RESULT r = CheckUnit(this, s, unit))
        return r;
    if (unit->kind != UnitKind::kUser && unit->kind != UnitKind::kMixer)
        return FMOD_ERR_UNIT_TYPE;
    if (s->OnMixingThread())
        return FMOD_ERR_CALLBACK_CONTEXT;
    int source;
    {
        std::lock_guard<std::recursive_mutex> lock(s->stateLock);
        source = unit->sourceSlot;
    }
    if (source >= 0)
        s->StopSlot(source);
    {
        std::lock_guard<std::recursive_mutex> lock(s->stateLock);
        Splice(unit);
        unit->sourceSlot = -1;
        // Off the list now, so code that walks the system's units no longer meets it during the
        // wait and the callback.
        EraseOne(s->units, unit);
        s->MarkGraphDirty();
    }
    // The block in progress may still read it.
    s->WaitForMixer();
    // Called without the lock and after the wait, so the plug-in can free its data without a block
    // still using it.
    if (unit->kind == UnitKind::kUser && unit->description.release != nullptr)
        unit->description.release(&unit->state);
    std::lock_guard<std::recursive_mutex> lock(s->stateLock);
    s->units.push_back(unit); // DestroyUnit takes it off the list again
    DestroyUnit(unit);
    return FMOD_OK;
}

// The index follows the order of the input list, so it can shift when units are added or removed.
// A bad index leaves the output null.
FMOD_RESULT DSP::getInput(int index, DSP** input, DSPConnection** inputconnection)
{
    if (inputconnection != nullptr)
        *inputconnection = nullptr;
    if (input == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *input = nullptr;
    DSPImpl* unit = DSPImpl::From(this);
    std::lock_guard<std::recursive_mutex> lock(unit->system->stateLock);
    if (index < 0 || index >= static_cast<int>(unit->inputs.size()))
        return FMOD_ERR_UNIT_INPUT;
    *input = unit->inputs[index];
    return FMOD_OK;
}

FMOD_RESULT DSP::getOutput(int index, DSP** output, DSPConnection** outputconnection)
{
    if (outputconnection != nullptr)
        *outputconnection = nullptr;
    if (output == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *output = nullptr;
    DSPImpl* unit = DSPImpl::From(this);
    std::lock_guard<std::recursive_mutex> lock(unit->system->stateLock);
    if (index < 0 || index >= static_cast<int>(unit->outputs.size()))
        return FMOD_ERR_UNIT_OUTPUT;
    *output = unit->outputs[index];
    return FMOD_OK;
}

FMOD_RESULT DSP::getNumInputs(int* numinputs)
{
    if (numinputs == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    DSPImpl* unit = DSPImpl::From(this);
    std::lock_guard<std::recursive_mutex> lock(unit->system->stateLock);
    *numinputs = static_cast<int>(unit->inputs.size());
    return FMOD_OK;
}

FMOD_RESULT DSP::getNumOutputs(int* numoutputs)
{
    if (numoutputs == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    DSPImpl* unit = DSPImpl::From(this);
    std::lock_guard<std::recursive_mutex> lock(unit->system->stateLock);
    *numoutputs = static_cast<int>(unit->outputs.size());
    return FMOD_OK;
}

FMOD_RESULT DSP::getInfo(char* name, unsigned int* version, int* channels)
{
    DSPImpl* unit = DSPImpl::From(this);
    if (name != nullptr)
    {
        // The whole name array is copied whatever the length of the name, so the caller's buffer
        // must be at least that large.
        std::memcpy(name, unit->description.name, sizeof(unit->description.name));
        name[sizeof(unit->description.name) - 1] = 0;
    }
    if (version != nullptr)
        *version = unit->description.version;
    if (channels != nullptr)
        *channels = unit->description.channels;
    return FMOD_OK;
}

FMOD_RESULT DSP::addInput(DSP* target, DSPConnection** connection)
{
    if (connection != nullptr)
        *connection = nullptr;
    if (target == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    DSPImpl* unit = DSPImpl::From(this);
    DSPImpl* input = DSPImpl::From(target);
    SystemImpl* s = unit->system;
    std::lock_guard<std::recursive_mutex> lock(s->stateLock);
    if (input->system != s)
        return FMOD_ERR_INVALID_HANDLE;
    // The output unit ends the graph and feeds nothing, and a unit playing as a slot's source is
    // refused as well.
    if (input->kind == UnitKind::kOutput || input->sourceSlot >= 0)
        return FMOD_ERR_UNIT_TYPE;
    // One connection per pair is what lets EraseOne stop at the first match.
    if (std::find(unit->inputs.begin(), unit->inputs.end(), input) != unit->inputs.end())
        return FMOD_ERR_UNIT_CONNECTED;
    // If B already reads A, then A->addInput(B) finds A below B and is refused. A unit given
    // itself as input is caught the same way.
    if (DependsOn(input, unit))
        return FMOD_ERR_UNIT_CYCLE;
    Connect(unit, input);
    s->MarkGraphDirty();
    return FMOD_OK;
}

// Leaves a gap where the unit was: its former inputs are not passed on to its former outputs, as
// they are by remove.
FMOD_RESULT DSP::disconnectAll(bool inputs, bool outputs)
{
    DSPImpl* unit = DSPImpl::From(this);
    SystemImpl* s = unit->system;
    std::lock_guard<std::recursive_mutex> lock(s->stateLock);
    DisconnectAll(unit, inputs, outputs);
    s->MarkGraphDirty();
    return FMOD_OK;
}

// Closes the gap with Splice and keeps the unit alive, so it can be added again. Group heads,
// mixes and the output unit are refused because the graph is built around them.
FMOD_RESULT DSP::remove()
{
    DSPImpl* unit = DSPImpl::From(this);
    SystemImpl* s = unit->system;
    std::lock_guard<std::recursive_mutex> lock(s->stateLock);
    if (unit->kind == UnitKind::kOutput || unit->kind == UnitKind::kGroupHead || unit->kind == UnitKind::kGroupMix)
        return FMOD_ERR_UNIT_TYPE;
    Splice(unit);
    s->MarkGraphDirty();
    return FMOD_OK;
}

FMOD_RESULT DSP::setUserData(void* userdata)
{
    // Stored without the lock. The release here pairs with the acquire in getUserData, so a thread
    // that reads the pointer also sees what was written behind it before the call.
    DSPImpl::From(this)->userData.store(userdata, std::memory_order_release);
    return FMOD_OK;
}

FMOD_RESULT DSP::getUserData(void** userdata)
{
    if (userdata == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *userdata = DSPImpl::From(this)->userData.load(std::memory_order_acquire);
    return FMOD_OK;
}

FMOD_RESULT DSP::setBypass(bool bypass)
{
    DSPImpl* unit = DSPImpl::From(this);
    std::lock_guard<std::recursive_mutex> lock(unit->system->stateLock);
    // Bypass is a flag on the unit and changes no connection, so no rebuild is asked for.
    unit->bypass = bypass;
    return FMOD_OK;
}

FMOD_RESULT DSP::getBypass(bool* bypass)
{
    if (bypass == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    DSPImpl* unit = DSPImpl::From(this);
    std::lock_guard<std::recursive_mutex> lock(unit->system->stateLock);
    *bypass = unit->bypass;
    return FMOD_OK;
}

FMOD_RESULT DSP::setParameter(int index, float value)
{
    DSPImpl* unit = DSPImpl::From(this);
    if (index < 0 || index >= unit->description.numparameters)
        return FMOD_ERR_PARAMETER_INDEX;
    const FMOD_DSP_PARAMETERDESC& p = unit->description.paramdesc[index];
    // Both limits are allowed values. NaN needs its own test because it fails both comparisons.
    if (!std::isfinite(value) || value < p.min || value > p.max)
        return FMOD_ERR_INVALID_PARAM;
    // Without a callback the call succeeds but the value is kept nowhere; getParameter goes on
    // giving the default if it has no callback either.
    if (unit->description.setparameter == nullptr)
        return FMOD_OK;
    return unit->description.setparameter(&unit->state, index, value);
}

FMOD_RESULT DSP::getParameter(int index, float* value, char* valuestr, int valuestrlen)
{
    DSPImpl* unit = DSPImpl::From(this);
    if (index < 0 || index >= unit->description.numparameters)
        return FMOD_ERR_PARAMETER_INDEX;
    char text[32] = {};
    // The default stands if there is no callback or the callback leaves the value alone. The text
    // likewise starts empty.
    float v = unit->description.paramdesc[index].defaultval;
    if (unit->description.getparameter != nullptr)
    {
        const FMOD_RESULT r = unit->description.getparameter(&unit->state, index, &v, text);
        if (r != FMOD_OK)
            return r;
    }
    if (value != nullptr)
        *value = v;
    if (valuestr != nullptr && valuestrlen > 0)
    {
        std::strncpy(valuestr, text, valuestrlen - 1);
        valuestr[valuestrlen - 1] = 0;
    }
    return FMOD_OK;
}

FMOD_RESULT DSP::reset()
{
    DSPImpl* unit = DSPImpl::From(this);
    if (unit->description.reset == nullptr)
        return FMOD_OK;
    return unit->description.reset(&unit->state);
}
} // namespace FMOD
