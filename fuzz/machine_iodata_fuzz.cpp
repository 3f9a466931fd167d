// Payloads from the broker for the real chuck, light and foot switch: the first
// byte picks one of their synchronised values, the rest is the text stored into
// it, as the MQTT client hands it over; then each part derives its state.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "NBlockChuck_RevA.h"
#include "NBoolParam.h"
#include "NFootSwitch_RevA.h"
#include "NLight_RevA.h"

#include "data/SyncVariant.h"

namespace
{
struct Parts
{
    Parts()
    {
        SetSyncVariant(SyncVariant::Application);
        mInactive.Init(false, "InactivityStatus");
        for (DataGroup* group : {static_cast<DataGroup*>(&mChuck), static_cast<DataGroup*>(&mLight),
                                 static_cast<DataGroup*>(&mFootSwitch)})
            for (auto it = group->GetDataValueBegin(); it != group->GetDataValueEnd(); ++it)
                mValues.push_back(it->second);
    }

    NBoolParam mInactive;
    NBlockChuck_RevA mChuck;
    NLight_RevA mLight{&mInactive, nullptr};
    NFootSwitch_RevA mFootSwitch{&mChuck};
    std::vector<DataValue*> mValues;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Parts* parts = new Parts();
    if (size == 0)
        return 0;
    DataValue* value = parts->mValues[data[0] % parts->mValues.size()];
    value->DeserializeFromRemote(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    value->SerializeForRemote();
    parts->mChuck.SlowUpdate(false);
    parts->mLight.SlowUpdate(false);
    return 0;
}
