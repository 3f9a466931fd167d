// The binary form of the typed parameters as a peer sends it: the bytes read as one
// parameter of each kind in turn until they run out, then each parameter's value
// read back and written again.
#include <cstdint>
#include <memory>

#include "NAngleParam.h"
#include "NBoolParam.h"
#include "NDoubleParam.h"
#include "NInputStream.h"
#include "NIntParam.h"
#include "NListItem.h"
#include "NListParam.h"
#include "NLog.h"
#include "NOutputStream.h"
#include "NStreamTransfer.h"
#include "NStringParam.h"
#include "NWException.h"

namespace
{
void Use(NParam& param)
{
    param.ToString();
    param.GetDefaultToString();
    param.IsValid();
    param.IsSetToDefault();
    auto out = std::make_shared<NUtils::NOutputStream>();
    param.WriteObject(out);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NLog::mMinLogLevel = -1;
    auto stream = std::make_shared<NUtils::NInputStream>();
    NUtils::PutIntoStream(*stream, reinterpret_cast<const char*>(data), size);

    NBoolParam flag;
    NIntParam number;
    NDoubleParam length;
    NAngleParam angle;
    NStringParam text;
    NListParam list;
    list.AddItem(new NListItem("first", "", 1, true, nullptr));
    list.AddItem(new NListItem("second", "", 2, true, nullptr));
    NParam* const params[] = {&flag, &number, &length, &angle, &text, &list};
    try
    {
        while (!stream->IsEmpty())
            for (NParam* param : params)
            {
                param->ReadObject(stream);
                Use(*param);
            }
    }
    catch (const NUtils::NWException&)
    {
        // The bytes ran out or held a flag that is neither 0x00 nor 0xFF.
    }
    for (NParam* param : params)
        Use(*param);
    list.GetLabel();
    list.GetListItem(-1);
    list.ToChar();
    return 0;
}
