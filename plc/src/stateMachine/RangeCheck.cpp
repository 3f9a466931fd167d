/*
 * Clamps a value to fixed limits and remembers the last refused one to keep the log short.
 */
#include "stateMachine/RangeCheck.h"

#include <cmath>
#include <syslog.h>
#include <utility>

RangeCheck::RangeCheck(std::string what, double min, double max) : mWhat(std::move(what)), mMin(min), mMax(max) {}

double RangeCheck::Apply(double value)
{
    if (value >= mMin && value <= mMax)
    {
        // A good value ends the episode, so the same bad value is logged again if it returns.
        mReporting = false;
        return value;
    }
    const double used = value > mMax ? mMax : mMin;
    // NaN never equals itself and needs its own test, or it would be logged at every call.
    const bool sameAsReported = mReporting && (value == mReported || (std::isnan(value) && std::isnan(mReported)));
    if (!sameAsReported)
    {
        syslog(LOG_WARNING, "%s: %g is outside %g to %g, %g is used\n", mWhat.c_str(), value, mMin, mMax, used);
        mReporting = true;
        mReported = value;
    }
    return used;
}
