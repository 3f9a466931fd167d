/*
 * Plays the blocker as host against a scripted tracer or edger over loopback TCP and checks both
 * the answers on the wire and the files left behind. Each test first writes its job and trace
 * files, then builds a HostRole, whose device runs the listed steps in order. The device reports
 * what it receives as RECV lines, which the tests must read in that same order. Stored files are
 * compared only after DONE, when the script has finished.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "DcsSessionSupport.h"
#include "FileEnvironment.h"
#include "NDcsConnectionToDevice.h"
#include "NetTestSupport.h"
#include "peer/DcsPeer.h"

namespace
{
VQX_FILE_ENVIRONMENT(new nettest::TempFolderEnvironment);

using DcsSession::WriteLines;

// A scripted device listening on loopback and the blocker, as its host, connected to it.
struct HostRole
{
    // The device must listen before the connection is made: port 0 lets the system pick a free
    // port, and ListeningPort gives the number the options need.
    explicit HostRole(const std::vector<std::string>& steps) : options(DCS_OPTIONS_ETHERNET)
    {
        std::vector<std::string> args{"--listen", "0"};
        args.insert(args.end(), steps.begin(), steps.end());
        device = std::make_unique<DcsPeer::Peer>("device", args);
        const unsigned short port = device->ListeningPort();
        DcsSession::Ethernet(options, NDcsOptions::CONNECTION_LOCAL, port, NDcsOptions::ROLE_HOST);
        connection = std::make_unique<NDcsConnectionToDevice>(
            DcsSession::Environment(NDcsOptions::CONNECTION_LOCAL, "127.0.0.1", 1), &options);
    }

    // Declared first so that it is destroyed last: the connection is given its address.
    NDcsOptions options;
    std::unique_ptr<DcsPeer::Peer> device;
    std::unique_ptr<NDcsConnectionToDevice> connection;
};

TEST(HostRole, EdgerInitialisesAndRequestsJobs)
{
    WriteLines("savedJobs/1234.job", {"JOB=1234", "DBL=1"});
    // Both files name job 1234, but the answers below carry DBL=2, so the _p file is the one
    // served. Its own ANS, STATUS and LMATID do not reach the device.
    WriteLines("savedJobs/1234_p.job", {"ANS=9", "STATUS=3", "JOB=1234", "LMATID=12;-1", "LMATTYPE=12;7", "DBL=2"});
    WriteLines("secret.job", {"JOB=secret"});
    HostRole role({"ini:ABC", "request:1234", "request:1234:EDG", "request:777:UPL", "request:../secret"});

    ASSERT_EQ(role.device->WaitFor("RECV "), "ANS=INI|STATUS=0");
    const auto second = role.device->WaitFor("RECV ");
    ASSERT_TRUE(second);
    // The identifier granted at initialisation is not known beforehand. It is cut out between this
    // prefix and the next bar, then used to check the later answers.
    const std::string prefix = "ANS=INI|STATUS=0|DEF=ABC;";
    ASSERT_EQ(second->rfind(prefix, 0), 0u) << *second;
    const std::string granted = second->substr(prefix.size(), second->find('|', prefix.size()) - prefix.size());
    EXPECT_EQ(second->substr(prefix.size() + granted.size()), "|TRCFMT=1;400;E;B");

    EXPECT_EQ(role.device->WaitFor("RECV "), "ANS=" + granted + "|STATUS=0|JOB=1234|LMATTYPE=12;7|DBL=2");
    // A request that names its own type is answered under that type, not under the granted
    // identifier.
    EXPECT_EQ(role.device->WaitFor("RECV "), "ANS=EDG|STATUS=0|JOB=1234|LMATTYPE=12;7|DBL=2");
    EXPECT_EQ(role.device->WaitFor("RECV "), "ANS=0|STATUS=1;\"JOB NOT FOUND\"");
    // A name that leaves the job folder is never read.
    EXPECT_EQ(role.device->WaitFor("RECV "), "ANS=" + granted + "|STATUS=1;\"JOB NOT FOUND\"");
    EXPECT_TRUE(role.device->WaitFor("DONE"));
}

TEST(HostRole, TracerUploadsAreStoredWhole)
{
    WriteLines("trace1.txt", {"JOB=55", "TRCFMT=1;4;E;R", "R=2500;2600;2500;2400", "A=0;9000;18000;27000"});
    WriteLines("trace2.txt", {"JOB=56", "DO=X", "DBL=18"});
    WriteLines("trace3.txt", {"JOB=57", "DO=", "DBL=18"});
    // An older file of the same job, whose OLD record must be gone after the upload: the file is
    // replaced, not merged.
    WriteLines("savedJobs/55.job", {"JOB=55", "OLD=1"});
    HostRole role({"upload:\"55\":trace1.txt", "upload:56:trace2.txt", "upload:57:trace3.txt"});

    // Each upload draws two identical answers, so three uploads give six lines. The quotes of "55"
    // are kept in the answer but dropped from the file name and its JOB record.
    EXPECT_EQ(role.device->WaitFor("RECV "), "ANS=TRC|JOB=\"55\"|STATUS=0");
    EXPECT_EQ(role.device->WaitFor("RECV "), "ANS=TRC|JOB=\"55\"|STATUS=0");
    EXPECT_EQ(role.device->WaitFor("RECV "), "ANS=TRC|JOB=56|STATUS=0");
    EXPECT_EQ(role.device->WaitFor("RECV "), "ANS=TRC|JOB=56|STATUS=0");
    EXPECT_EQ(role.device->WaitFor("RECV "), "ANS=TRC|JOB=57|STATUS=0");
    EXPECT_EQ(role.device->WaitFor("RECV "), "ANS=TRC|JOB=57|STATUS=0");
    ASSERT_TRUE(role.device->WaitFor("DONE"));
    EXPECT_EQ(nettest::ReadFile("savedJobs/55.job"),
              "JOB=55\nTRCFMT=1;4;E;R\nR=2500;2600;2500;2400\nA=0;9000;18000;27000\nDO=B\n");
    // The DO=X of the trace is removed and DO=B is written at the end.
    EXPECT_EQ(nettest::ReadFile("savedJobs/56.job"), "JOB=56\nDBL=18\nDO=B\n");
    // A DO record without a field gets it where it stands.
    EXPECT_EQ(nettest::ReadFile("savedJobs/57.job"), "JOB=57\nDO=B\nDBL=18\n");
    // No copy is left beside the job files.
    for (const auto& entry : std::filesystem::directory_iterator("savedJobs"))
        EXPECT_EQ(entry.path().extension(), ".job") << entry.path();
}

TEST(HostRole, AnUploadNamingARefusedJobIsAnsweredAndLogged)
{
    std::filesystem::create_directories("logs");
    std::filesystem::create_directories("savedJobs");
    WriteLines("trace3.txt", {"JOB=57", "DBL=18"});
    HostRole role({"upload:../../../x:trace3.txt", "upload:57:trace3.txt"});

    // The tracer learns at once why its upload is not taken, and the link serves on.
    EXPECT_EQ(role.device->WaitFor("RECV "), "ANS=TRC|STATUS=6;\"JOB NAME REFUSED\"");
    EXPECT_EQ(role.device->WaitFor("RECV "), "ANS=TRC|JOB=57|STATUS=0");
    EXPECT_EQ(role.device->WaitFor("RECV "), "ANS=TRC|JOB=57|STATUS=0");
    ASSERT_TRUE(role.device->WaitFor("DONE"));
    EXPECT_EQ(nettest::ReadFile("savedJobs/57.job"), "JOB=57\nDBL=18\nDO=B\n");
    // From savedJobs, ../../../x climbs out of the folder and two levels further, which from the
    // working folder is ../../x.job.
    EXPECT_FALSE(std::filesystem::exists("../../x.job"));
    EXPECT_TRUE(nettest::LogContains("dcs.log", "Refused the job name of an upload: "
                                                "NDcs_NDcsJobFilePath_ERR_INVALID_JOB_NAME"))
        << nettest::ReadFile("logs/dcs.log");
}
} // namespace
