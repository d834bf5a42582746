#pragma once
// Random GUIDs (version-4 UUIDs) kept in Hash128 storage, bytes in the order
// of the UUID's canonical text.
#include "core/memory/EngineString.h"
#include "core/utility/Hash128.h"

void CreateGUID(Hash128& outGUID);
// The GUID as four 32-bit words in memory order, each as 8 lower-case hex
// digits, most significant first.
EngineString GUIDToString(const Hash128& guid);
