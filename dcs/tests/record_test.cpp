/*
 * Checks the layers a DCS line passes through, from trimming and splitting text, through labels
 * and field values, to whole records and the two kinds built from parameters. A record keeps the
 * line it was decoded from beside its parsed values, and ToString builds a normalized line from
 * the values. The two can therefore differ, and a copy has the values without the raw line.
 * Unreadable numbers yield defaults, while a value index outside the list throws.
 */
#include <cfloat>
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DCS2STR.h"
#include "DcsTestSupport.h"
#include "NBoolParam.h"
#include "NDcsElement.h"
#include "NDcsFieldValue.h"
#include "NDcsLabel.h"
#include "NDcsRecord.h"
#include "NDcsRecordChiral.h"
#include "NDcsRecordNonChiral.h"
#include "NDoubleParam.h"
#include "NIntParam.h"
#include "NStringParam.h"

using DcsTest::ThrownId;

namespace
{
// Copies the field texts in order, so that a whole record can be compared at once and a missing or
// additional value shows.
std::vector<std::string> Values(const NDcsRecord& record)
{
    std::vector<std::string> values;
    for (std::size_t i = 0; i < record.GetValueCount(); ++i)
        values.push_back(record.GetValue(static_cast<int>(i))->Get());
    return values;
}

using Strings = std::vector<std::string>;
} // namespace

TEST(ElementTest, TrimTakesOnlySpaces)
{
    EXPECT_EQ(NDcsElement::Trim("  a b  "), "a b");
    EXPECT_EQ(NDcsElement::Trim("\ta\r\n"), "\ta\r\n");
    EXPECT_EQ(NDcsElement::Trim("   "), "");
}

TEST(ElementTest, SplitAtSemicolonKeepsEmptyFieldsButOneTrailing)
{
    // The text is trimmed as a whole before it is cut, so " a ; b " keeps the blanks next to the
    // semicolon. Inner empty pieces count, several trailing separators leave one empty piece, and
    // empty text still gives two.
    const struct
    {
        const char* text;
        Strings pieces;
    } cases[] = {
        {"a;;b", {"a", "", "b"}}, {";a", {"", "a"}}, {"a;", {"a", ""}}, {"a;;", {"a", ""}},
        {"", {"", ""}},           {";", {"", ""}},   {";;", {"", ""}},  {" a ; b ", {"a ", " b"}},
    };
    for (const auto& c : cases)
    {
        // The old entry shows that Split replaces the contents of the list and does not append to
        // them.
        Strings list{"stale"};
        EXPECT_EQ(NDcsElement::Split(c.text, ";", list), c.pieces.size()) << c.text;
        EXPECT_EQ(list, c.pieces) << c.text;
    }
}

TEST(ElementTest, SplitAtLineEndsDropsEmptyLines)
{
    Strings list;
    // CR and LF each act as a separator here. Unlike the split at semicolons, runs of them produce
    // no empty pieces.
    EXPECT_EQ(NDcsElement::Split("\r\nA=1\r\n\r\nB=2\nC=3\r", NDcsElement::mEOL, list), 3u);
    EXPECT_EQ(list, (Strings{"A=1", "B=2", "C=3"}));
}

TEST(ElementTest, RemoveSpecialCharsDropsFramingAndTrailingNuls)
{
    using namespace DcsTest;
    EXPECT_EQ(NDcsElement::RemoveSpecialChars(std::string(1, FS) + "A=1\r\n" + RS + "CRC=5\r\n" + GS),
              "A=1\r\nCRC=5\r\n");
    EXPECT_EQ(NDcsElement::RemoveSpecialChars(std::string("A=1") + RS + RS + "2\x1A" + std::string(2, '\0')), "A=12");
    // Only NULs at the end are removed; one in the middle is data. The length is given because a
    // literal would otherwise end at the NUL.
    EXPECT_EQ(NDcsElement::RemoveSpecialChars(std::string("A\0B", 3)), std::string("A\0B", 3));
}

TEST(LabelTest, HeldTrimmedAndUpperCase)
{
    NDcsLabel label;
    label.Set("  dbl ");
    EXPECT_EQ(label.Get(), "DBL");
    // The argument is normalized in the same way as the stored label, and the whole label must
    // match, so "DB" does not match "DBL".
    EXPECT_TRUE(label.Is(" dbl "));
    EXPECT_FALSE(label.Is("DB"));
}

TEST(FieldValueTest, GetIntReadsOnlyPlainIntegersAndSaturates)
{
    // Apart from blanks around it the whole text must be an integer, so "12.5" gives 0 and not 12.
    // Too large numbers stop at the limits of int instead of wrapping. A result of 0 does not tell
    // bad text from a real 0.
    const struct
    {
        const char* text;
        int value;
    } cases[] = {
        {"12", 12},
        {"-7", -7},
        {"+3", 3},
        {" 42 ", 42},
        {"12.5", 0},
        {"?", 0},
        {"A1", 0},
        {"", 0},
        {"-", 0},
        {"+-1", 0},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", INT_MAX},
        {"-2147483649", INT_MIN},
        {"99999999999999999999999999", INT_MAX},
        {"-99999999999999999999999999", INT_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NDcsFieldValue(c.text).GetInt(), c.value) << c.text;
}

TEST(FieldValueTest, GetCharAndGetFloat)
{
    EXPECT_EQ(NDcsFieldValue("?").GetChar(), '?');
    EXPECT_EQ(NDcsFieldValue("D").GetChar(), 'D');
    // Only a single letter or "?" counts as a character; longer text, digits and signs give NUL.
    EXPECT_EQ(NDcsFieldValue("DD").GetChar(), '\0');
    EXPECT_EQ(NDcsFieldValue("-").GetChar(), '\0');
    EXPECT_EQ(NDcsFieldValue("7").GetChar(), '\0');

    EXPECT_DOUBLE_EQ(NDcsFieldValue("1.5").GetFloat(), 1.5);
    // Unlike GetInt, GetFloat accepts a number followed by other text and uses the leading part.
    EXPECT_DOUBLE_EQ(NDcsFieldValue("2.5mm").GetFloat(), 2.5);
    EXPECT_DOUBLE_EQ(NDcsFieldValue("?").GetFloat(), 0.0);
    EXPECT_DOUBLE_EQ(NDcsFieldValue("").GetFloat(), 0.0);
    // Outside numbers must never turn into infinities or NaN inside the job.
    EXPECT_DOUBLE_EQ(NDcsFieldValue("1e999").GetFloat(), DBL_MAX);
    EXPECT_DOUBLE_EQ(NDcsFieldValue("-1e999").GetFloat(), -DBL_MAX);
    EXPECT_DOUBLE_EQ(NDcsFieldValue("nan").GetFloat(), 0.0);
}

TEST(RecordTest, DecodesAndRegeneratesLines)
{
    // Commas separate values just as semicolons do, and regenerating writes semicolons for both,
    // so "1,400" comes back as "1;400". The label ends at the first "=", and later ones belong to
    // the value. A record without a label keeps its value but regenerates to nothing.
    const struct
    {
        const char* line;
        const char* label;
        Strings values;
        const char* regenerated;
    } cases[] = {
        {"  jobx = 12 ; 34  ", "JOBX", {"12", "34"}, "JOBX=12;34"},
        {"TRCFMT=1,400;E;R", "TRCFMT", {"1", "400", "E", "R"}, "TRCFMT=1;400;E;R"},
        {"LABEL=", "LABEL", {"", ""}, "LABEL=;"},
        {"LABEL=;", "LABEL", {"", ""}, "LABEL=;"},
        {"LABEL=5;", "LABEL", {"5", ""}, "LABEL=5;"},
        {"LABEL=5;;", "LABEL", {"5", ""}, "LABEL=5;"},
        {"A=B=C", "A", {"B=C"}, "A=B=C"},
        {"X=1,;3", "X", {"1", "", "3"}, "X=1;;3"},
        {"=5", "", {"5"}, ""},
    };
    for (const auto& c : cases)
    {
        NDcsRecord record(c.line);
        EXPECT_EQ(record.GetLabel()->Get(), c.label) << c.line;
        EXPECT_EQ(Values(record), c.values) << c.line;
        EXPECT_EQ(record.ToString(), c.regenerated) << c.line;
        // The raw line keeps the blanks, commas and lower case exactly as received, whatever the
        // normalized form looks like.
        EXPECT_EQ(record.GetRawLine(), c.line);
    }
}

// Values are trimmed where commas and semicolons cut them, and a line decoded
// into a record adds its values to those there; a trace line of a thousand
// values keeps them all, in order.
TEST(RecordTest, CommaPartsAreTrimmedAndLinesAddValues)
{
    NDcsRecord record(" X = 1 , 2 ;  , 3 ; 4 ");
    EXPECT_EQ(Values(record), (Strings{"1", "2", "", "3", "4"}));
    // Text without "=" is taken here as more values for the existing label. The comma at the end
    // adds an empty value, so the count grows from five to eight.
    record.DecodeLine("5;6 ,");
    EXPECT_EQ(Values(record), (Strings{"1", "2", "", "3", "4", "5", "6", ""}));
    EXPECT_EQ(record.GetLabel()->Get(), "X");

    std::string line = "R=";
    Strings values;
    for (int i = 0; i < 1000; ++i)
    {
        values.push_back(std::to_string(2000 + i));
        line += (i > 0 ? ";" : "") + values.back();
    }
    EXPECT_EQ(Values(NDcsRecord(line)), values);
}

TEST(RecordTest, BareLabelHasNoValuesAndNoRawLine)
{
    // Without "=" the text is taken as a label only. That differs from "JOB=", which decodes into
    // two empty values.
    NDcsRecord record("job");
    EXPECT_EQ(record.GetLabel()->Get(), "JOB");
    EXPECT_EQ(record.GetValueCount(), 0u);
    EXPECT_EQ(record.GetRawLine(), "");
    EXPECT_EQ(record.ToString(), "JOB=");
}

TEST(RecordTest, ValueAccessOutsideTheListIsRefused)
{
    // HasValue asks whether a field carries information: empty and "?" do not, but "0" does.
    // Outside the list it returns false, where GetValue throws, so it can serve as a check before
    // GetValue.
    NDcsRecord record("A=;?;0");
    EXPECT_FALSE(record.HasValue(0));
    EXPECT_FALSE(record.HasValue(1));
    EXPECT_TRUE(record.HasValue(2));
    EXPECT_FALSE(record.HasValue(3));
    EXPECT_FALSE(record.HasValue(-1));
    EXPECT_EQ(ThrownId([&] { record.GetValue(3); }), "NDcsRecord/ERR_INVALID_INDEX");
    EXPECT_EQ(ThrownId([&] { record.GetValue(-1); }), "NDcsRecord/ERR_INVALID_INDEX");
    EXPECT_EQ(record.GetValueCount(), 3u);
}

TEST(RecordTest, CopyTakesLabelAndValuesButNoRawLine)
{
    const NDcsRecord source("SEGHT=20;21");
    const NDcsRecord copy(source);
    EXPECT_EQ(copy.ToString(), "SEGHT=20;21");
    EXPECT_EQ(copy.GetRawLine(), "");
}

// Blanks, "," and ";" are coded bytes in a binary trace text.
TEST(RecordTest, BinaryValueIsKeptByteForByte)
{
    // Built in parts so that the NUL in the middle does not end the text. The blanks at both ends
    // would be lost if the value were trimmed.
    const std::string bytes = std::string(" a,b;c=d ") + '\0' + "  ";
    // The second argument keeps everything after the first "=" as one value, with no trimming and
    // no cutting at commas or semicolons.
    NDcsRecord received("R=" + bytes, true);
    EXPECT_EQ(received.GetLabel()->Get(), "R");
    ASSERT_EQ(received.GetValueCount(), 1u);
    EXPECT_EQ(received.GetValue(0)->Get(), bytes);
    EXPECT_EQ(received.GetBinaryValue(), bytes);
    EXPECT_EQ(received.ToString(), "R=" + bytes);
    EXPECT_EQ(NDcsRecord(received).ToString(), "R=" + bytes);

    // A working record rebuilt from the raw line still finds the bytes there.
    EXPECT_EQ(NDcsRecord(received.GetRawLine()).GetBinaryValue(), bytes);

    NDcsRecord written("A");
    // Fills the raw line as well as the value, so a record made from a bare label afterwards has
    // both.
    written.SetBinaryValue(bytes);
    EXPECT_EQ(written.GetRawLine(), "A=" + bytes);
    EXPECT_EQ(written.ToString(), "A=" + bytes);
}

TEST(RecordChiralTest, FormatRecordWritesEqualSidesOnceWhenAllowed)
{
    // The flag allows a single value to stand for two equal sides. With two different sides, or
    // with one empty, the semicolon stays even when it is set.
    NDcsRecordChiral single("LABEL", true);
    NDcsRecordChiral both("LABEL", false);
    EXPECT_EQ(single.FormatRecord("1.5", "1.5"), "LABEL=1.5");
    EXPECT_EQ(both.FormatRecord("1.5", "1.5"), "LABEL=1.5;1.5");
    EXPECT_EQ(single.FormatRecord("", ""), "");
    EXPECT_EQ(single.FormatRecord("", "2"), "LABEL=;2");
    // FormatRecord only returns text. The record has taken no value from the calls above, so it
    // still writes just its label.
    EXPECT_EQ(single.ToString(), "LABEL=");
}

TEST(RecordChiralTest, ParseBuildsTheLineFromParameters)
{
    NDoubleParam right;
    right.Init(1.5, 0.0, 10.0, "Right");
    NDoubleParam left;
    left.Init(2.5, 0.0, 10.0, "Left");
    NDoubleParam same;
    same.Init(1.5, 0.0, 10.0, "Same");

    NDcsRecordChiral record("FCRV", true);
    record.Parse("FCRV", &right, &left);
    EXPECT_EQ(Values(record), (Strings{right.ToString(), left.ToString()}));
    EXPECT_EQ(record.GetRawLine(), "FCRV=" + right.ToString() + ";" + left.ToString());

    NDcsRecordChiral once("FCRV", true);
    // The two parameters are different objects with equal values, so it is the value that decides
    // whether the side is written once.
    once.Parse("FCRV", &right, &same);
    EXPECT_EQ(once.GetRawLine(), "FCRV=" + right.ToString());

    NDcsRecordChiral alone("LIND", false);
    // A null left side becomes an empty field. Its separator is kept, which marks the value as
    // belonging to the right side.
    alone.Parse("LIND", &right, nullptr);
    EXPECT_EQ(alone.GetRawLine(), "LIND=" + right.ToString() + ";");
    EXPECT_EQ(Values(alone), (Strings{right.ToString(), ""}));
}

TEST(RecordNonChiralTest, ParseWritesBooleansAsDigits)
{
    NBoolParam on;
    on.Init(true, "Polish");
    NIntParam number;
    number.Init(3, 0, 10, "Etyp");
    NStringParam text;
    text.Init("A B", "Job");

    NDcsRecordNonChiral polish("POLISH");
    // The boolean goes out as 1 and not as a word, whereas the integer and the text below are
    // written as they are, including the blank inside the text.
    polish.Parse(&on);
    EXPECT_EQ(polish.GetRawLine(), "POLISH=1");

    NDcsRecordNonChiral etyp("ETYP");
    etyp.Parse(&number);
    EXPECT_EQ(etyp.ToString(), "ETYP=3");

    NDcsRecordNonChiral job("JOB");
    job.Parse(&text);
    EXPECT_EQ(job.ToString(), "JOB=A B");
    EXPECT_TRUE(job.IsValid());
}

TEST(Dcs2StrTest, NumbersInTheirFieldForm)
{
    // Doubles are written with at most six significant digits and no trailing zeros. 65.0 becomes
    // "65", while 1234567 is rounded to "1.23457e+06" and so loses its last digit.
    EXPECT_EQ(DCS2STR<int>(-5), "-5");
    EXPECT_EQ(DCS2STR<unsigned int>(4294967295u), "4294967295");
    EXPECT_EQ(DCS2STR<double>(2.5), "2.5");
    EXPECT_EQ(DCS2STR<double>(65.0), "65");
    EXPECT_EQ(DCS2STR<double>(0.1), "0.1");
    EXPECT_EQ(DCS2STR<double>(1234567.0), "1.23457e+06");
    EXPECT_EQ(DCS2STR<double>(0.00001), "1e-05");
}
