#pragma once
// No material class is built, but stored references to one still carry its
// name, so that stored forms read the same elsewhere. Never made.
#include "Runtime/objects/BaseObject.h"

class PhysicMaterial : public Object
{
    VELTO_OBJECT_CLASS(PhysicMaterial, Object, 134, "PhysicMaterial", false)
};
