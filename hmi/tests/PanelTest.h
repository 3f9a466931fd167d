#pragma once

#include <gtest/gtest.h>

#include "HmiTestSupport.h"
#include "NUserManagement.h"

// Tests that need the panel on the other side: skipped without the run's broker node.
class PanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mPanel = hmitest::Panel::Get();
        if (mPanel == nullptr)
            GTEST_SKIP() << hmitest::kNoBroker;
    }

    // The next value sent to the panel for a URI holding the marker: (uri, text).
    std::pair<std::string, std::string> Sent(const std::string& marker, double seconds = 10)
    {
        auto fields = mPanel->NextValue(marker, seconds);
        return {fields["uri"], fields["valueString"]};
    }

    // Nothing more was sent for the marker within half a second.
    bool NothingMoreSent(const std::string& marker) { return mPanel->NextValue(marker, 0.5).empty(); }

    hmitest::Panel* mPanel = nullptr;
};

// Tells the pages that watch the user level that it is now this one.
inline void NotifyUserLevel(int level)
{
    NUIIntParam& param = NUserManagement::GetInstance()->UserLevel;
    param.SetValue(level);
    param.SetChanged();
    param.SetNotificationFilter(OBSERVER_TYPE_ALL);
    param.NotifyObservers();
}
