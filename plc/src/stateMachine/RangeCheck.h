#pragma once

#include <string>

// Keeps a setting that peers write over MQTT within its range before it drives
// anything: a value outside is clamped to the nearer limit, and each refused
// value is logged once, not at every loop that reads it.
class RangeCheck
{
public:
    RangeCheck(std::string what, double min, double max);

    // The value itself when it lies within the limits; otherwise the nearer
    // limit (the lower one for a value that is not a number).
    double Apply(double value);

private:
    std::string mWhat;
    double mMin;
    double mMax;
    bool mReporting = false;
    double mReported = 0;
};
