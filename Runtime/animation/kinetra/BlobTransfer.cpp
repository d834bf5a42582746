/*
 * Logs blob replacements and caps the memory a stored size may reserve up front.
 */
#include "Runtime/animation/kinetra/BlobTransfer.h"

#include "core/log/LogAssert.h"
#include "core/utility/StringUtility.h"

namespace kinetra::blob
{
void ReportDamagedConstant(const char* fieldName)
{
    ErrorString(FormatString("The animation data '%s' is damaged (an index points outside its arrays); it was replaced "
                             "by empty data.",
                             fieldName));
}

uint64_t ReservableBlobSize(uint64_t storedSize, uint64_t bytesLeft)
{
    // With 100 bytes left the cap is 100 * 16 + 4096 = 5696, so a stored size of 1000000 yields
    // 5696.
    const uint64_t most = bytesLeft * kMemoryPerStreamByte + kReserveSlack;
    return storedSize < most ? storedSize : most;
}
} // namespace kinetra::blob
