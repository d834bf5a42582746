/*
 * Converts between the engine's opaque scripting handles and the managed runtime's own record
 * pointers. Rt goes from handle to record and Handle goes back, with the overload picked by the
 * pointer type. The conversions are plain reinterpret casts: nothing is looked up or checked, and
 * no ownership changes hands.
 */
#pragma once
// Bridge-internal: the runtime records behind the engine's opaque handles.
#include "Platform/ambrel/Ambrel.h"
#include "Runtime/objects/ScriptingTypes.h"

namespace velto::scripting
{
inline ambrel::Class* Rt(ScriptingClassPtr p) { return reinterpret_cast<ambrel::Class*>(p); }
inline const ambrel::Method* Rt(ScriptingMethodPtr p) { return reinterpret_cast<const ambrel::Method*>(p); }
inline ambrel::Field* Rt(ScriptingFieldPtr p) { return reinterpret_cast<ambrel::Field*>(p); }
inline const ambrel::Type* Rt(ScriptingTypePtr p) { return reinterpret_cast<const ambrel::Type*>(p); }
inline ambrel::Image* Rt(ScriptingImagePtr p) { return reinterpret_cast<ambrel::Image*>(p); }
inline ambrel::Domain* Rt(ScriptingDomainPtr p) { return reinterpret_cast<ambrel::Domain*>(p); }
inline ambrel::Thread* Rt(ScriptingThreadPtr p) { return reinterpret_cast<ambrel::Thread*>(p); }
inline ambrel::Object* Rt(ScriptingObjectPtr p) { return reinterpret_cast<ambrel::Object*>(p); }
// Strings and arrays have converters with names of their own, so the caller states which record it
// expects.
inline ambrel::String* RtString(ScriptingStringPtr p) { return reinterpret_cast<ambrel::String*>(p); }
inline ambrel::Array* RtArray(ScriptingArrayPtr p) { return reinterpret_cast<ambrel::Array*>(p); }

inline ScriptingClassPtr Handle(ambrel::Class* p) { return reinterpret_cast<ScriptingClassPtr>(p); }
// The handle type carries no const, so it is cast away here; Rt puts it back, and a method record
// that makes the round trip is read-only again.
inline ScriptingMethodPtr Handle(const ambrel::Method* p)
{
    return reinterpret_cast<ScriptingMethodPtr>(const_cast<ambrel::Method*>(p));
}
inline ScriptingFieldPtr Handle(ambrel::Field* p) { return reinterpret_cast<ScriptingFieldPtr>(p); }
inline ScriptingTypePtr Handle(const ambrel::Type* p)
{
    return reinterpret_cast<ScriptingTypePtr>(const_cast<ambrel::Type*>(p));
}
inline ScriptingImagePtr Handle(ambrel::Image* p) { return reinterpret_cast<ScriptingImagePtr>(p); }
inline ScriptingDomainPtr Handle(ambrel::Domain* p) { return reinterpret_cast<ScriptingDomainPtr>(p); }
inline ScriptingThreadPtr Handle(ambrel::Thread* p) { return reinterpret_cast<ScriptingThreadPtr>(p); }
inline ScriptingObjectPtr Handle(ambrel::Object* p) { return reinterpret_cast<ScriptingObjectPtr>(p); }
}
