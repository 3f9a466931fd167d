// Value messages from the panel on "dataChanged", as the panel-to-parameter broker
// receives them on the connector's reader thread: decoded with the connector's
// limits, checked against the bound URIs and the spacing of writes, then queued.
// The same bytes as a written value's text go through the checks the broker's
// thread makes of a number or a list entry before it applies the write.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "HmiToParamBroker.h"
#include "NAngle.h"
#include "NListItem.h"
#include "NUIAngleParam.h"
#include "NUIDoubleParam.h"
#include "NUIIntParam.h"
#include "NUIListParam.h"
#include "NUIStringParam.h"
#include "NUxInteger.h"
#include "NUxString.h"

namespace
{
// Bound as a page binds them, so writes of their URIs are taken; they live for
// the whole run as the broker expects.
struct Bound
{
    Bound()
    {
        count.Init(1, 0, 10, "Count");
        password.Init("", "Password");
        shift.Init(0.5, -10, 10, "Shift");
        axis.InitAngle(NAngle(0), NAngle(-M_PI), NAngle(M_PI), "Axis");
        method.AddItem(new NListItem("Frame", "", 1, true, nullptr));
        method.AddItem(new NListItem("(Hidden)", "", 4, false, nullptr));
    }
    NUIIntParam count;
    NUIStringParam password;
    NUIDoubleParam shift;
    NUIAngleParam axis;
    NUIListParam method;
    NUxInteger countBinding{&count, "amqp://fuzz"};
    NUxString passwordBinding{&password, "amqp://fuzz"};
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Bound* bound = new Bound();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    HmiToParamBroker::GetInstance()->ProcessMessage(bytes);
    for (const NParam* param :
         std::initializer_list<const NParam*>{&bound->count, &bound->shift, &bound->axis, &bound->method})
        (void)param->TextRefusal(bytes);
    return 0;
}
