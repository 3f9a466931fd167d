// Value messages from the panel on "dataChanged", as the panel-to-parameter broker
// receives them on the connector's reader thread: decoded with the connector's
// limits, checked against the bound URIs and the spacing of writes, then queued.
#include <cstddef>
#include <cstdint>
#include <string>

#include "HmiToParamBroker.h"
#include "NUIIntParam.h"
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
    }
    NUIIntParam count;
    NUIStringParam password;
    NUxInteger countBinding{&count, "amqp://fuzz"};
    NUxString passwordBinding{&password, "amqp://fuzz"};
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Bound* bound = new Bound();
    (void)bound;
    HmiToParamBroker::GetInstance()->ProcessMessage(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
