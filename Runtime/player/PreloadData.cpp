/*
 * Two macros supply PreloadData's class registration and transfer code.
 */
#include "Runtime/player/PreloadData.h"

#include "Runtime/objects/serialize/Transfer.h"

VELTO_IMPLEMENT_OBJECT_CLASS(PreloadData)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(PreloadData)

PreloadData::~PreloadData() {}
