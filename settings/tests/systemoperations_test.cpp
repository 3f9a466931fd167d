#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "NBackup.h"
#include "NLogModel.h"
#include "NStringParam.h"
#include "NSystemOperations.h"
#include "SettingsTestSupport.h"

using SystemOperationsTest = SettingsTest;

TEST_F(SystemOperationsTest, LogModelListsTheCategoryLogsOnly)
{
    // A folder of its own: the log's writer thread makes the category files of "logs"
    // when it first writes, which may be while the model reads it.
    for (const char* name : {"cycle.log", "cycle.log.old", "cycle1.log", "ErrorHistory.csv", "StartupLog.log",
                             "segfault.log", "dcs.log", "params.log"})
        WriteFile(std::string("listed-logs/") + name, "line\n");
    NLogModel model("./listed-logs");
    std::vector<std::string> listed = model.mLogFiles;
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"./listed-logs/cycle.log", "./listed-logs/cycle.log.old",
                                                "./listed-logs/dcs.log"}));

    // A folder that is not there lists nothing. (Not "logs" removed: the log's own
    // writer thread may bring it back with a line of this test.)
    EXPECT_TRUE(NLogModel("./missing-logs").mLogFiles.empty());
}

TEST_F(SystemOperationsTest, AnyNotificationClearsTheWarningLevel)
{
    NStringParam serial;
    serial.Init("0042", "SerialNumber");
    NSystemOperations operations(nullptr, &serial);
    EXPECT_EQ(operations.MaintWarningLevel.GetValue(), 0);
    operations.MaintWarningLevel.SetValue(2);
    operations.UpdateObserver(nullptr, nullptr);
    EXPECT_EQ(operations.MaintWarningLevel.GetValue(), 0);

    operations.mBackup->Execute(0, "./backups/", "", nullptr);
    EXPECT_EQ(operations.mBackup->GetLastArchive().rfind("./backups/VQX_0042_", 0), 0u);
}
