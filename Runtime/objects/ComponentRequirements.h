#pragma once
// The component rule tables: classes a component requires on its game object,
// classes it may not coexist with, and classes allowed more than once. Built
// once on first use; read-only afterwards (main thread).
#include "core/memory/SortedIntSet.h"
#include "Runtime/objects/ClassID.h"

typedef SortedIntSet SortedClassIDSet;

const SortedClassIDSet& GetRequiredComponentClasses(ClassID classID);
const SortedClassIDSet& GetConflictingComponentClasses(ClassID classID);
// Exact membership, not derivation.
bool IsMultipleComponentAllowed(ClassID classID);

void InitComponentRequirements();
void CleanupComponentRequirements();
