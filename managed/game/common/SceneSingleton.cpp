/*
 * Finds a property's public instance accessor by its name and binds it to an object as a delegate,
 * which the typed helpers cast to their own delegate type.
 */
#include "managed/game/common/SceneSingleton.h"

#include "Platform/ambrel/Strings.h"
#include "managed/engine-api/Application.h"

#include <string>

namespace Game
{
namespace
{
// The member-access bits of a method's flags.
constexpr uint16_t kMemberAccessMask = 0x7;
} // namespace

ambrel::Delegate* CreateAccessorDelegate(ambrel::Class* delegateClass, ambrel::Object* target, ambrel::String* property,
                                         bool setter)
{
    Ref<ambrel::Object> self = target;
    if (property == nullptr)
        VeltoEngine::RaiseNullReference();
    const std::string name = ambrel::StringToUTF8(property);
    const std::string accessor = (setter ? "set_" : "get_") + name;
    // An accessor with index parameters has a different count and so does not match.
    const size_t parameters = setter ? 1 : 0;
    // The nearest class wins: for the property Speed with setter true, this takes the first public
    // set_Speed on the way up to the bases.
    for (ambrel::Class* klass = self->klass; klass != nullptr; klass = klass->parent)
        for (const ambrel::Method* method : klass->methods)
            if (method->name == accessor && method->params.size() == parameters &&
                (method->flags & ambrel::kMethodStatic) == 0 &&
                (method->flags & kMemberAccessMask) == ambrel::kMethodPublic)
                return ambrel::CreateDelegate(delegateClass, target, method);
    VeltoEngine::Debug::Log(ambrel::Concat(kPropertyNotFoundText, property));
    return nullptr;
}
} // namespace Game
