// The panel-to-cycle interface over a whole machine, its parts simulated: every
// command of every part is addressed by its text and handed to the cycle as a
// part command.

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "HmiCycleInterface.h"
#include "NBlockerCycle.h"
#include "NBlockerCycleStatus.h"
#include "NMachine.h"
#include "NMachineParts.h"
#include "NPart.h"
#include "NPartCommand.h"
#include "NUserManagement.h"
#include "SettingsTestSupport.h"

namespace
{
class CyclePartCommandsTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        setenv("LIBCAMERA_LOG_LEVELS", "*:ERROR", 0);
        WriteFile("setup/machine.xml", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<root><hardware><SimulationMode "
                                       "valid=\"yes\" empty=\"no\">true</SimulationMode></hardware></root>\n");
    }
};

TEST_F(CyclePartCommandsTest, EveryPartCommandTextRunsThatCommandThroughTheCycle)
{
    NMachine machine(false);
    NBlockerCycle cycle(nullptr, new NBlockerCycleStatus(nullptr), &machine);
    HmiCycleInterface interface(&cycle);
    NBlockerCycleCommand& command = cycle.mCommandObject;
    NUIIntParam& level = NUserManagement::GetInstance()->UserLevel;

    std::set<std::string> texts;
    for (NPart* part : machine.mMachineParts->mParts)
    {
        for (NPartCommand* partCommand : part->GetCommands())
        {
            const std::string text =
                HmiCycleInterface::PartCommandText(part->GetTitleId(), partCommand->GetCommandId());
            SCOPED_TRACE(text);
            EXPECT_EQ(text.find_first_of(" :"), std::string::npos);
            // The first part or command of a text keeps it.
            if (!texts.insert(text).second)
                continue;
            // Below the technician's level nothing reaches the cycle.
            level.SetValue(0);
            command.newCommand.SetValue(false);
            interface.Command.SetValue(text);
            EXPECT_FALSE(command.newCommand.GetValue());
            EXPECT_EQ(command.mPartCommand, nullptr);
            EXPECT_EQ(interface.Command.GetValue(), "");

            level.SetValue(1);
            interface.Command.SetValue(text);
            EXPECT_TRUE(command.newCommand.GetValue());
            EXPECT_EQ(command.commandId.GetValue(), 10);
            EXPECT_EQ(command.mPartCommand, partCommand);
            EXPECT_EQ(interface.Command.GetValue(), "");
            command.mPartCommand = nullptr;
        }
    }
    level.SetValue(0);
    EXPECT_FALSE(texts.empty());
    StopStores();
}
} // namespace
