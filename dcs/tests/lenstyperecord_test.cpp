/*
 * Checks how three record classes move job parameters into DCS lines and back. Writing goes
 * through AddRecord, which builds a record from two parameters inside an NDcsPacket, and the
 * resulting line is compared as text. Reading constructs a record from a line and calls Read on
 * the parameters. For LTYPE and INDEX the two fields are the right and left lens, in that order,
 * while STATUS carries a code and a text. The cases concentrate on sides that are absent, "?" or
 * not a number.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DcsJobSupport.h"
#include "DcsTestSupport.h"
#include "NDcsPacket.h"
#include "NDcsRecordINDEX.h"
#include "NDcsRecordLTYPE.h"
#include "NDcsRecordSTATUS.h"
#include "NIntParam.h"
#include "NStringParam.h"

using namespace DcsTest;

namespace
{
// Puts both values into the Type parameters of a fresh Job, so no bits carry over between calls,
// and returns the raw line of the one record written.
std::string LensTypeLine(int right, int left)
{
    Job job;
    job.rightLens.Type.SetValue(right);
    job.leftLens.Type.SetValue(left);
    NDcsPacket packet;
    AddRecord<NDcsRecordLTYPE>(packet, "LTYPE", &job.rightLens.Type, &job.leftLens.Type);
    return packet.GetRecord(0)->GetRawLine();
}
} // namespace

TEST(LensTypeTest, ValuesWriteTheirCodeWords)
{
    EXPECT_EQ(LensTypeLine(4, 1), "LTYPE=PR;SV");
    EXPECT_EQ(LensTypeLine(4, 4), "LTYPE=PR;PR");
    // The low byte holds the type code and the higher bits add words after it. On the right 2
    // gives BI, 0x100 gives 40 and 0x4000 gives FT; on the left 1 gives SV, 0x100000 gives AS and
    // 0x200000 gives AT.
    EXPECT_EQ(LensTypeLine(2 + 0x100 + 0x4000, 1 + 0x100000 + 0x200000), "LTYPE=BI 40 FT;SV AS AT");
    // The number word is a small field and not two separate flags: 0x100 writes 40, 0x200 writes
    // 60, and both together, 0x300, write the single word 70.
    EXPECT_EQ(LensTypeLine(7 + 0x300 + 0x1000 + 0x8000, 0x2000000 + 5), "LTYPE=NV 70 CT RD;QD OR");
    // Without a type code in the low byte nothing else is written.
    EXPECT_EQ(LensTypeLine(0x100 + 0x4000, 8 + 0x100000), "LTYPE=?;?");
    EXPECT_EQ(LensTypeLine(0, 0x207), "LTYPE=?;NV 60");

    // A side that is no integer parameter stays empty; without any nothing is written.
    Job job;
    job.rightLens.Type.SetValue(3);
    NDcsPacket packet;
    // The record exists even with one usable side, so the separator stays and the left field is
    // empty: "LTYP=TR;". With no usable side the separator goes too.
    AddRecord<NDcsRecordLTYPE>(packet, "LTYP", &job.rightLens.Type, &job.dbl);
    AddRecord<NDcsRecordLTYPE>(packet, "LTYPE", &job.dbl, nullptr);
    EXPECT_EQ(Lines(packet), (std::vector<std::string>{"LTYP=TR;", "LTYPE="}));
}

TEST(LensTypeTest, CodeWordsReadIntoBits)
{
    // Codes of several words in one field combine, so "SV PR" gives 1 and 4, hence 5. Matching is
    // case-sensitive: "pr" adds no bits but still makes the side known with value 0, whereas "?",
    // an empty field or an absent one leaves it unset.
    const struct
    {
        const char* line;
        int right;
        bool rightKnown;
        int left;
        bool leftKnown;
    } cases[] = {
        {"LTYPE=PR;SV", 4, true, 1, true},
        {"LTYPE=BI 40 FT;SV AS AT", 2 + 0x100 + 0x4000, true, 1 + 0x100000 + 0x200000, true},
        // Words are found anywhere in the text.
        {"LTYPE=SV PR;pr", 5, true, 0, true},
        {"LTYPE=?;", 0, false, 0, false},
        {"LTYPE=;SV", 0, false, 1, true},
        {"LTYPE=PR", 4, true, 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        Job job;
        NDcsRecordLTYPE(c.line).Read(&job.rightLens.Type, &job.leftLens.Type);
        EXPECT_EQ(job.rightLens.Type.IsValid(), c.rightKnown);
        EXPECT_EQ(job.rightLens.Type.IsEmpty(), !c.rightKnown);
        // The 0 in the table for an unknown side is only a filler, so the value is compared only
        // where the side was set.
        if (c.rightKnown)
        {
            EXPECT_EQ(job.rightLens.Type.GetValue(), c.right);
        }
        EXPECT_EQ(job.leftLens.Type.IsValid(), c.leftKnown);
        if (c.leftKnown)
        {
            EXPECT_EQ(job.leftLens.Type.GetValue(), c.left);
        }
    }
}

TEST(IndexTest, MissingSidesTakeTheCommonIndex)
{
    // An empty field or "?" takes 1.53, but text that is no number counts as given and reads as
    // 0.0, as "abc" shows.
    const struct
    {
        const char* line;
        double right;
        double left;
    } cases[] = {
        {"TIND=1.6;", 1.6, 1.53},
        {"TIND=1.6;?", 1.6, 1.53},
        {"TIND=?;1.74", 1.53, 1.74},
        {"TIND=abc;1.5", 0.0, 1.5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        NDoubleParam right;
        NDoubleParam left;
        // The start value 1.0 matches no expected result, so a side that Read left alone would be
        // noticed.
        right.Init(1.0, 0.0, 3.0, "TIND");
        left.Init(1.0, 0.0, 3.0, "TIND");
        NDcsRecordINDEX(c.line).Read(&right, &left);
        EXPECT_DOUBLE_EQ(right.GetValue(), c.right);
        EXPECT_DOUBLE_EQ(left.GetValue(), c.left);
    }

    NDoubleParam right;
    right.Init(1.6, 0.0, 3.0, "TIND");
    NDcsPacket packet;
    AddRecord<NDcsRecordINDEX>(packet, "TIND", &right, &right);
    AddRecord<NDcsRecordINDEX>(packet, "TIND", &right, nullptr);
    EXPECT_EQ(Lines(packet), (std::vector<std::string>{"TIND=1.600000;1.600000", "TIND=1.600000;"}));
}

TEST(StatusTest, CodeAndText)
{
    NIntParam code;
    code.Init(0, -10, 10, "Status");
    NStringParam text;
    text.Init("OK", "StatusText");
    NDcsPacket packet;
    AddRecord<NDcsRecordSTATUS>(packet, "STATUS", &code, &text);
    // 99 lies outside the range -10 to 10 given to Init, and the code is then written as "?".
    code.SetValue(99);
    text.SetValue("");
    AddRecord<NDcsRecordSTATUS>(packet, "STATUS", &code, &text);
    // Equal code and text are written once, so 3 and "3" give "STATUS=3" without a separator.
    code.SetValue(3);
    text.SetValue("3");
    AddRecord<NDcsRecordSTATUS>(packet, "STATUS", &code, &text);
    AddRecord<NDcsRecordSTATUS>(packet, "STATUS", nullptr, &text);
    text.SetValue("");
    AddRecord<NDcsRecordSTATUS>(packet, "STATUS", nullptr, &text);
    EXPECT_EQ(Lines(packet),
              (std::vector<std::string>{"STATUS=0;OK", "STATUS=?;", "STATUS=3", "STATUS=;3", "STATUS="}));

    NDcsRecordSTATUS("STATUS=7;Waiting for lens").Read(&code, &text);
    EXPECT_EQ(code.GetValue(), 7);
    EXPECT_EQ(text.GetValue(), "Waiting for lens");
    // Unknown values leave the parameters as they are.
    NDcsRecordSTATUS("STATUS=?;").Read(&code, &text);
    EXPECT_EQ(code.GetValue(), 7);
    EXPECT_EQ(text.GetValue(), "Waiting for lens");
    // Unlike "?", the text "x" is taken as a value and reads as 0, replacing the 7. The null text
    // parameter is accepted.
    NDcsRecordSTATUS("STATUS=x").Read(&code, nullptr);
    EXPECT_EQ(code.GetValue(), 0);
}
