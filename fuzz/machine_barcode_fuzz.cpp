// Input events as a scanner's device delivers them (the kernel's 24-byte
// records), decoded into codes; a pause in the input ends a started code.
#include <linux/input.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "NBarcodeDecoder.h"
#include "NLog.h"

namespace
{
void CheckCode(const std::string& code)
{
    if (code.size() > NBarcodeDecoder::MAX_CHARACTERS)
        std::abort();
    for (char c : code)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')))
            std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        std::cout.setstate(std::ios::failbit);
        NLog::mMinLogLevel = -1;
        return true;
    }();
    (void)quiet;
    NBarcodeDecoder decoder;
    for (size_t offset = 0; offset + sizeof(input_event) <= size; offset += sizeof(input_event))
    {
        input_event event;
        std::memcpy(&event, data + offset, sizeof(event));
        if (decoder.AddEvent(event.type, event.code, event.value))
            CheckCode(decoder.GetCode());
    }
    if (decoder.AssumeEnded())
        CheckCode(decoder.GetCode());
    return 0;
}
