/*
 * Checks the two text forms of a time against fixed dates, then compares the current time with the
 * C library's local time, field by field.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <memory>

#include "NSystemTime.h"

TEST(SystemTimeTest, TextFormsPutMonthFirst)
{
    NSystemTime time;
    time.mYear = 2024;
    time.mMonth = 3;
    time.mDay = 5;
    time.mHour = 14;
    time.mMinute = 7;
    time.mSecond = 9;
    time.mMilliseconds = 45;
    // The flag picks the separator, a comma for true and a space for false; small values are
    // zero-padded, so 45 milliseconds become "045".
    EXPECT_EQ(time.ToString(true), "03/05/2024,14:07:09.045");
    EXPECT_EQ(time.ToString(false), "03/05/2024 14:07:09.045");

    time.mMonth = 12;
    time.mDay = 31;
    time.mHour = 0;
    time.mMinute = 0;
    time.mSecond = 0;
    time.mMilliseconds = 999;
    EXPECT_EQ(time.ToString(false), "12/31/2024 00:00:00.999");
}

TEST(SystemTimeTest, CurrentTimesIsLocalWallClock)
{
    // Retry if a second boundary falls between the two readings.
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        const std::time_t before = std::time(nullptr);
        const std::unique_ptr<NSystemTime> now(NSystemTime::GetCurrentTimes());
        // An unchanged second means the reading in between belongs to it too, so the fields can be
        // compared exactly.
        if (std::time(nullptr) != before)
            continue;
        std::tm local{};
        localtime_r(&before, &local);
        // std::tm counts years from 1900 and months from 0, hence the two offsets.
        EXPECT_EQ(now->mYear, static_cast<unsigned int>(local.tm_year + 1900));
        EXPECT_EQ(now->mMonth, static_cast<unsigned int>(local.tm_mon + 1));
        EXPECT_EQ(now->mDay, static_cast<unsigned int>(local.tm_mday));
        EXPECT_EQ(now->mDayOfWeek, static_cast<unsigned int>(local.tm_wday));
        EXPECT_EQ(now->mHour, static_cast<unsigned int>(local.tm_hour));
        EXPECT_EQ(now->mMinute, static_cast<unsigned int>(local.tm_min));
        EXPECT_EQ(now->mSecond, static_cast<unsigned int>(local.tm_sec));
        EXPECT_LT(now->mMilliseconds, 1000u);
        return;
    }
    FAIL() << "clock kept crossing second boundaries";
}
