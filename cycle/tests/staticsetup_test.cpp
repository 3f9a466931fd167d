/*
 * Checks that fixed tables and constants of the log, translator and base64 code already hold their
 * values, without calling a setup function first.
 */
#include <gtest/gtest.h>

#include <string>

#include "NBackup.h"
#include "NBase64.h"
#include "NLog.h"
#include "NWTranslator.h"

namespace
{
// What main finds in place before anything else is built.
TEST(StaticSetupTest, TablesAreInPlaceBeforeAnythingIsBuilt)
{
    EXPECT_EQ(std::string(NLog::mLogPath), "logs/");
    EXPECT_EQ(NLog::GetLogFileName(NLog::LOG_TEST_SCREEN), "logs/test screen.log");
    EXPECT_EQ(std::string(NLog::mLogFileName[NLog::LOG_PVT_SENDER]), "pvt_sender");
    const char* const codes[] = {"en", "fr", "de", "it", "es", "pt", "zh", "ko", "el", "jp"};
    // The loop runs to LANG_COUNT, so codes needs an entry for each language, in the same order as
    // mLanguageID.
    for (int i = 0; i < NUtils::NWTranslator::LANG_COUNT; ++i)
        EXPECT_STREQ(NUtils::NWTranslator::mLanguageID[i], codes[i]);
    EXPECT_TRUE(gName.empty());
    EXPECT_STREQ(NUtils::base64_chars, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
}
} // namespace
