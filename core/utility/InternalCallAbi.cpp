/*
 * Reports a call whose declared type differs from the registered one, then aborts before the thunk
 * can run.
 */
#include "core/utility/InternalCallAbi.h"

#include <cstdio>
#include <cstdlib>

namespace icall
{
void SignatureMismatch(const Target& target, const std::type_info& expected)
{
    std::fprintf(stderr, "internal call %p called as %s, registered as %s\n", target.function, expected.name(),
                 target.signature->name());
    std::fflush(stderr);
    std::abort();
}
} // namespace icall
