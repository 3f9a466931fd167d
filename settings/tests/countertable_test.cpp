/*
 * Checks the table NCounters builds for showing the machine counters: its layout, its row colours,
 * and rebuilding it while another thread counts. Cells point to the counters' own parameters, so a
 * changed count recolours its row in the existing table, and a write through the reset cell
 * reaches the counter. Each call of GetMachineCounterTable makes the rows anew.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "NCounterTable.h"
#include "NCounters.h"
#include "NPartCounter.h"
#include "SettingsTestSupport.h"

namespace
{
// As a vector the four channels compare in one step, and a mismatch prints them all.
std::vector<int> Rgba(const NCounterTableRowColor& color)
{
    return {color.red, color.green, color.blue, color.alpha};
}

// Header, odd and even rows share one blue and differ only in alpha. Row 0 is the header, so the
// first counter's row is odd.
const std::vector<int> kHeader = {56, 112, 233, 150};
const std::vector<int> kOdd = {56, 112, 233, 60};
const std::vector<int> kEven = {56, 112, 233, 80};
const std::vector<int> kWarning = {255, 159, 159, 255};

class TableListener : public NObserver
{
public:
    void UpdateObserver(NObservable*, void*) override { ++mCount; }
    int mCount = 0;
};

using CounterTableTest = SettingsTest;
} // namespace

TEST_F(CounterTableTest, MachineTableHasAHeaderAndARowPerShownCounter)
{
    NCounters counters(nullptr, {});
    NCounterTable* table = counters.GetMachineCounterTable();
    ASSERT_EQ(table->mRows.size(), 3u);
    // One half and three sixths fill the whole width. The doubles are compared exactly.
    EXPECT_EQ(table->mColumnSizes, (std::map<int, double>{{0, 0.5}, {1, 1.0 / 6}, {2, 1.0 / 6}, {3, 1.0 / 6}}));

    std::vector<std::string> header;
    for (const NCounterCell& cell : table->mRows[0].mCells)
    {
        EXPECT_EQ(cell.mType, NCounterCell::CELL_HEADER);
        header.push_back(cell.mText);
    }
    EXPECT_EQ(header, (std::vector<std::string>{"Name", "Cycles", "Lifetime", "Reset"}));
    EXPECT_EQ(Rgba(table->mRows[0].mColor), kHeader);

    NPartCounter* starts = counters.mMachineCounters.GetCounter("software_start");
    const std::vector<NCounterCell>& row = table->mRows[1].mCells;
    ASSERT_EQ(row.size(), 4u);
    EXPECT_EQ(row[0].mType, NCounterCell::CELL_LABEL);
    EXPECT_EQ(row[0].mText, "software_start");
    EXPECT_EQ(row[1].mType, NCounterCell::CELL_INT);
    EXPECT_EQ(row[1].mIntParam, &starts->counter);
    // The count can't be edited, while the life in the next cell can.
    EXPECT_FALSE(row[1].mEnabled);
    EXPECT_EQ(row[1].mData, starts);
    EXPECT_EQ(row[2].mIntParam, &starts->life);
    EXPECT_TRUE(row[2].mEnabled);
    EXPECT_EQ(row[3].mType, NCounterCell::CELL_RESET);
    EXPECT_EQ(row[3].mText, "Reset");
    // The reset cell holds the count parameter itself, so writing 0 through the cell clears the
    // counter.
    EXPECT_EQ(row[3].mIntParam, &starts->counter);
    EXPECT_EQ(row[3].mData, nullptr);
    EXPECT_EQ(table->mRows[2].mCells[0].mText, "lenses_blocked");

    // A second call builds the same table again, with new cells.
    const int firstUid = row[0].mUid;
    NCounterTable* again = counters.GetMachineCounterTable();
    EXPECT_EQ(again->mRows[1].mCells[0].mText, "software_start");
    EXPECT_GT(again->mRows[1].mCells[0].mUid, firstUid);
    const NCounterCell copy = again->mRows[1].mCells[0];
    EXPECT_EQ(copy.mUid, again->mRows[1].mCells[0].mUid);
}

TEST_F(CounterTableTest, RowsTakeTheWarningColourFromLifeTimesWarning)
{
    NCounters counters(nullptr, {});
    // The flag is whether the counter is hidden and the number is its life. The header, the two
    // built-in counters and spindle make four rows.
    counters.mMachineCounters.AddCounter("spindle", false, 100);
    counters.mMachineCounters.AddCounter("hidden", true, 100);
    NCounterTable* table = counters.GetMachineCounterTable();
    ASSERT_EQ(table->mRows.size(), 4u);
    // A life of 0 always warns; the delivered life of lenses_blocked never does.
    EXPECT_EQ(Rgba(table->mRows[1].mColor), kWarning);
    EXPECT_EQ(Rgba(table->mRows[2].mColor), kEven);

    NPartCounter* spindle = counters.mMachineCounters.GetCounter("spindle");
    spindle->warning.SetValue(0.5);
    // With a life of 100 and a warning of 0.5 the limit is 50: 49 keeps the row's own colour and
    // 50 already warns. The final 0 shows that the warning is lifted again.
    const struct
    {
        int count;
        std::vector<int> color;
    } cases[] = {{49, kOdd}, {50, kWarning}, {100, kWarning}, {0, kOdd}};
    for (const auto& c : cases)
    {
        spindle->counter.SetValue(c.count);
        EXPECT_EQ(Rgba(table->mRows[3].mColor), c.color) << c.count;
    }

    // A hidden counter has no row but still reaches the page.
    TableListener page;
    counters.AddObserver(&page);
    counters.mMachineCounters.GetCounter("hidden")->counter.SetValue(3);
    EXPECT_EQ(page.mCount, 1);
    counters.mMachineCounters.GetCounter("lenses_blocked")->counter.SetValue(1000000);
    EXPECT_EQ(Rgba(table->mRows[2].mColor), kEven);
    // The page is declared after the counters and dies before them, so it must leave their list
    // first.
    counters.RemoveObserver(&page);
}

TEST_F(CounterTableTest, APageResettingACounterWhileTheCycleCountsIsSafe)
{
    NCounters counters(nullptr, {});
    counters.GetMachineCounterTable();
    NPartCounter* blocked = counters.mMachineCounters.GetCounter("lenses_blocked");
    NPartCounter* starts = counters.mMachineCounters.GetCounter("software_start");

    // The cycle counts, recolouring the table, until the page has reset the
    // start counter through its reset cell a few hundred times; each reset
    // rebuilds the table and lets go of the counters while a count is told.
    // The count wraps well below the counter's maximum, past which it reads 0, however
    // fast the cycle's thread runs.
    constexpr int wrap = 100000;
    std::atomic<int> counted{0};
    std::atomic<bool> pageDone{false};
    std::thread cycle([&] {
        while (!pageDone)
            blocked->counter.SetValue(++counted % wrap);
    });
    // The resets begin only once the other thread is counting, so that the two overlap.
    while (counted == 0)
        std::this_thread::yield();
    int complete = 0;
    for (int i = 0; i < 300; ++i)
    {
        // A non-zero start gives the reset below something to clear in each round.
        starts->counter.SetValue(i + 1);
        const NCounterTable* table = counters.GetMachineCounterTable();
        complete += table->mRows.size() == 3 ? 1 : 0;
        table->mRows[1].mCells[3].mIntParam->SetValue(0);
    }
    // Must come before the join, because the counting loop ends only on this flag.
    pageDone = true;
    cycle.join();
    EXPECT_EQ(complete, 300);
    EXPECT_EQ(starts->counter.GetValue(), 0);
    // After the join nobody counts any more, so the last number drawn is also the last one
    // written.
    EXPECT_EQ(blocked->counter.GetValue(), counted.load() % wrap);
}
