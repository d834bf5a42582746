/*
 * Stores an object's name as a shared string, writing it only when the text differs and treating a
 * null name as empty.
 */
#include "Runtime/objects/NamedObject.h"

#include <cstring>

VELTO_IMPLEMENT_OBJECT_CLASS(NamedObject)

NamedObject::NamedObject(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

NamedObject::~NamedObject()
{
    m_Name.Release();
}

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    if (std::strcmp(name, m_Name.c_str()) == 0)
        return;
    m_Name.Set(name, GetMemoryLabel());
}
