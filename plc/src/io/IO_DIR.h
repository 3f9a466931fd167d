#pragma once

// Direction of a digital point as its chip drives the pin.
enum class IO_DIR
{
    INPUT = 0,
    OUTPUT = 1
};
