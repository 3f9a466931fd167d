/*
 * Checks the texts an exception gives for the log, for the operator and for debugging, and how
 * nested causes appear in each. A small text table under the id VQX, READY is loaded whenever the
 * fixture is built, so the test bodies can name its entries and fill their placeholders. The
 * current language is a static member shared by the tests of one process; tests that change it
 * rely on the fixture to set it back to English.
 */
#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "NWException.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"
#include "NWUtilsException.h"
#include "TextsTempFolder.h"

namespace
{

using NUtils::NWClassID;
using NUtils::NWException;
using NUtils::NWStringID;
using NUtils::NWStringIdVar;
using NUtils::NWStringVar;
using NUtils::NWTranslator;

class READY_Language : public NUtils::NWLanguageDefinition
{
public:
    // The same pair of names stands in Ready and in the fixture's mReadyId; texts are found only
    // while the three agree. It also gives the prefix VQX_READY_ in the expected strings.
    READY_Language() : NWLanguageDefinition("VQX", "READY") {}
    void DefineText() override
    {
        SetText("ERR_B", "Blocking failed on %SIDE%.");
        SetText("LEVEL", "Level %N%");
    }
};

class Ready : public NUtils::NWLanguage
{
public:
    Ready() : NWLanguage(NWClassID("VQX", "READY"))
    {
        // The table is gone when the constructor ends, yet the tests look its texts up later, so
        // they must not depend on this object.
        READY_Language texts;
        texts.LoadText();
    }
};

// Each test runs in an empty working folder, so no translation file is ever found.
class ExceptionTest : public TextsTempFolder
{
protected:
    void TearDown() override
    {
        // Needed even after a failed check, since a language left at German or Italian would
        // change the operator texts of later tests in the same process.
        NWTranslator::mCurrentLanguage = NWTranslator::LANG_EN;
        TextsTempFolder::TearDown();
    }

    // Built before each test body runs, which is what loads the READY texts.
    Ready mReady;
    NWClassID mReadyId{"VQX", "READY"};
};

TEST_F(ExceptionTest, ConstructorsGiveTheirEnglishTexts)
{
    // Beyond the plain cases, the rows fix that a placeholder without a variable stays as written,
    // that blanks and line ends around an id are dropped, and that an unknown id yields MSG_ID#
    // with the full id instead of failing.
    const struct
    {
        NWException exception;
        const char* expected;
    } cases[] = {
        {NWException(), "NUtils_NWException_UNKNOWN_ERROR : Unknown error."},
        {NWException(std::string("Axis blocked")), "NUtils_NWException_NON_TRANSLATED_ERROR : Axis blocked"},
        {NWException(NWStringID(&mReadyId, "ERR_B")), "VQX_READY_ERR_B : Blocking failed on %SIDE%."},
        {NWException(NWStringID(&mReadyId, "ERR_B"), NWStringVar("SIDE", "left")),
         "VQX_READY_ERR_B : Blocking failed on left."},
        {NWException(&mReady, " ERR_B\n"), "VQX_READY_ERR_B : Blocking failed on %SIDE%."},
        {NWException(&mReady, "NOT_THERE"), "VQX_READY_NOT_THERE : MSG_ID#VQX_READY_NOT_THERE"},
        {NUtils::NWUtilsException(&mReady, "ERR_B"), "VQX_READY_ERR_B : Blocking failed on %SIDE%."},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.exception.ToString(), c.expected);
        // what() has to agree with ToString(), id prefix included.
        EXPECT_STREQ(c.exception.what(), c.expected);
    }
}

// The start-up's text export registers every table by its name, this one included.
TEST_F(ExceptionTest, OwnTextTableDefinesTheThreeTexts)
{
    NUtils::NWException_Language texts;
    texts.LoadText();
    const NWClassID owner("NUtils", "NWException");
    // The text of NON_TRANSLATED_ERROR is nothing but its placeholder, so a plain string given to
    // the constructor appears unchanged after the id.
    const std::pair<const char*, const char*> ids[] = {{"UNKNOWN_ERROR", "Unknown error."},
                                                       {"NON_TRANSLATED_ERROR", "%MSG%"},
                                                       {"SYSTEM_ERROR", "System error: %MSG%"}};
    for (const auto& id : ids)
        EXPECT_STREQ(
            NWTranslator::GetTranslator()->GetText(NWStringID(&owner, id.first), NWTranslator::LANG_EN).GetText(),
            id.second);
}

// Run as its own process by CTest, this is the first exception built: the exception's own
// texts must be there although no constructor that names them ran before.
TEST_F(ExceptionTest, OwnIdUsedByAnotherClassShowsItsText)
{
    const NWClassID owner("NUtils", "NWException");
    const NWException error(NWStringID(&owner, "SYSTEM_ERROR"), NWStringVar("MSG", "disk full"));
    EXPECT_EQ(error.ToString(), "NUtils_NWException_SYSTEM_ERROR : System error: disk full");
}

TEST_F(ExceptionTest, UntranslatedTextIsMarkedForTheOperator)
{
    const NWException blocked(std::string("Axis blocked"));
    // The language is switched after the exception was built: the text is put together when it is
    // asked for, not in the constructor.
    NWTranslator::mCurrentLanguage = NWTranslator::LANG_DE;
    // The # signs appear because the current language has no text of its own here; in English,
    // below, they are gone.
    EXPECT_EQ(blocked.GetStringTranslatedForUI(), "#Axis blocked#");
    EXPECT_EQ(blocked.GetStringTranslatedForUI(false), "#Axis blocked#");
    NWTranslator::mCurrentLanguage = NWTranslator::LANG_EN;
    EXPECT_EQ(blocked.GetStringTranslatedForUI(), "Axis blocked");
}

TEST_F(ExceptionTest, NestedCausesInLogAndOperatorTexts)
{
    const NWException cause(std::string("disk full"));
    const NWException outer(cause, NWStringIdVar(NWStringID(&mReadyId, "ERR_B"), NWStringVar("SIDE", "right")));
    // The log text puts each cause on a new line after >>> and with its id; the operator text has
    // neither.
    EXPECT_EQ(outer.ToString(), "VQX_READY_ERR_B : Blocking failed on right.\n"
                                ">>>NUtils_NWException_NON_TRANSLATED_ERROR : disk full");
    EXPECT_EQ(outer.GetStringTranslatedForUI(), "Blocking failed on right.\ndisk full");
    ASSERT_EQ(outer.GetCauses().size(), 1u);
    EXPECT_EQ(outer.GetCauses()[0].ToString(), cause.ToString());
}

TEST_F(ExceptionTest, OperatorTextShowsTenLevelsLogTextAll)
{
    // Built from the inside out: level 12 is the innermost cause, each pass wraps the chain so
    // far, and level 1 ends up outermost.
    NWException chain(NWStringID(&mReadyId, "LEVEL"), NWStringVar("N", "12"));
    for (int level = 11; level >= 1; --level)
        chain =
            NWException(chain, NWStringIdVar(NWStringID(&mReadyId, "LEVEL"), NWStringVar("N", std::to_string(level))));

    std::string shown;
    for (int level = 1; level <= 10; ++level)
        shown += "Level " + std::to_string(level) + "\n";
    EXPECT_EQ(chain.GetStringTranslatedForUI(), shown); // the eleventh level is the empty last line

    // The mark does not grow with depth: level 12 has a single >>> just like level 2.
    std::string logged = "VQX_READY_LEVEL : Level 1";
    for (int level = 2; level <= 12; ++level)
        logged += "\n>>>VQX_READY_LEVEL : Level " + std::to_string(level);
    EXPECT_EQ(chain.ToString(), logged);
}

TEST_F(ExceptionTest, CopiesOwnTheirCauses)
{
    // Held by pointer so that the source can be destroyed while its copies live on.
    auto original = std::make_unique<NWException>(
        NWException(NWException(std::string("inner")), NWStringIdVar(NWStringID(&mReadyId, "ERR_B"), NWStringVar())));
    const NWException copy(*original);
    NWException assigned;
    assigned = *original;
    // Taken before the reset, as the original cannot be asked afterwards.
    const std::string expected = original->ToString();
    // From here on, a copy that merely pointed at the original's causes would read freed memory.
    original.reset();
    EXPECT_EQ(copy.ToString(), expected);
    EXPECT_EQ(assigned.ToString(), expected);
    EXPECT_EQ(copy.GetCauses().size(), 1u);
}

TEST_F(ExceptionTest, UtilsExceptionIsCaughtAsTheProgramWideOne)
{
    try
    {
        throw NUtils::NWUtilsException(&mReady, "ERR_B");
    }
    catch (const NWException& caught)
    {
        // The handler names the base class, and the id must still be the one given to the derived
        // exception.
        EXPECT_EQ(caught.GetMessage().GetId().ToString(), "VQX_READY_ERR_B");
        return;
    }
    FAIL() << "not caught";
}

TEST_F(ExceptionTest, DebugPrintShowsDirectCausesOnly)
{
    // Three levels deep, so that the innermost text can be seen to be absent from the output:
    // outer prints itself and middle, but not "deep".
    const NWException innermost(std::string("deep"));
    const NWException middle(innermost, NWStringIdVar(NWStringID(&mReadyId, "LEVEL"), NWStringVar("N", "2")));
    const NWException outer(middle, NWStringIdVar(NWStringID(&mReadyId, "LEVEL"), NWStringVar("N", "1")));
    testing::internal::CaptureStdout();
    outer.DebugPrint();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Exception ID = VQX_READY_LEVEL TEXT = Level 1\n"
                                                      ">>>Exception ID = VQX_READY_LEVEL TEXT = Level 2\n");
}

// The English text for a log is asked for explicitly; the operator's language, which other
// threads read at the same moment, stays as it is.
TEST_F(ExceptionTest, EnglishTextWithoutSwitchingTheOperatorsLanguage)
{
    const NWException failure(NWStringID(&mReadyId, "ERR_B"), NWStringVar("SIDE", "left"));
    // Any language other than English would do; it lets the test tell the requested language from
    // the current one.
    NWTranslator::mCurrentLanguage = NWTranslator::LANG_IT;
    EXPECT_EQ(failure.GetStringTranslated(NWTranslator::LANG_EN), "Blocking failed on left.");
    EXPECT_EQ(NWTranslator::mCurrentLanguage, NWTranslator::LANG_IT);
    // The same exception still follows the current language here, so the English request before it
    // left no trace.
    EXPECT_EQ(failure.GetStringTranslatedForUI(), "#Blocking failed on left.#");
}

} // namespace
