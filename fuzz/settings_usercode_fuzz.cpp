// A stored user code as "password.xml" or the machine configuration holds it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "NUserCode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (NUserCode::IsHash(text) != NUserCode::IsHash(text))
        __builtin_trap();
    if (NUserCode::Matches("514066", text) && !NUserCode::IsHash(text))
        __builtin_trap();
    NUserCode::Unscramble(text);
    return 0;
}
