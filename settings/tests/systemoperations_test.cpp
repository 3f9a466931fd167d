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
    for (const char* name : {"logs/cycle.log", "logs/cycle.log.old", "logs/cycle1.log", "logs/ErrorHistory.csv",
                             "logs/StartupLog.log", "logs/segfault.log", "logs/dcs.log", "logs/params.log"})
        WriteFile(name, "line\n");
    NLogModel model("./logs");
    std::vector<std::string> listed = model.mLogFiles;
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"./logs/cycle.log", "./logs/cycle.log.old", "./logs/dcs.log"}));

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
