#pragma once
// Binding the legacy component's text-named curves (path, class, attribute,
// script) to direct targets: one bound record per distinct curve identity,
// holding the address or object to write and a kind word that tells the
// writer how. Main thread.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/objects/ObjectDefines.h"

class MonoScript;
class Object;
class Transform;

// What a bound curve writes (bits 0-3 of its kind word).
enum LegacyBoundCurveKind : uint32_t
{
    kLegacyBindNone = 0,
    kLegacyBindPosition = 1,
    kLegacyBindRotation = 2,
    kLegacyBindScale = 3,
    kLegacyBindFloat = 5,
    kLegacyBindFloatToBool = 6,
    kLegacyBindBlendShape = 7,
    kLegacyBindActive = 8,
    kLegacyBindMaterialPPtr = 9,
    kLegacyBindSpritePPtr = 10,
    kLegacyBindMaterialFloat = 11,
    kLegacyBindMaterialVectorComponent = 12,
    kLegacyBindMaterialScaleOffsetComponent = 13,
};

struct LegacyBoundCurve
{
    InstanceID targetInstanceID = 0;
    // Into the target; for the material kinds the material slot instead.
    void* targetAddress = nullptr;
    uint32_t kind = kLegacyBindNone; // the kind word's bits 0-3
    uint32_t kindWord = 0;           // with the kind's data above
    uint32_t stateMask = 0;
    Object* target = nullptr;
    // The material kinds' property: the kind word keeps 24 bits of it, which
    // the built-in names' top bits do not survive.
    int32_t propertyID = -1;
};

struct CurveID
{
    std::string path;
    int32_t classID = -1;
    std::string attribute;
    const MonoScript* script = nullptr;
    uint32_t hash = 0;

    CurveID() = default;
    CurveID(std::string p, int32_t c, std::string a, const MonoScript* s)
        : path(std::move(p)), classID(c), attribute(std::move(a)), script(s)
    {
        ComputeHash();
    }
    // With the hash ComputeHash gave these texts before.
    CurveID(std::string p, int32_t c, std::string a, const MonoScript* s, uint32_t knownHash)
        : path(std::move(p)), classID(c), attribute(std::move(a)), script(s), hash(knownHash)
    {
    }
    void ComputeHash();
    bool operator==(const CurveID& o) const
    {
        return hash == o.hash && classID == o.classID && path == o.path && attribute == o.attribute &&
               script == o.script;
    }
};

// The hash over a text's bytes as signed chars (top nibble folded back).
uint32_t CurveTextHash(const std::string& text);

// Open addressing over a power-of-two bucket count, grown at half full;
// indices follow first insertion.
class CurveIDLookup
{
public:
    CurveIDLookup();
    // The entry's index; a new key gets the number of keys before it.
    int Insert(const CurveID& key);
    int Find(const CurveID& key) const;
    const std::vector<CurveID>& Keys() const { return m_Keys; }
    size_t BucketCount() const { return m_Buckets.size(); }

private:
    size_t Slot(const CurveID& key) const;
    void Grow();

    std::vector<int32_t> m_Buckets; // index into m_Keys, -1 empty
    std::vector<CurveID> m_Keys;
};

namespace AnimationBinder
{
int InsertCurveID(CurveIDLookup& lookup, const CurveID& key);
// Fills one record per lookup entry (kBindNone where nothing matched), the
// transforms written (depth first, parents first, not below a written one)
// and their channels (1 position, 2 rotation, 8 scale).
void BindCurves(const CurveIDLookup& lookup, Transform& root, std::vector<LegacyBoundCurve>& bound,
                std::vector<Transform*>& affected, int32_t& channels);
// Resolves one attribute on one object; address and kind word are cleared
// when it fails.
bool CalculateTargetPtr(int32_t classID, Object* target, const std::string& attribute, void*& address,
                        uint32_t& kindWord, int32_t& propertyID);
// Writes one sampled float for the kinds that are no transform channel;
// true when the kind was handled.
bool SetFloatValue(const LegacyBoundCurve& bound, float value);
} // namespace AnimationBinder
