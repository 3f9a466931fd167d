/*
 * Takes the wall-clock time apart into local calendar fields and formats them for logs and CSV
 * records. Each call allocates a new object.
 */
#include "NSystemTime.h"

#include <sys/time.h>

#include <cstdio>
#include <ctime>

NSystemTime* NSystemTime::GetCurrentTimes()
{
    timeval now{};
    gettimeofday(&now, nullptr);
    std::tm local{};
    // Fills the caller's own buffer, so threads taking the time together do not share a result.
    localtime_r(&now.tv_sec, &local);

    NSystemTime* time = new NSystemTime();
    // tm_year counts from 1900 and tm_mon from 0: 124 and 0 become 2024 and 1.
    time->mYear = static_cast<unsigned int>(local.tm_year + 1900);
    time->mMonth = static_cast<unsigned int>(local.tm_mon + 1);
    time->mDayOfWeek = static_cast<unsigned int>(local.tm_wday);
    time->mDay = static_cast<unsigned int>(local.tm_mday);
    time->mHour = static_cast<unsigned int>(local.tm_hour);
    time->mMinute = static_cast<unsigned int>(local.tm_min);
    time->mSecond = static_cast<unsigned int>(local.tm_sec);
    // Division cuts off, so 999999 microseconds give 999.
    time->mMilliseconds = static_cast<unsigned int>(now.tv_usec / 1000);
    return time;
}

std::string NSystemTime::ToString(bool withComma) const
{
    char text[80];
    std::snprintf(text, sizeof(text),
                  withComma ? "%02u/%02u/%04u,%02u:%02u:%02u.%03u" : "%02u/%02u/%04u %02u:%02u:%02u.%03u", mMonth, mDay,
                  mYear, mHour, mMinute, mSecond, mMilliseconds);
    return text;
}
