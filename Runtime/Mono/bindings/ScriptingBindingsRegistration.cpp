#include "Runtime/Mono/bindings/ScriptingBindingsRegistration.h"

void RegisterScriptingBindings()
{
    RegisterAdvertisementBindings();
    RegisterApplicationBindings();
    RegisterGizmosBindings();
    RegisterInputBindings();
    RegisterLayerMaskBindings();
    RegisterMathBindings();
    RegisterMonoBehaviourBindings();
    RegisterObjectBindings();
    RegisterScriptObjectBindings();
    RegisterTimeBindings();
    RegisterTransformBindings();
}
