#pragma once

#include <string>

// Wall-clock time stamp of log lines and comma-separated records.
class NSystemTime
{
public:
    NSystemTime() = default;
    virtual ~NSystemTime() = default;

    // The current local time; the caller owns and deletes the result.
    static NSystemTime* GetCurrentTimes();

    // "MM/DD/YYYY hh:mm:ss.mmm", with a comma in place of the blank for CSV files.
    std::string ToString(bool withComma) const;

    unsigned int mYear = 0;      // full year, such as 2024
    unsigned int mMonth = 0;     // 1-12
    unsigned int mDayOfWeek = 0; // 0 = Sunday to 6
    unsigned int mDay = 0;       // 1-31
    unsigned int mHour = 0;      // 0-23
    unsigned int mMinute = 0;
    unsigned int mSecond = 0;
    unsigned int mMilliseconds = 0; // 0-999
};
