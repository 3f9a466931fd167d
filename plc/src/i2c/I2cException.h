#pragma once

#include <exception>
#include <string>

// Every failed bus transfer throws this; the state machines catch it around each
// step, log its text and put the chip's machine into its error state.
class I2cException : public std::exception
{
public:
    explicit I2cException(std::string message);
    ~I2cException() override = default;

    const char* what() const noexcept override;

private:
    std::string mMessage;
};
