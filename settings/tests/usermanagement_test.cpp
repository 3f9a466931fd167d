/*
 * Tests logging in by level and code, and the hashed form in which the codes are kept. LogIn sets
 * selection, code and command in that order and then judges by the message and the level. Tests of
 * what survives a restart save, let one NUserManagement go out of scope, read the XML files with
 * Stored and start a second object on the same files. Level 0 is the base state, 1 is Tech and 2
 * is Admin.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NSetupSystem.h"
#include "NUserCode.h"
#include "NUserManagement.h"
#include "SettingsTestSupport.h"
#include "XMLNode.h"

namespace
{
// The last hex escape stops at '<', which is no hex digit, so the UTF-8 byte order mark stays
// three bytes long.
const std::string kHead = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n";

class UserManagementTest : public SettingsTest
{
protected:
    // Selects a level, types the code and presses the OK button.
    static bool LogIn(NUserManagement& users, int level, const std::string& code)
    {
        users.UserSelection.GoToID(level, NListParam::CHANGE_SELECTED);
        users.Password.SetValue(code);
        users.Command.SetValue(users.OkBtn.GetActionValue());
        // OK empties the code field whatever the outcome, also when the attempt is refused or has
        // to wait.
        EXPECT_EQ(users.Password.GetValue(), "");
        // Both conditions are needed: choosing level 0 does end on level 0, but with an empty
        // message, and so returns false.
        return users.ErrorMsg.GetValue() == "Credentials Accepted" && users.UserLevel.GetValue() == level;
    }

    std::string Stored(const std::string& file, const std::vector<const char*>& path) const
    {
        XMLNode node = XMLNode::openFileHelper(Path("setup/" + file).c_str()).getChildNode("root");
        for (const char* name : path)
            node = node.getChildNode(name);
        // A missing element and one without text both read as an empty string, since getText gives
        // null for them.
        return node.getText() == nullptr ? "" : node.getText();
    }

    // Every log file and setup file of the working folder, as one text.
    std::string AllFiles() const
    {
        std::string all;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(mFolder))
        {
            if (entry.is_regular_file())
                all += ReadFile(std::filesystem::relative(entry.path(), mFolder).string());
        }
        return all;
    }
};
} // namespace

TEST(UserCodeTest, HashesMatchOnlyTheirCodeAndNeverReadBack)
{
    const std::string hash = NUserCode::Hash("514066");
    EXPECT_TRUE(NUserCode::IsHash(hash));
    EXPECT_EQ(hash.find("514066"), std::string::npos);
    // A new salt goes into each hash, so equal codes give different texts and only Matches can
    // compare them.
    EXPECT_NE(NUserCode::Hash("514066"), hash);
    EXPECT_TRUE(NUserCode::Matches("514066", hash));
    for (const char* other : {"514067", "", "5140660", "628451"})
        EXPECT_FALSE(NUserCode::Matches(other, hash)) << other;

    // Stored texts that are no hash of this form match nothing.
    const std::string salt = hash.substr(hash.find('$', 14) + 1, 32);
    // The prefix and its $ fill positions 0 to 13, so the search from 14 above finds the $ after
    // the round count, and the 32 characters behind it are the salt. The texts here are in turn
    // empty, a plain code, one character short, with too few, too many and negative rounds, and
    // with a G, which is no hex digit.
    for (const std::string& text : {std::string(""), std::string("514066"), hash.substr(0, hash.size() - 1),
                                    "pbkdf2-sha256$1$" + salt + "$" + std::string(64, '0'),
                                    "pbkdf2-sha256$99999999$" + salt + "$" + std::string(64, '0'),
                                    "pbkdf2-sha256$-100000$" + salt + "$" + std::string(64, '0'),
                                    "pbkdf2-sha256$100000$" + salt + "$" + std::string(64, 'G')})
    {
        EXPECT_FALSE(NUserCode::IsHash(text)) << text;
        // A plain code kept as text does not even match itself; older files have to be converted
        // first.
        EXPECT_FALSE(NUserCode::Matches("514066", text)) << text;
    }
    EXPECT_EQ(NUserCode::Unscramble("FBEAGG"), "514066");
}

TEST_F(UserManagementTest, FactoryCodesLogInToTheirOwnLevelOnly)
{
    NUserManagement users;
    EXPECT_EQ(users.UserLevel.GetValue(), 0);
    EXPECT_EQ(users.UserSelection.GetId(), 0);
    EXPECT_TRUE(LogIn(users, 2, "628451"));
    EXPECT_TRUE(users.ShowErrorMsg.GetValue());
    EXPECT_TRUE(LogIn(users, 1, "514066"));
    // Choosing level 0 serves as the log-out: the level drops and the message is cleared, so LogIn
    // returns false although nothing was refused.
    EXPECT_FALSE(LogIn(users, 0, ""));
    EXPECT_EQ(users.UserLevel.GetValue(), 0);
    EXPECT_FALSE(users.ShowErrorMsg.GetValue());
    EXPECT_EQ(users.ErrorMsg.GetValue(), "");

    // A code that is right for another level is refused, and the level stays at 0.
    EXPECT_FALSE(LogIn(users, 1, "628451"));
    EXPECT_EQ(users.ErrorMsg.GetValue(), "Invalid Credentials");
    EXPECT_FALSE(users.CheckResult.GetValue());
    EXPECT_EQ(users.UserLevel.GetValue(), 0);

    // CLOSE changes nothing.
    users.Password.SetValue("628451");
    users.Command.SetValue(users.CancelBtn.GetActionValue());
    EXPECT_EQ(users.Password.GetValue(), "628451");
    EXPECT_EQ(users.ErrorMsg.GetValue(), "Invalid Credentials");

    // The log-out timer brings the level back to Base.
    NUserManagement* instance = NUserManagement::GetInstance();
    // The timer function works on the shared instance, not on the local users object, so the login
    // has to happen there.
    EXPECT_TRUE(LogIn(*instance, 2, "628451"));
    onTimerElapsed();
    EXPECT_EQ(instance->UserLevel.GetValue(), 0);
    EXPECT_EQ(instance->UserSelection.GetId(), 0);
}

TEST_F(UserManagementTest, RepeatedFailuresSlowTheNextChecksDown)
{
    NUserManagement users;
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(LogIn(users, 2, "000000"));
    // Even the right code waits until the pause is over.
    EXPECT_FALSE(LogIn(users, 2, "628451"));
    EXPECT_EQ(users.ErrorMsg.GetValue(), "Too many failed attempts, please wait");
    // Each retry presses OK again with the right code. A retry refused during the pause must not
    // keep pushing its end back, or the wait might never succeed.
    EXPECT_TRUE(WaitFor([&] { return LogIn(users, 2, "628451"); }));
    // After the success the next login goes through without a pause.
    EXPECT_TRUE(LogIn(users, 1, "514066"));
}

TEST_F(UserManagementTest, CodesAreStoredOnlyAsSaltedHashes)
{
    {
        NUserManagement users;
        users.SetTechCode("424242");
        NSetupSystem::Save(false);
        // The new Tech code replaces the factory code at once, before any restart.
        EXPECT_FALSE(LogIn(users, 1, "514066"));
    }
    const std::string tech = Stored("password.xml", {"TechPassE"});
    const std::string admin = Stored("password.xml", {"AdminPassE"});
    EXPECT_TRUE(NUserCode::Matches("424242", tech));
    // Admin was given no code of its own, so the password file holds a hash of its factory code.
    EXPECT_TRUE(NUserCode::Matches("628451", admin));
    EXPECT_TRUE(NUserCode::Matches("628451", Stored("machine.xml", {"UserManagement", "AdminFactoryCode"})));
    EXPECT_TRUE(NUserCode::Matches("514066", Stored("machine.xml", {"UserManagement", "TechFactoryCode"})));

    NUserManagement users;
    EXPECT_TRUE(LogIn(users, 1, "424242"));
    EXPECT_FALSE(LogIn(users, 1, "514066"));
    // The log is written by its own thread. Waiting for a refusal line makes sure that messages
    // about logins are among the texts searched below.
    EXPECT_TRUE(
        WaitFor([this] { return ReadFile(NLog::GetLogFileName(NLog::LOG_UI)).find("refused") != std::string::npos; }));
    const std::string all = AllFiles();
    // The scrambled form of the Tech factory code is searched for as well, so it may not be kept
    // next to the hash.
    for (const char* code : {"424242", "514066", "628451", "FBEAGG"})
        EXPECT_EQ(all.find(code), std::string::npos) << code;
}

TEST_F(UserManagementTest, FactoryCodesAreHashedOnceAndReadBackOnLaterStarts)
{
    std::string tech;
    std::string admin;
    {
        NUserManagement users;
        tech = users.TechFactoryCode.GetValue();
        admin = users.AdminFactoryCode.GetValue();
        EXPECT_TRUE(NUserCode::Matches("514066", tech));
        EXPECT_TRUE(NUserCode::Matches("628451", admin));
        // The new hashes count as changes: a save of changed files keeps them.
        NSetupSystem::Save(true);
    }
    EXPECT_EQ(Stored("machine.xml", {"UserManagement", "TechFactoryCode"}), tech);
    EXPECT_EQ(Stored("machine.xml", {"UserManagement", "AdminFactoryCode"}), admin);

    // A later start takes the stored hashes as they are (a new hash would have a new salt).
    NUserManagement users;
    EXPECT_EQ(users.TechFactoryCode.GetValue(), tech);
    EXPECT_EQ(users.AdminFactoryCode.GetValue(), admin);
    EXPECT_TRUE(LogIn(users, 1, "514066"));
    EXPECT_TRUE(LogIn(users, 2, "628451"));
}

TEST_F(UserManagementTest, OlderFormsAreTakenOverAndStoredHashed)
{
    // The Tech code 514066 and the Admin code 111111 scrambled; an installation's
    // own factory code typed into the machine configuration.
    WriteFile("setup/password.xml", kHead + "<root><TechPassE valid=\"yes\" empty=\"no\">FBEAGG</TechPassE>"
                                            "<AdminPassE valid=\"yes\" empty=\"no\">BBBBBB</AdminPassE></root>");
    WriteFile("setup/machine.xml", kHead + "<root><UserManagement><TechFactoryCode valid=\"yes\" empty=\"no\">777777"
                                           "</TechFactoryCode></UserManagement></root>");
    {
        NUserManagement users;
        // The code in the password file wins over the installation's factory code in the machine
        // file, which comes into force only once the password file is gone.
        EXPECT_TRUE(LogIn(users, 1, "514066"));
        EXPECT_TRUE(LogIn(users, 2, "111111"));
        // Only changed files are saved here, so codes converted while loading have to count as
        // changes.
        NSetupSystem::Save(true);
    }
    EXPECT_TRUE(NUserCode::Matches("514066", Stored("password.xml", {"TechPassE"})));
    EXPECT_TRUE(NUserCode::Matches("111111", Stored("password.xml", {"AdminPassE"})));
    EXPECT_TRUE(NUserCode::Matches("777777", Stored("machine.xml", {"UserManagement", "TechFactoryCode"})));

    // Without stored codes the installation's factory code is the one in force.
    std::filesystem::remove(Path("setup/password.xml"));
    NUserManagement users;
    EXPECT_TRUE(LogIn(users, 1, "777777"));
}

TEST_F(UserManagementTest, UnreadablePasswordFileLeavesTheFactoryCodes)
{
    const std::string truncated = kHead + "<root><TechPassE valid=\"yes\" empty=\"no\">pbkdf2-sha256$100";
    WriteFile("setup/password.xml", truncated);
    NUserManagement users;
    EXPECT_TRUE(LogIn(users, 1, "514066"));
    // The unreadable file is kept under another name with its bytes unchanged, so the save below
    // can write a new password.xml without losing it.
    EXPECT_EQ(ReadFile("setup/password.xml.bad"), truncated);
    NSetupSystem::Save(true);
    EXPECT_TRUE(NUserCode::Matches("514066", Stored("password.xml", {"TechPassE"})));
}
