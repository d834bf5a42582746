#pragma once
// The realtime radiosity kit: a sample solver of ours behind the kit's
// interface. EnlightenGeo.h holds the base layer (GUIDs, streams, the
// allocator), EnlightenData.h the precomputed blocks and their readers,
// EnlightenUpdateManager.h the systems, probe sets, threads and update
// managers, EnlightenPrecompute.h what the data builder computes them with.
#include "Platform/enlighten/EnlightenData.h"
#include "Platform/enlighten/EnlightenGeo.h"
#include "Platform/enlighten/EnlightenUpdateManager.h"
