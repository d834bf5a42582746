// The statistics form encoding on any bytes: the result holds only safe
// characters, and decoding it gives the input back.
#include "Runtime/ios/HardwareStatistics.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string out = EscapeFormValue(input);
    std::string decoded;
    for (size_t i = 0; i < out.size(); ++i)
    {
        const char c = out[i];
        if (c == '&' || c == '=' || c == ' ' || static_cast<unsigned char>(c) < 0x20 ||
            static_cast<unsigned char>(c) > 0x7E)
            std::abort();
        if (c == '+')
            decoded += ' ';
        else if (c == '%')
        {
            if (i + 2 >= out.size())
                std::abort();
            decoded += static_cast<char>(std::stoi(out.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        else
            decoded += c;
    }
    if (decoded != input)
        std::abort();
    return 0;
}
