/*
 * Owns the failure text, so what() stays valid while the exception lives.
 */
#include "i2c/I2cException.h"

#include <utility>

I2cException::I2cException(std::string message) : mMessage(std::move(message)) {}

const char* I2cException::what() const noexcept
{
    return mMessage.c_str();
}
