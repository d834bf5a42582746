/*
 * Builds a type tree that describes a class's stored layout, reads objects by matching their
 * fields against such a tree by name, and collects the ids of strongly referenced objects.
 * Building adds a node on each begin call and sums sizes as nodes close. Reading keeps a stack of
 * open fields, whose positions come from skipping the stored siblings before them. Two shared
 * registries, of former names and of type converters, are consulted when a name or type does not
 * match. Each field, node or array that was opened must be closed by its End call before its next
 * sibling is begun.
 */
#include "core/log/LogAssert.h"
#include "core/log/StartupShutdown.h"
#include "Runtime/objects/ObjectModelRegistration.h"
#include "Runtime/objects/serialize/PPtrVisitTransfer.h"
#include "Runtime/objects/serialize/TypeCheckedReadTransfer.h"
#include "Runtime/objects/serialize/TypeTreeBuildTransfer.h"

#include <cmath>
#include <mutex>

// ---------------------------------------------------------------- type-tree build
void TypeTreeBuildTransfer::BeginNode(const char* name, const char* type, const void* address, TransferMetaFlags meta)
{
    TypeTreeIterator node;
    // With no node open this becomes the root, which takes its flags as given.
    if (m_Current.IsNull())
    {
        node = m_Tree.Root();
        m_Tree.Node(node).m_MetaFlag = meta;
    }
    else
    {
        // Children inherit the parent's flags, so hiding a field hides its whole subtree. The
        // child-alignment flag is left out because it describes the parent's own children; a plain
        // child carrying it would look padded inside.
        const TransferMetaFlags inherited = m_Tree.Node(m_Current).m_MetaFlag & ~kAnyChildUsesAlignBytesFlag;
        node = m_Tree.AddChildNode(m_Current);
        m_Tree.Node(node).m_MetaFlag = meta | inherited;
    }
    m_Tree.SetNodeType(node, type);
    m_Tree.SetNodeName(node, name);
    TypeTreeNode& n = m_Tree.Node(node);
    n.m_ByteSize = 0;
    // An ignored node gets -1 without using up a number, so the other nodes stay numbered
    // consecutively in the order they were begun.
    if ((n.m_MetaFlag & kIgnoreInMetaFiles) && (m_Flags & kIgnoreDebugPropertiesForIndex))
        n.m_Index = -1;
    else
        n.m_Index = m_Index++;
    // An offset is set only for an address inside one of two memory ranges. Offsets into the
    // second carry kCommonStringOffsetBit, which tells them apart from offsets into the object.
    const uint8_t* p = static_cast<const uint8_t*>(address);
    if (p && m_ObjectBase && p >= m_ObjectBase && p < m_ObjectBase + m_ObjectSize)
        m_Tree.SetNodeByteOffset(node, static_cast<int32_t>(p - m_ObjectBase));
    else if (p && m_SecondBase && p >= m_SecondBase && p < m_SecondBase + m_SecondSize)
        m_Tree.SetNodeByteOffset(node,
                                 static_cast<int32_t>(p - m_SecondBase) | static_cast<int32_t>(kCommonStringOffsetBit));
    m_Current = node;
}

// Folds the closed node's size into its parent: children of 4 and 8 bytes give 12. A size of -1
// means variable and sticks, so a later 4-byte child leaves the parent at -1.
void TypeTreeBuildTransfer::EndNode()
{
    TypeTreeIterator parent = m_Current.Father();
    if (parent)
    {
        TypeTreeNode& p = m_Tree.Node(parent);
        const TypeTreeNode& c = m_Current.GetNode();
        p.m_ByteSize = (p.m_ByteSize != -1 && c.m_ByteSize != -1) ? p.m_ByteSize + c.m_ByteSize : -1;
        // The flag climbs one level per EndNode. It makes SkipNode walk into the subtree instead
        // of adding the summed size, which does not include padding.
        if (c.m_MetaFlag & kAnyChildUsesAlignBytesFlag)
            p.m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
    }
    m_Current = parent;
}

// Leaves the array node open with the size as its first child; the caller then adds one element
// node and calls EndArray. SkipNode and BeginField rely on that order of children.
void TypeTreeBuildTransfer::BeginArray(const char* name, const char* type, const void* sizeAddress,
                                       TransferMetaFlags meta)
{
    BeginNode(name, type, nullptr, meta);
    m_Tree.Node(m_Current).m_IsArray = 1;
    BeginNode("size", "int", sizeAddress, 0);
    SetByteSize(4);
    EndNode();
}

void TypeTreeBuildTransfer::EndArray()
{
    // The children's sum covers just one element, so it must be replaced by -1 before EndNode
    // passes it to the parent.
    SetByteSize(-1);
    EndNode();
}

void TypeTreeBuildTransfer::SetVersion(int version)
{
    m_Tree.Node(m_Current).m_Version = static_cast<uint16_t>(version);
}

// Call this after closing the field to be padded, while its parent is still open: the flag goes on
// the parent's last child. Nothing happens if no node is open or no child exists yet.
void TypeTreeBuildTransfer::Align()
{
    if (m_Current.IsNull())
        return;
    TypeTreeIterator child = m_Current.Children();
    if (child.IsNull())
        return;
    m_Tree.Node(child.Last()).m_MetaFlag |= kAlignBytesFlag;
    m_Tree.Node(m_Current).m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
}

void TypeTreeBuildTransfer::BuildPPtr(const char* type, const void* address, const char* name, TransferMetaFlags meta)
{
    BeginNode(name, type, address, meta);
    BeginNode("m_FileID", "int", address, kHideInEditorMask);
    SetByteSize(4);
    EndNode();
    BeginNode("m_PathID", "SInt64", nullptr, kHideInEditorMask);
    SetByteSize(8);
    EndNode();
    EndNode();
}

// The size argument is ignored because the tree describes a layout, not one object's length. Align
// has to follow EndArray so that it marks the whole array; inside the array it would mark the data
// element and pad every byte.
void TypeTreeBuildTransfer::TransferTypelessData(uint32_t, const char* name, TransferMetaFlags meta)
{
    BeginArray(name, "TypelessData", nullptr, meta);
    BeginNode("data", "UInt8", nullptr, 0);
    SetByteSize(1);
    EndNode();
    EndArray();
    Align();
}

// ---------------------------------------------------------------- renamed fields
namespace
{
RenamedFieldMap* gRenamedFields = nullptr;
std::map<std::pair<std::string, std::string>, ConversionFunction>* gConverters = nullptr;
std::once_flag gRegistryOnce;

void CreateRenamedFields()
{
    gRenamedFields = new RenamedFieldMap();
    static const char* const kRenames[][3] = {
        {"Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible"},
        {"Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics"},
        {"AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings"},
        {"AnimationClip", "m_UseCompression", "m_Compressed"},
        {"AreaEffector2D", "m_ForceDirection", "m_ForceAngle"},
        {"AvatarConstant", "m_Skeleton", "m_AvatarSkeleton"},
        {"Camera", "is ortho graphic", "orthographic"},
        {"ControllerConstant", "m_HumanLayerCount", "m_LayerCount"},
        {"GUISkin", "customStyles", "m_CustomStyles"},
        {"Light", "m_IndirectIntensity", "m_BounceIntensity"},
        {"MeshFilter", "m_LodMesh", "m_Mesh"},
        {"MonoBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier"},
        {"Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks"},
        {"PhysicsManager", "m_BounceTreshold", "m_BounceThreshold"},
        {"PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb"},
        {"PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb"},
        {"PlayerSettings", "enableHWStatistics", "submitAnalytics"},
        {"PlayerSettings", "firstStreamedLevelWithResources", "firstStreamedSceneWithResources"},
        {"PlayerSettings", "iPhoneBundleIdentifier", "bundleIdentifier"},
        {"PlayerSettings", "iPhoneBundleVersion", "bundleVersion"},
        {"PolygonCollider2D", "m_Poly", "m_Points"},
        {"RectTransform", "m_Position", "m_AnchoredPosition"},
        {"RenderSettings", "m_Ambient", "m_AmbientLight"},
        {"RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity"},
        {"SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen"},
        {"SkinnedMeshRenderer", "m_LodMesh", "m_Mesh"},
        {"StateConstant", "m_ID", "m_PathID"},
    };
    // Rows hold type, former name and current name, but the key is type and current name, since
    // that is what a reader asks for. Looking up Camera and "orthographic" gives a set containing
    // "is ortho graphic".
    for (const auto& r : kRenames)
        (*gRenamedFields)[{r[0], r[2]}].insert(r[1]);
    gConverters = new std::map<std::pair<std::string, std::string>, ConversionFunction>();
}

// Whoever comes first, the startup entry or a function that needs a registry, creates both maps;
// call_once makes concurrent first callers wait until they exist.
void EnsureRegistries()
{
    std::call_once(gRegistryOnce, CreateRenamedFields);
}

void StartupRegistries(void*)
{
    EnsureRegistries();
}
void ShutdownRegistries(void*) {}
} // namespace

void AddTransferRegistriesStartupEntry()
{
    AddStartupShutdownEntry(&StartupRegistries, &ShutdownRegistries, 0, nullptr);
}

namespace
{
template <class From> From ReadStored(TypeCheckedReadTransfer& t)
{
    return t.ReadAtCurrent<From>();
}

// Reads the open field as its stored type and writes sizeof(To) bytes to destination, which must
// have that much room. Narrowing is not range checked: a stored int32_t of 300 becomes 44 as
// uint8_t.
template <class From, class To> bool Convert(void* destination, TypeCheckedReadTransfer& t)
{
    From v;
    // A stored bool is read as a byte and compared with 0, because a byte such as 2 is not a valid
    // bool representation.
    if constexpr (std::is_same_v<From, bool>)
        v = t.ReadAtCurrent<uint8_t>() != 0;
    else
        v = t.ReadAtCurrent<From>();
    To out;
    if constexpr (std::is_same_v<To, bool>)
        out = v != From(0);
    else
        out = static_cast<To>(v);
    std::memcpy(destination, &out, sizeof(To));
    return true;
}

// Keys are the stored type name followed by the requested one, with one entry per target type.
template <class From, class... To> void RegisterFrom()
{
    (((*gConverters)[{serialize_detail::BasicTypeName<From>(), serialize_detail::BasicTypeName<To>()}] =
          &Convert<From, To>),
     ...);
}

template <class From> void RegisterIntegerFrom()
{
    RegisterFrom<From, uint64_t, int64_t, int32_t, uint32_t, uint16_t, int16_t, uint8_t, int8_t, bool>();
}
} // namespace

void RegisterRenamedField(const char* type, const char* formerName, const char* currentName)
{
    EnsureRegistries();
    (*gRenamedFields)[{type, currentName}].insert(formerName);
}

const RenamedFieldMap& GetRenamedFieldRegistry()
{
    EnsureRegistries();
    return *gRenamedFields;
}

// Null is looked up as an empty string, since std::string cannot be built from a null pointer. The
// result points into the map and is valid only while that entry exists.
const std::set<std::string>* FindRenamedFields(const RenamedFieldMap& map, const char* type, const char* name)
{
    auto it = map.find({type ? type : "", name ? name : ""});
    return it == map.end() ? nullptr : &it->second;
}

// Pairs not registered here have no converter. A stored float requested as int32_t, for example,
// makes BeginField return -1 with a null converter.
void RegisterAllowTypeNameConversions()
{
    EnsureRegistries();
    RegisterFrom<float, double>();
    RegisterFrom<double, float>();
    RegisterFrom<int32_t, float>();
    RegisterIntegerFrom<uint64_t>();
    RegisterIntegerFrom<int32_t>();
    RegisterIntegerFrom<uint32_t>();
    RegisterIntegerFrom<uint16_t>();
    RegisterIntegerFrom<int16_t>();
    RegisterIntegerFrom<uint8_t>();
    RegisterIntegerFrom<int8_t>();
    RegisterIntegerFrom<bool>();
}

// Lookups return null for every pair until converters are registered again; renamed fields are
// unaffected.
void ClearAllowTypeNameConversions()
{
    EnsureRegistries();
    gConverters->clear();
}

ConversionFunction LookupBasicTypeConverter(const char* storedType, const char* readType)
{
    EnsureRegistries();
    auto it = gConverters->find({storedType, readType});
    return it == gConverters->end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- type-checked read
TypeCheckedReadTransfer::TypeCheckedReadTransfer(TransferFlags flags, MemoryLabel label)
    : TransferBase(flags, label), m_BasePosition(0), m_ObjectSize(0), m_Fields(kMemSerialization),
      m_Arrays(kMemSerialization), m_DidRead(false), m_RenamedFields(nullptr)
{
    m_Fields.reserve(64);
    m_Arrays.reserve(64);
}

// The field and array stacks, the reader's range and the plan are not reset here but in SetupRead,
// which must therefore run before the next BeginField.
void TypeCheckedReadTransfer::Reuse(TransferFlags flags, MemoryLabel label)
{
    m_Flags = flags;
    m_UserData = nullptr;
    m_MemLabel = label;
    m_DidRead = false;
    m_RenamedFields = nullptr;
    m_TopLevelFields = nullptr;
    m_Reader.ClearActiveResourceImage();
}

// Hashes the name's address, not its text. The multiplication spreads the key into the top bits,
// of which 8 are used; the mask requires kSlots to be a power of two.
uint32_t TypeCheckedFieldPlan::Slot(uint32_t parent, uint32_t start, const char* name)
{
    uint64_t h = (uint64_t(parent) << 32 | start) ^ reinterpret_cast<uintptr_t>(name);
    h *= 0x9E3779B97F4A7C15ull;
    return static_cast<uint32_t>(h >> 56) & (kSlots - 1);
}

// An empty slot ends the search, because Add fills the first empty slot in the same probe order.
// Equal text at another address counts as a miss, and the caller falls back to searching the tree.
const TypeCheckedFieldPlan::Step* TypeCheckedFieldPlan::Find(uint32_t parent, uint32_t start, const char* name) const
{
    const uint32_t slot = Slot(parent, start, name);
    for (uint32_t i = 0; i < kProbes; ++i)
    {
        const Step& step = m_Steps[(slot + i) & (kSlots - 1)];
        if (step.name == nullptr)
            return nullptr;
        if (step.name == name && step.parent == parent && step.start == start)
            return &step;
    }
    return nullptr;
}

void TypeCheckedFieldPlan::Add(const Step& step)
{
    const uint32_t slot = Slot(step.parent, step.start, step.name);
    for (uint32_t i = 0; i < kProbes; ++i)
    {
        Step& free = m_Steps[(slot + i) & (kSlots - 1)];
        if (free.name == nullptr)
        {
            free = step;
            return;
        }
    }
    // Full around there: the field is searched for each time.
}

// Emptying the stacks makes the next BeginField open the root. The stored tree must outlive the
// read, and a plan holds node indexes, so it has meaning only with the tree it was filled from.
void TypeCheckedReadTransfer::SetupRead(CacheReaderBase* source, uint64_t start, uint64_t size, const TypeTree& stored,
                                        BlockStreamReader::HeldBlock* held, TypeCheckedFieldPlan* plan)
{
    m_Plan = plan;
    m_Reader.Init(source, start, size, held);
    m_BasePosition = start;
    m_ObjectSize = size;
    m_StoredRoot = stored.Root();
    m_Fields.clear();
    m_Arrays.clear();
}

// Returns the position just after the node, using the tree and the array counts in the data. A
// result past the object's end means the data ran out, and callers stop there.
uint64_t TypeCheckedReadTransfer::SkipNode(const TypeTreeIterator& node, uint64_t position)
{
    const TypeTreeNode& n = node.GetNode();
    const uint64_t objectEnd = m_BasePosition + m_ObjectSize;
    if (n.m_ByteSize != -1 && (n.m_MetaFlag & kAnyChildUsesAlignBytesFlag) == 0)
        position += static_cast<uint32_t>(n.m_ByteSize);
    else if (n.m_IsArray)
    {
        int32_t count = m_Reader.ReadSInt32At(position);
        if (IsSwapped())
            SwapEndianBytes(count);
        position += 4;
        // The first child is the size and the second is the element.
        TypeTreeIterator element = node.Children();
        element = element ? element.Next() : element;
        if (element)
        {
            const TypeTreeNode& e = element.GetNode();
            // Elements of varying length are assumed to take at least 1 byte for the count check
            // and are skipped one by one. Fixed ones need one multiplication: 5 elements of 12
            // bytes move the position by 60.
            const bool variable =
                e.m_ByteSize == -1 || (e.m_MetaFlag & (kAlignBytesFlag | kAnyChildUsesAlignBytesFlag));
            if (!CountFits(count, position, variable ? 1 : static_cast<uint32_t>(e.m_ByteSize)))
                return objectEnd + 1;
            if (variable)
            {
                for (int32_t i = 0; i < count && position <= objectEnd; ++i)
                    position = SkipNode(element, position);
            }
            else
                position += uint64_t(count) * static_cast<uint32_t>(e.m_ByteSize);
        }
    }
    else
    {
        for (TypeTreeIterator c = node.Children(); c && position <= objectEnd; c = c.Next())
            position = SkipNode(c, position);
    }
    // Padding rounds the position after the node up to a multiple of 4: 13 becomes 16, while 16
    // stays.
    if (n.m_MetaFlag & kAlignBytesFlag)
        position = (position + 3) & ~uint64_t(3);
    return position;
}

// Dividing the bytes left, rather than multiplying the count, avoids overflow with huge counts.
// With 10 bytes left and 4-byte elements, 10 / 4 gives 2, so a count of 3 is refused. Zero-sized
// elements are still capped at one per byte left.
bool TypeCheckedReadTransfer::CountFits(int64_t count, uint64_t position, uint64_t elementBytes)
{
    const uint64_t objectEnd = m_BasePosition + m_ObjectSize;
    const uint64_t left = position <= objectEnd ? objectEnd - position : 0;
    if (count < 0 ||
        (elementBytes > 0 ? static_cast<uint64_t>(count) > left / elementBytes : static_cast<uint64_t>(count) > left))
    {
        m_Reader.CheckCount(-1, 1);
        return false;
    }
    return true;
}

static bool NameInSet(const std::set<std::string>* names, const char* name)
{
    return names && names->count(name) != 0;
}

namespace
{
constexpr uint32_t kNoNode = 0xFFFFFFFFu;

uint32_t NodeIndex(const TypeTreeIterator& node)
{
    return node ? node.GetIndex() : kNoNode;
}

// Skipping the node moves by its byte size whatever the data holds.
bool SkipsFixed(const TypeTreeNode& n)
{
    // An aligned node is excluded even if its size is fixed, as its padding depends on where it
    // starts: one byte at position 8 moves on by 4, at position 11 by 1.
    return n.m_ByteSize != -1 && (n.m_MetaFlag & (kAnyChildUsesAlignBytesFlag | kAlignBytesFlag)) == 0;
}
} // namespace

// Jumps to a field found earlier from the same parent and start child. The position is written
// only on success, so after a null result BeginField still searches from the unchanged cursor.
TypeTreeIterator TypeCheckedReadTransfer::FindPlanned(const TypeCheckedFieldPosition& current, const char* name,
                                                      uint64_t& position) const
{
    const TypeCheckedFieldPlan::Step* step =
        m_Plan->Find(current.node.GetIndex(), NodeIndex(current.childIterator), name);
    if (step == nullptr)
        return TypeTreeIterator();
    // The search would have stopped short of the field past the object's end.
    const uint64_t at = current.childCursor + step->distance;
    if (at > m_BasePosition + m_ObjectSize)
        return TypeTreeIterator();
    const TypeTreeIterator found(m_StoredRoot.GetTree(), step->found);
    // The same address may hold another name by now.
    if (std::strcmp(found.Name(), name) != 0)
        return TypeTreeIterator();
    position = at;
    return found;
}

// Stores the distance only if every sibling passed on the way has a fixed length; a string among
// them would make it differ between objects. The loop needs found to lie at or after
// childIterator, which holds for the forward search but not for the renamed-field search.
void TypeCheckedReadTransfer::RememberFound(const TypeCheckedFieldPosition& current, const TypeTreeIterator& found,
                                            uint64_t position, const char* name)
{
    for (TypeTreeIterator c = current.childIterator; !(c == found); c = c.Next())
        if (!SkipsFixed(c.GetNode()))
            return;
    TypeCheckedFieldPlan::Step step;
    step.name = name;
    step.parent = current.node.GetIndex();
    step.start = NodeIndex(current.childIterator);
    step.found = found.GetIndex();
    step.distance = static_cast<uint32_t>(position - current.childCursor);
    m_Plan->Add(step);
}

// Returns 0 if the field is not stored, 2 if it has a fixed size, 1 if its size varies or involves
// alignment, and -1 if the stored type differs. Only 0 leaves the stack unchanged; after -1 too,
// the caller must close the field. The converter may be null even then.
int TypeCheckedReadTransfer::BeginField(const char* name, const char* type, ConversionFunction* converter,
                                        bool acceptAnyType)
{
    if (converter)
        *converter = nullptr;
    m_DidRead = false;
    // The first call opens the root at the object's start; a name mismatch is reported but the
    // read goes on.
    if (m_Fields.empty())
    {
        if (!TypeNamesEqual(m_StoredRoot.Name(), name) && std::strcmp(m_StoredRoot.Name(), name) != 0)
            ErrorString("name != m_OldBaseType.Name ()");
        TypeCheckedFieldPosition root;
        root.node = m_StoredRoot;
        root.expectedType = type;
        root.bytePosition = m_BasePosition;
        root.version = 1;
        root.childCursor = m_BasePosition;
        root.childIterator = m_StoredRoot.Children();
        m_Fields.push_back(root);
        return 1;
    }
    TypeCheckedFieldPosition& current = m_Fields.back();
    const uint64_t objectEnd = m_BasePosition + m_ObjectSize;
    if (m_TopLevelFields != nullptr && m_Fields.size() == 1)
        m_TopLevelFields->push_back(name);

    TypeTreeIterator found;
    uint64_t position = current.childCursor;
    if (m_Plan != nullptr)
        found = FindPlanned(current, name, position);
    if (found.IsNull())
    {
        // Starts at the child found last, itself included. Fields requested in stored order thus
        // need no rescan, and an array's element node is found again for each element.
        for (TypeTreeIterator c = current.childIterator; c; c = c.Next())
        {
            if (std::strcmp(c.Name(), name) == 0)
            {
                found = c;
                break;
            }
            position = SkipNode(c, position);
            if (position > objectEnd)
                break;
        }
        if (found && m_Plan != nullptr && position - current.childCursor <= 0xFFFFFFFFu)
            RememberFound(current, found, position, name);
    }
    if (found.IsNull())
    {
        // Second attempt from the first child, for fields stored before the cursor or under a
        // former name. The lookup uses the type name the reading code expects, not the stored one.
        const std::set<std::string>* local =
            m_RenamedFields ? FindRenamedFields(*m_RenamedFields, current.expectedType, name) : nullptr;
        const std::set<std::string>* global = FindRenamedFields(GetRenamedFieldRegistry(), current.expectedType, name);
        position = current.bytePosition;
        for (TypeTreeIterator c = current.node.Children(); c; c = c.Next())
        {
            const char* childName = c.Name();
            if (std::strcmp(childName, name) == 0 || NameInSet(local, childName) || NameInSet(global, childName))
            {
                found = c;
                break;
            }
            position = SkipNode(c, position);
            if (position > objectEnd)
                break;
        }
    }
    if (found.IsNull())
        return 0;
    current.childIterator = found;
    current.childCursor = position;

    // The size child is left out because BeginArray reads it before pushing its own entry, when
    // the top of m_Arrays, if any, still belongs to an enclosing array.
    if (current.node->m_IsArray && !(found == current.node.Children()) && !m_Arrays.empty())
    {
        TypeCheckedArrayPosition& array = m_Arrays.back();
        const int32_t i = array.index;
        const TypeTreeNode& e = found.GetNode();
        if (e.m_ByteSize == -1 || (e.m_MetaFlag & (kAlignBytesFlag | kAnyChildUsesAlignBytesFlag)))
        {
            // Such elements can be located only by skipping those before them. The cache keeps the
            // start of the last one requested, so going from index 4 to 5 skips one element
            // instead of five.
            int32_t at = 0;
            uint64_t p = position;
            if (array.cachedIndex <= i && array.cachedBytePosition >= 0)
            {
                at = array.cachedIndex;
                p = static_cast<uint64_t>(array.cachedBytePosition);
            }
            for (; at < i && p <= objectEnd; ++at)
                p = SkipNode(found, p);
            array.cachedIndex = i;
            array.cachedBytePosition = static_cast<int64_t>(p);
            position = p;
        }
        else
            position += uint64_t(i) * static_cast<uint32_t>(e.m_ByteSize);
        // Asking for the same name again yields the next element. With 8-byte elements starting at
        // 100, the fourth request has i = 3 and lands on 124.
        array.index = i + 1;
    }

    TypeCheckedFieldPosition field;
    field.node = found;
    field.expectedType = type;
    field.bytePosition = position;
    field.version = 1;
    field.childCursor = position;
    field.childIterator = found.Children();
    // The push may reallocate m_Fields, so the reference named current must not be used after it.
    m_Fields.push_back(field);

    if (acceptAnyType || TypeNamesEqual(found.Type(), type) || std::strcmp(found.Type(), type) == 0)
    {
        const TypeTreeNode& n = found.GetNode();
        return (n.m_ByteSize == -1 || (n.m_MetaFlag & (kAlignBytesFlag | kAnyChildUsesAlignBytesFlag))) ? 1 : 2;
    }
    if (converter)
        *converter = LookupBasicTypeConverter(found.Type(), type);
    return -1;
}

void TypeCheckedReadTransfer::EndField()
{
    // BeginField cleared m_DidRead, so the flag stays false after a lookup that found nothing and
    // turns true once a field is closed.
    m_Fields.pop_back();
    m_DidRead = true;
}

// Accepts any stored type name for the array. A count that does not fit the object becomes 0, but
// the array stays open, so EndArray is due whenever this returns true.
bool TypeCheckedReadTransfer::BeginArray(const char* name, const char* type, int32_t& size)
{
    if (BeginField(name, type, nullptr, true) == 0)
        return false;
    ConversionFunction converter = nullptr;
    const int r = BeginField("size", "int", &converter);
    if (r != 0)
    {
        int32_t stored = size;
        if (r > 0)
            stored = ReadAtCurrent<int32_t>();
        else if (converter)
            converter(&stored, *this);
        const uint64_t at = CurrentField().bytePosition + 4;
        EndField();
        // Each element takes at least a byte of the object, unless empty.
        TypeTreeIterator element = CurrentField().node.Children();
        element = element ? element.Next() : element;
        uint64_t elementBytes = 1;
        if (element && element->m_ByteSize > 0 && !(element->m_MetaFlag & kAnyChildUsesAlignBytesFlag))
            elementBytes = static_cast<uint32_t>(element->m_ByteSize);
        size = CountFits(stored, at, elementBytes) ? stored : 0;
    }
    m_Arrays.push_back(TypeCheckedArrayPosition());
    return true;
}

void TypeCheckedReadTransfer::EndArray()
{
    m_Arrays.pop_back();
    m_Fields.pop_back();
    m_DidRead = true;
}

// Sets the version the reading code expects for the open field, which starts at 1.
// IsCurrentVersion compares it with the stored one, so call this first.
void TypeCheckedReadTransfer::SetVersion(int version)
{
    if (!m_Fields.empty())
        m_Fields.back().version = version;
}

// Former names of this field's children are looked up under this type name, so set it before
// reading them.
void TypeCheckedReadTransfer::SetCurrentTypeName(const char* name)
{
    if (!m_Fields.empty())
        m_Fields.back().expectedType = name;
}

bool TypeCheckedReadTransfer::IsCurrentVersion() const
{
    return !m_Fields.empty() && m_Fields.back().node->m_Version == m_Fields.back().version;
}

bool TypeCheckedReadTransfer::IsStoredVersion(int version) const
{
    return !m_Fields.empty() && m_Fields.back().node->m_Version == version;
}

bool TypeCheckedReadTransfer::IsStoredVersionAtMost(int version) const
{
    return !m_Fields.empty() && m_Fields.back().node->m_Version <= version;
}

bool TypeCheckedReadTransfer::IsVersionOlderThan(int version) const
{
    return !m_Fields.empty() && m_Fields.back().node->m_Version < version;
}

// With remapping, the file and path ids together are turned into an instance ID. Without it,
// m_FileID is taken as the instance ID and m_PathID goes unused.
bool TypeCheckedReadTransfer::ReadReference(InstanceID& id, const char* name, const char* type)
{
    if (BeginField(name, type, nullptr, true) == 0)
        return false;
    int32_t fileID = 0;
    int64_t pathID = 0;
    ReadBasicField(fileID, "m_FileID");
    ReadBasicField(pathID, "m_PathID");
    EndField();
    if (NeedsInstanceIDRemapping())
        id = FileAndPathIDToInstanceID(LocalObjectID{fileID, pathID});
    else
        id = fileID;
    return true;
}

bool TypeCheckedReadTransfer::ReadChars(std::string& text)
{
    int32_t size = static_cast<int32_t>(text.size());
    if (!BeginArray("Array", "Array", size))
        return false;
    text.resize(static_cast<size_t>(size));
    if (size > 0)
    {
        ConversionFunction converter = nullptr;
        const int r = BeginField("data", "char", &converter);
        // Single-byte characters lie next to each other, so they are read as one block. The start
        // must be copied before EndField pops the field it comes from.
        if (r == 2 && CurrentField().node->m_ByteSize == 1)
        {
            const uint64_t start = CurrentField().bytePosition;
            EndField();
            m_Reader.SetPosition(start);
            m_Reader.Read(text.data(), static_cast<uint64_t>(size));
        }
        else
        {
            // BeginField has already advanced the array index to 1, so the first character must
            // come from this open field; the loop below fetches the rest.
            if (r > 0)
                text[0] = static_cast<char>(ReadAtCurrent<uint8_t>());
            else if (r < 0 && converter)
                converter(&text[0], *this);
            if (r != 0)
                EndField();
            for (int32_t i = 1; i < size; ++i)
                ReadBasicField(text[static_cast<size_t>(i)], "data");
        }
    }
    EndArray();
    return true;
}

// Returns true once the color field exists; if its rgba child is absent or cannot be converted,
// value keeps what it held.
bool TypeCheckedReadTransfer::ReadColor32(Color32& value, const char* name)
{
    if (BeginField(name, "ColorRGBA", nullptr) == 0)
        return false;
    SetVersion(2);
    ConversionFunction converter = nullptr;
    const int r = BeginField("rgba", "unsigned int", &converter);
    if (r > 0)
    {
        // The bytes keep their stored order r, g, b, a.
        const uint64_t at = CurrentField().bytePosition;
        m_Reader.SetPosition(at);
        m_Reader.Read(&value, 4);
    }
    else if (r < 0 && converter)
    {
        uint32_t rgba;
        std::memcpy(&rgba, &value, 4);
        converter(&rgba, *this);
        std::memcpy(&value, &rgba, 4);
    }
    if (r != 0)
        EndField();
    EndField();
    return true;
}

// Leaves the reader at the first data byte, so TransferTypelessDataBytes must run before anything
// else moves the reader.
uint32_t TypeCheckedReadTransfer::TransferTypelessData(uint32_t& size, const char* name, TransferMetaFlags)
{
    int32_t stored = 0;
    if (!BeginArray(name, "TypelessData", stored))
    {
        size = 0;
        return 0;
    }
    size = static_cast<uint32_t>(stored);
    // The bytes follow the stored size.
    m_Reader.SetPosition(CurrentField().bytePosition + 4);
    EndArray();
    return size;
}

void TypeCheckedReadTransfer::TransferTypelessDataBytes(uint32_t size, void* data)
{
    if (size != 0 && data != nullptr)
        m_Reader.Read(data, size);
}

// ---------------------------------------------------------------- references
InstanceID IDCollectorFunctor::GenerateInstanceID(InstanceID id, TransferMetaFlags metaFlags)
{
    // Weak references and the id 0 are not followed. The id is returned unchanged on every path.
    if ((metaFlags & kStrongPPtrMask) == 0 || id == 0)
        return id;
    Object* object = InstanceIDToObject(id);
    // Inserting before visiting stops cycles: a path leading back to this object finds its id
    // already present. Ids that resolve to no object are not recorded.
    if (object && m_IDs.insert(id).second)
    {
        PPtrVisitTransfer visit(*this, 0, false);
        object->TransferPPtrVisit(visit);
    }
    return id;
}

// The starting object is treated as strongly referenced, so its own id joins the set. Ids already
// in the set on entry count as visited and are not followed.
void CollectReferencedInstanceIDs(Object& object, std::set<InstanceID>& ids)
{
    IDCollectorFunctor collector(ids);
    collector.GenerateInstanceID(object.GetInstanceID(), kStrongPPtrMask);
}
