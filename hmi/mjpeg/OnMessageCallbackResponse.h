#pragma once

namespace tessvan::net
{
// What the listener does with a connection after its request was handled.
struct OnMessageCallbackResponse
{
    bool close_conn = false;
    bool end_listener = false;
};
} // namespace tessvan::net
