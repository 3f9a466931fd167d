// One record line from outside: decoded, regenerated and read through every field
// conversion.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "NDcsElement.h"
#include "NDcsRecord.h"
#include "NDcsRecordChiral.h"

// Runs the same bytes through plain, binary and chiral records and the element helpers; results
// are discarded and no exception is caught, so an input fails only by crashing, hanging or
// throwing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string line(reinterpret_cast<const char*>(data), size);
    for (const bool binary : {false, true})
    {
        NDcsRecord record(line, binary);
        const NDcsRecord copy(record);
        record.ToString();
        copy.GetBinaryValue();
        for (std::size_t i = 0; i < record.GetValueCount(); ++i)
        {
            // The index stays below GetValueCount, so the pointer is used without a null check.
            const NDcsFieldValue* value = record.GetValue(static_cast<int>(i));
            value->GetInt();
            value->GetFloat();
            value->GetChar();
            record.HasValue(static_cast<int>(i));
        }
    }
    NDcsRecordChiral chiral(line, true);
    chiral.FormatRecord(line, line);
    std::vector<std::string> pieces;
    NDcsElement::Split(line, ";", pieces);
    // The vector is passed on as the first split left it, not cleared in between.
    NDcsElement::Split(line, NDcsElement::mEOL, pieces);
    NDcsElement::RemoveSpecialChars(line);
    return 0;
}
