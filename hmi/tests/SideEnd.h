#pragma once

// A side that a test program builds once, on its first use, and ends after the last
// test, while the program's statics that its threads use still live.

#include <gtest/gtest.h>

namespace hmitest
{
template <class Side>
class SideEnd : public ::testing::Environment
{
public:
    explicit SideEnd(Side*& side) : mSide(side) {}

    void TearDown() override
    {
        if (mSide != nullptr)
            mSide->End();
    }

private:
    Side*& mSide;
};

// Registers the end of the side that `side` will point to once built.
template <class Side>
::testing::Environment* EndAfterLastTest(Side*& side)
{
    return ::testing::AddGlobalTestEnvironment(new SideEnd<Side>(side));
}
} // namespace hmitest
