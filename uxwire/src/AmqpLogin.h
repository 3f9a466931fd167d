#pragma once

#include <string>

namespace AMQP
{

// User name and password of the plain login mechanism.
class Login
{
public:
    Login() = default;
    Login(std::string user, std::string password) : mUser(std::move(user)), mPassword(std::move(password)) {}

    const std::string& user() const { return mUser; }
    const std::string& password() const { return mPassword; }

private:
    std::string mUser;
    std::string mPassword;
};

} // namespace AMQP
