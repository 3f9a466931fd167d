#pragma once

#include "AmqpLogin.h"

#include <cstdint>
#include <string>

namespace AMQP
{

// Where a service finds its broker: host, port, virtual host and login, read from an
// AMQP URL ("amqp://user:password@host:port/vhost"; port 5672 and virtual host "/"
// when the URL names none).
class Address
{
public:
    // Raises KestovaServiceException (connection failure) for a URL that does not parse
    // or asks for TLS, which this connector does not speak.
    explicit Address(const std::string& url);

    // The broker settings of the process: UXWIRE_AMQP_URL (default the broker on this
    // computer, "amqp://localhost:5672/"), with UXWIRE_AMQP_USER and
    // UXWIRE_AMQP_PASSWORD replacing the login of the URL where they are set. Without
    // any login the broker's local default account is used.
    static Address FromSettings();

    const std::string& hostname() const { return mHost; }
    uint16_t port() const { return mPort; }
    const std::string& vhost() const { return mVhost; }
    const Login& login() const { return mLogin; }
    void setLogin(const Login& login) { mLogin = login; }

    // The URL for trace lines: the user name but never the password.
    std::string ToString() const;

private:
    std::string mHost;
    uint16_t mPort = 5672;
    std::string mVhost = "/";
    Login mLogin;
};

} // namespace AMQP
