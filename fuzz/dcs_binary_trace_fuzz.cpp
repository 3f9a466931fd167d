// A binary trace text from outside. The first byte picks the format, the next two
// the announced number of values (little endian); the rest is the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "NDcsBinaryTrace.h"
#include "NWException.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const int format = data[0] % 5;
    const int count = data[1] | (data[2] << 8);
    const std::string text(reinterpret_cast<const char*>(data + 3), size - 3);
    NDcsBinaryTrace decoder;
    try
    {
        decoder.Decode(text, format, count);
    }
    catch (const NUtils::NWException&)
    {
    }
    return 0;
}
