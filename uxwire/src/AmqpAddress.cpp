/*
 * Turns a broker URL, or settings from the environment, into the host, port, virtual host and
 * login of a connection. The constructor parses with rabbitmq-c and raises KestovaServiceException
 * for an invalid or TLS URL; FromSettings passes it the configured or default URL and then lays
 * user and password over the result.
 */
#include "AmqpAddress.h"

#include "KestovaServiceException.h"

#include <amqp.h>

#include <cstdlib>
#include <vector>

namespace AMQP
{

using Kestova::Services::Connector::KestovaServiceException;

namespace
{

const char* const kDefaultUrl = "amqp://localhost:5672/";

std::string Setting(const char* name)
{
    // An unset variable and an empty one come out alike.
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

} // namespace

Address::Address(const std::string& url)
{
    // The parser cuts its input into pieces in place.
    std::vector<char> text(url.begin(), url.end());
    // The copied characters have no terminator, and the parser needs a C string.
    text.push_back('\0');
    amqp_connection_info info;
    amqp_default_connection_info(&info);
    // The URL may carry a password: the error names neither.
    if (amqp_parse_url(text.data(), &info) != AMQP_STATUS_OK)
        throw KestovaServiceException(KestovaServiceException::CONNECTION_FAILED, "Invalid broker URL");
    if (info.ssl)
        throw KestovaServiceException(KestovaServiceException::CONNECTION_FAILED,
                                      "Broker URL asks for TLS (amqps), which this connector does not speak");
    // info points into text, so the values are copied before text goes away.
    mHost = info.host;
    mPort = static_cast<uint16_t>(info.port);
    // Nothing after the slash names the default virtual host.
    mVhost = *info.vhost != '\0' ? info.vhost : "/";
    mLogin = Login(info.user, info.password);
}

Address Address::FromSettings()
{
    const std::string url = Setting("UXWIRE_AMQP_URL");
    Address address(url.empty() ? kDefaultUrl : url);
    const std::string user = Setting("UXWIRE_AMQP_USER");
    const std::string password = Setting("UXWIRE_AMQP_PASSWORD");
    // Each half overrides separately: with only a password set, the URL's user stays.
    if (!user.empty() || !password.empty())
        address.setLogin(Login(user.empty() ? address.login().user() : user,
                               password.empty() ? address.login().password() : password));
    return address;
}

std::string Address::ToString() const
{
    // The password is left out, and the default virtual host appears as an empty path.
    return "amqp://" + mLogin.user() + "@" + mHost + ":" + std::to_string(mPort) + "/" + (mVhost == "/" ? "" : mVhost);
}

} // namespace AMQP
