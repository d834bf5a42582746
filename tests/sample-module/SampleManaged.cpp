/*
 * Binds a managed class to native code: GetSteps reaches its target by the internal call's name,
 * and the registration block lists the method under its class.
 */
#include "tests/sample-module/SampleManaged.h"

#include "Platform/ambrel/ClassBuilder.h"

AMBREL_MANAGED_NAME(sample_managed::Frames, "SampleModule", "Frames")

namespace sample_managed
{
int32_t Frames::GetSteps()
{
    return AMBREL_ICALL("SampleModule.Frames::GetSteps()", int32_t (*)())();
}
} // namespace sample_managed

AMBREL_REGISTER(SampleModuleClasses)
{
    ambrel::DefineClass<sample_managed::Frames>("Assembly - SampleModule.dll", "SampleModule", "Frames")
        .Method<&sample_managed::Frames::GetSteps>("GetSteps");
}
