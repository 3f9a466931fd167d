/*
 * Checks how traces, the rows of radii and angles around a lens shape, are read from packets and
 * written to them. For reading, lines are framed, received and parsed by NDcsRecordTRCFMT: the
 * format record announces format, point count, spacing and eye, and the radius and angle records
 * after it fill the points in order. Numbers travel in hundredths, as decimal text in format 1 and
 * as coded bytes in formats 2 to 4. For writing, FormatShapeData turns a shape into the same
 * records, and some tests send these back through the reader. The last test covers the shelf
 * height record.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../job/tests/JobTestSupport.h"
#include "DcsJobSupport.h"
#include "DcsTestSupport.h"
#include "NBoolParam.h"
#include "NDcsBinaryTrace.h"
#include "NDcsPacket.h"
#include "NDcsRecordRA.h"
#include "NDcsRecordSHLFH.h"
#include "NDcsRecordTRCFMT.h"
#include "NShape.h"

using namespace DcsTest;

namespace
{
// Traces of the label read from a packet a host framed from the lines.
void ReadTraces(const std::vector<std::string>& lines, NJob::NShape* right, NJob::NShape* left,
                const std::string& label = "TRCFMT", NBoolParam* rightReceived = nullptr,
                NBoolParam* leftReceived = nullptr)
{
    NDcsPacket packet;
    Receive(packet, FrameOf(lines));
    // On failure this leaves the helper, not the test. Exceptions from Parse pass through to the
    // caller, where ThrownId picks them up.
    ASSERT_TRUE(packet.IsValid());
    NDcsRecordTRCFMT(label).Parse(&packet, right, left, rightReceived, leftReceived);
}

std::vector<double> Radii(const NJob::NShape& shape)
{
    std::vector<double> radii;
    for (const NJob::NShapePoint* point : shape.mPoints)
        radii.push_back(point->R.GetValue());
    return radii;
}

std::vector<double> Degrees(const NJob::NShape& shape)
{
    std::vector<double> angles;
    for (const NJob::NShapePoint* point : shape.mPoints)
        angles.push_back(point->A.GetDegrees());
    return angles;
}

// Both vectors must have the same length: the count comes from the radii, and degrees is indexed
// alongside.
void SetPoints(NJob::NShape& shape, const std::vector<double>& radii, const std::vector<double>& degrees)
{
    shape.NumPoints.SetValue(static_cast<int>(radii.size()));
    shape.AllocateStorage();
    for (std::size_t i = 0; i < radii.size(); ++i)
    {
        shape[static_cast<int>(i)].R.SetValue(radii[i]);
        shape[static_cast<int>(i)].A.SetDegrees(degrees[i]);
    }
}

// Makes the value of a binary record as a host would send it, from numbers already in hundredths.
// The result may contain any byte, including NUL and semicolon.
std::string Coded(const std::vector<short>& values, int format)
{
    return Bytes(NDcsBinaryTrace::ConvertToBinaryData(values, format));
}
} // namespace

TEST(TraceReadTest, EvenTraceForBothEyesGivesTheLeftEyeItsMirrorImage)
{
    NJob::NShape right("Right", nullptr);
    NJob::NShape left("Left", nullptr);
    NBoolParam rightReceived;
    NBoolParam leftReceived;
    rightReceived.Init(false, "R");
    leftReceived.Init(false, "L");
    // The letter B addresses both eyes while the record carries the right one. E means no angles
    // are sent, so four points are placed 360 / 4 = 90 degrees apart.
    ReadTraces({"TRCFMT=1;4;E;B;F", "R=2500;2510;2520;2530"}, &right, &left, "TRCFMT", &rightReceived, &leftReceived);

    EXPECT_EQ(Radii(right), (std::vector<double>{25.0, 25.1, 25.2, 25.3}));
    EXPECT_EQ(Degrees(right), (std::vector<double>{0.0, 90.0, 180.0, 270.0}));
    // The mirror of 0, 90, 180, 270 degrees about the vertical, from its smallest angle.
    ASSERT_EQ(left.GetNumPoints(), 4);
    // An angle a reflects to 180 - a: 0 and 180 swap places, while 90 and 270 stay. Sorted from 0,
    // the left eye begins with 25.2, which the right eye has at 180 degrees.
    EXPECT_EQ(Radii(left), (std::vector<double>{25.2, 25.1, 25.0, 25.3}));
    EXPECT_TRUE(rightReceived.GetValue());
    EXPECT_TRUE(leftReceived.GetValue());
}

TEST(TraceReadTest, FormatRecordsThatCountNoneAreSkippedWithTheirValues)
{
    for (const char* field : {"0", "?", ""})
    {
        SCOPED_TRACE(std::string("format field \"") + field + "\"");
        NJob::NShape right("Right", nullptr);
        // The first format record announces three points and the second two. A result of two
        // points at 20 and 21 shows that neither the first record nor its values were used.
        ReadTraces({std::string("TRCFMT=") + field + ";3;E;R;F", "R=1000;1000;1000", "TRCFMT=1;2;E;R;F", "R=2000;2100"},
                   &right, nullptr);
        EXPECT_EQ(Radii(right), (std::vector<double>{20.0, 21.0}));
    }
}

TEST(TraceReadTest, PointCountComesOnlyWithAllFiveFields)
{
    // Without the fifth field no points are made, so the values have nowhere to go.
    NJob::NShape right("Right", nullptr);
    // The record lacks its last field, so the announced count of 4 is not taken over, and the
    // first radius already finds no point.
    EXPECT_EQ(ThrownId([&] {
                  ReadTraces({"TRCFMT=1;4;E;R", "R=2500;2500;2500;2500"}, &right, nullptr);
              }),
              "NShape/ERR_SHAPE_POINT_OUT_OF_RANGE");
    EXPECT_EQ(right.GetNumPoints(), 0);

    // A trace that had points takes the values into them.
    NJob::NShape filled("Filled", nullptr);
    SetPoints(filled, {1.0, 1.0, 1.0, 1.0}, {0.0, 10.0, 20.0, 30.0});
    ReadTraces({"TRCFMT=1;4;E;R", "R=2500;2500;2500;2500"}, &filled, nullptr);
    EXPECT_EQ(Radii(filled), (std::vector<double>{25.0, 25.0, 25.0, 25.0}));

    // More values than points: those before the missing point stay applied.
    NJob::NShape shorter("Shorter", nullptr);
    // Three values meet two points. The first two are stored before the third raises the error, so
    // a caller that catches it is left with a partly filled trace.
    EXPECT_EQ(ThrownId([&] {
                  ReadTraces({"TRCFMT=1;2;E;R;F", "R=2500;2600;2700"}, &shorter, nullptr);
              }),
              "NShape/ERR_SHAPE_POINT_OUT_OF_RANGE");
    EXPECT_EQ(Radii(shorter), (std::vector<double>{25.0, 26.0}));
}

TEST(TraceReadTest, PointCountAboveTheCapIsRefusedBeforeAnyPointIsMade)
{
    NJob::NShape right("Right", nullptr);
    // The shape starts with three points to show that the refusal comes before the old ones are
    // touched: points and count are the same afterwards.
    SetPoints(right, {20.0, 21.0, 22.0}, {0.0, 120.0, 240.0});
    EXPECT_EQ(ThrownId([&] {
                  ReadTraces({"TRCFMT=1;10001;E;R;F", "R=2500"}, &right, nullptr);
              }),
              "NShape/ERR_SHAPE_TOO_MANY_POINTS");
    EXPECT_EQ(Radii(right), (std::vector<double>{20.0, 21.0, 22.0}));
    EXPECT_EQ(right.NumPoints.GetValue(), 3);
}

TEST(TraceReadTest, RadiusRunsStopAtAnotherLabelAndAtUnknownValues)
{
    NJob::NShape right("Right", nullptr);
    // The 2600 behind the question mark is dropped, so 2700 goes to point 1 and not to point 2.
    // The R record behind DBL is ignored.
    ReadTraces({"TRCFMT=1;5;E;R;F", "R=2500;?;2600", "R=2700", "DBL=18", "R=1000"}, &right, nullptr);
    ASSERT_EQ(right.GetNumPoints(), 5);
    // "?" ends the record; the next record goes on with the next point; after DBL
    // the run is over, so points 2 to 4 keep no radius.
    EXPECT_DOUBLE_EQ(right.mPoints[0]->R.GetValue(), 25.0);
    EXPECT_DOUBLE_EQ(right.mPoints[1]->R.GetValue(), 27.0);
    for (int i = 2; i < 5; ++i)
        EXPECT_FALSE(right.mPoints[i]->R.IsValid()) << i;
}

TEST(TraceReadTest, RadiusTextsAndTheFrameRadiusCheck)
{
    // Each text is read once as a frame radius and once as a shelf radius. "25.5" and "abc" are no
    // whole numbers and give 0. A frame refuses 0 and anything above 45.00, so 4500 passes and
    // 4501 does not, while a shelf accepts both. A negative radius is invalid in either. The
    // eleven nines stop at the largest 32-bit integer, 2147483647, which is 21474836.47.
    const struct
    {
        const char* text;
        double radius;
        bool validInFrame;
        bool validInShelf;
    } cases[] = {
        {"+2500", 25.0, true, true},  {"-100", -1.0, false, false},
        {"25.5", 0.0, false, true},   {"4500", 45.0, true, true},
        {"4501", 45.01, false, true}, {"0", 0.0, false, true},
        {"abc", 0.0, false, true},    {"99999999999", 21474836.47, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        NJob::NShape frame("Frame", nullptr);
        ReadTraces({"TRCFMT=1;1;E;R;F", std::string("R=") + c.text}, &frame, nullptr);
        NJob::NShape shelf("Shelf", nullptr);
        ReadTraces({"SHLFFMT=1;1;E;R;F", std::string("S=") + c.text}, &shelf, nullptr, "SHLFFMT");
        // The raw value is compared because several of these radii are flagged invalid, and the
        // number stored behind the flag matters too.
        EXPECT_DOUBLE_EQ(frame.mPoints[0]->R.GetRawValue(), c.radius);
        EXPECT_DOUBLE_EQ(shelf.mPoints[0]->R.GetRawValue(), c.radius);
        EXPECT_EQ(frame.mPoints[0]->R.IsValid(), c.validInFrame);
        EXPECT_EQ(shelf.mPoints[0]->R.IsValid(), c.validInShelf);
    }
}

// A trace read from a host, into new points or into the spare points of an
// earlier job, ends as a trace whose points took each value through their
// parameters: every value and flag, changes left pending included.
TEST(TraceReadTest, PointsEndAsPointsThatTookEachValueInTurn)
{
    std::vector<short> radii;
    std::vector<short> angles;
    for (int i = 0; i < 60; ++i)
    {
        // Every 13th radius is one that a frame refuses: 0 at index 0, then 46.13, 46.26, 46.39
        // and 46.52. The others run from 20.17 to 30.03.
        radii.push_back(static_cast<short>(i % 13 == 0 ? (i == 0 ? 0 : 4600 + i) : 2000 + 17 * i));
        // Index 55 gives 33000, which does not fit a signed short but must still be read as 330
        // degrees. From index 56 on the angles are negative: 33600 - 40000 = -6400, or -64
        // degrees.
        angles.push_back(static_cast<short>(i * 600 - (i > 55 ? 40000 : 0)));
    }
    std::string decimalRadii = "R=";
    for (std::size_t i = 0; i < radii.size(); ++i)
        decimalRadii += std::to_string(radii[i]) + (i + 1 < radii.size() ? ";" : "");
    // One job with coded radii and angles, one with coded radii at even spacing, and one in
    // decimal text.
    const std::vector<std::vector<std::string>> jobs = {
        {"TRCFMT=4;60;U;R;F", "R=" + Coded(radii, 4), "A=" + Coded(angles, 4)},
        {"TRCFMT=2;60;E;R;F", "R=" + Coded(radii, 2)},
        {"TRCFMT=1;60;E;R;F", decimalRadii},
    };
    for (std::size_t job = 0; job < jobs.size(); ++job)
    {
        NJob::NShape read("EdgeTrace", nullptr);
        // The second round reads into the same shape again, so its points already carry values and
        // flags from the first.
        for (int round = 0; round < 2; ++round)
        {
            const std::string at = "job " + std::to_string(job) + ", round " + std::to_string(round) + ": ";
            ReadTraces(jobs[job], &read, nullptr);
            NJob::NShape written("EdgeTrace", nullptr);
            written.NumPoints.SetValue(60);
            written.AllocateStorage();
            for (int i = 0; i < 60; ++i)
            {
                NJob::NShapePoint& point = written[i];
                // The cast to unsigned short recovers the 16 bits as they were sent, before the
                // hundredths are scaled.
                point.R.SetValue(static_cast<unsigned short>(radii[static_cast<std::size_t>(i)]) / 100.0);
                // Repeats the reader's frame check by hand: the radius keeps its value and loses
                // its valid flag.
                if (point.R.GetValue() == 0.0 || point.R.GetValue() > NDcsRecordTRCFMT::MAX_FRAME_RADIUS)
                    point.R.SetValid(false);
            }
            // The first job takes its angles from the coded values, the two even ones from the
            // index in steps of 6 degrees.
            for (int i = 0; i < 60; ++i)
                written[i].A.SetDegrees(job == 0 ? NDcsRecordRA::BinaryAngleDegrees(
                                                       static_cast<unsigned short>(angles[static_cast<std::size_t>(i)]))
                                                 : i * 360.0 / 60);
            JobTest::ExpectSamePoints(read, written, at);
            // Reading must leave the shape marked for recalculation, in the second round as well.
            EXPECT_TRUE(read.mNeedsRecalculate.load()) << at;
        }
    }
}

TEST(TraceReadTest, AngleRecordsWinOverTheSpacingLetter)
{
    for (const char* spacing : {"U", "E"})
    {
        SCOPED_TRACE(spacing);
        NJob::NShape right("Right", nullptr);
        // Even with the letter E the sent angles count: 9050 is 90.5 and -2700 is -27, not the 120
        // and 240 of even spacing. The second A record continues with the next point.
        ReadTraces({std::string("TRCFMT=1;3;") + spacing + ";R;F", "R=2000;2100;2200", "A=0;9050", "A=-2700"}, &right,
                   nullptr);
        EXPECT_EQ(Degrees(right), (std::vector<double>{0.0, 90.5, -27.0}));
    }
}

TEST(TraceReadTest, BinaryTextsMustHoldTheirPoints)
{
    const std::vector<short> four = {2500, 2510, 2520, 2530};
    for (int format = 2; format <= 4; ++format)
    {
        SCOPED_TRACE(format);
        const std::string trcfmt = "TRCFMT=" + std::to_string(format) + ";4;E;R;F";
        NJob::NShape right("Right", nullptr);
        // Two coded values against an announced count of four. In each binary format this must end
        // in an error instead of a half-read trace.
        const std::string tooShort = Coded({2500, 2510}, format);
        EXPECT_EQ(ThrownId([&] {
                      ReadTraces({trcfmt, "R=" + tooShort}, &right, nullptr);
                  }),
                  "NDcsBinaryTrace/ERR_BINARY_TRACE_TRUNCATED");

        // Values past the announced count are not read.
        std::vector<short> five = four;
        five.push_back(3000);
        ReadTraces({trcfmt, "R=" + Coded(five, format)}, &right, nullptr);
        EXPECT_EQ(Radii(right), (std::vector<double>{25.0, 25.1, 25.2, 25.3}));
    }
}

// Coded bytes that look like blanks, commas and semicolons are data: the radii
// code to 0x20, 0x2C and 0x3B in every format, the angles to NUL and a blank at
// the end of the line.
TEST(TraceReadTest, BinaryTextsComeBackByteForByte)
{
    NJob::NShape sent("Sent", nullptr);
    // In hundredths the radii are 2848, 3628 and 2363, or 0x0B20, 0x0E2C and 0x093B. The last
    // angle is 8192, or 0x2000, made of a NUL and a blank. A reader that trims or splits binary
    // values as it does text would damage them.
    SetPoints(sent, {28.48, 36.28, 23.63}, {0.0, 112.96, 81.92});
    for (int format = 2; format <= 4; ++format)
    {
        SCOPED_TRACE(format);
        NDcsPacket written;
        NDcsRecordTRCFMT("TRCFMT").FormatShapeData(&written, &sent, "R",
                                                   static_cast<NDcsRecordTRCFMT::NTraceFormat>(format));
        const std::string radii = written.findRecord("R")->GetBinaryValue();
        const std::string angles = written.findRecord("A")->GetBinaryValue();
        // Makes sure that the test data still produces the awkward bytes. Without them the
        // comparisons below would pass and prove nothing.
        for (const char byte : {' ', ',', ';'})
            ASSERT_NE(radii.find(byte), std::string::npos) << "no byte " << static_cast<int>(byte);
        ASSERT_EQ(angles.back(), ' ');
        ASSERT_NE(angles.find('\0'), std::string::npos);

        NDcsPacket received;
        Receive(received, written.ToFrame());
        ASSERT_TRUE(received.IsValid());
        NJob::NShape fromLink("FromLink", nullptr);
        NDcsRecordTRCFMT("TRCFMT").Parse(&received, &fromLink, nullptr, nullptr, nullptr);
        EXPECT_EQ(Radii(fromLink), Radii(sent));
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(Degrees(fromLink)[i], Degrees(sent)[i], 1e-9);

        TempFolder folder;
        // The packet that came over the link is stored, so the bytes have to survive the frame and
        // the file one after the other.
        received.WritePacket(folder.Path("job.job"), false);
        NDcsPacket file;
        file.ReadPacket(folder.Path("job.job"));
        NJob::NShape fromFile("FromFile", nullptr);
        NDcsRecordTRCFMT("TRCFMT").Parse(&file, &fromFile, nullptr, nullptr, nullptr);
        EXPECT_EQ(Radii(fromFile), Radii(sent));
    }
}

TEST(TraceReadTest, NegativeBinaryAnglesComeBackNegative)
{
    // -0.5 and -180 degrees travel as 65486 and 47536; 327.68 to 360 degrees stay positive.
    EXPECT_DOUBLE_EQ(NDcsRecordRA::BinaryAngleDegrees(65486.0), -0.5);
    // 47536 - 65536 is -18000, hence -180 degrees. The next line shows that 36000 is not wrapped,
    // so a full turn remains positive although it exceeds the signed 16-bit range.
    EXPECT_DOUBLE_EQ(NDcsRecordRA::BinaryAngleDegrees(47536.0), -180.0);
    EXPECT_DOUBLE_EQ(NDcsRecordRA::BinaryAngleDegrees(36000.0), 360.0);
    EXPECT_DOUBLE_EQ(NDcsRecordRA::BinaryAngleDegrees(32768.0), 327.68);
    // Differential steps are added without wrapping.
    EXPECT_DOUBLE_EQ(NDcsRecordRA::BinaryAngleDegrees(65636.0), 1.0);
    // A sum that is already negative is just scaled.
    EXPECT_DOUBLE_EQ(NDcsRecordRA::BinaryAngleDegrees(-100.0), -1.0);
}

TEST(TraceWriteTest, DecimalRecordsHoldTenValuesEach)
{
    NJob::NShape shape("Shape", nullptr);
    std::vector<double> radii(25, 20.0);
    std::vector<double> degrees;
    // Steps of 14 degrees, with the fourth point moved from 42 to 42.5, so the spacing is uneven
    // and angle records are needed.
    for (int i = 0; i < 25; ++i)
        degrees.push_back(i * 14.0 + (i == 3 ? 0.5 : 0.0));
    // These last values show the rounding to hundredths: 20.004 becomes 2000 and -1.234 becomes
    // -123.
    radii[24] = 20.004;
    degrees[24] = -1.234;
    SetPoints(shape, radii, degrees);

    NDcsPacket packet;
    NDcsRecordTRCFMT("SHLFFMT").FormatShapeData(&packet, &shape, "L", NDcsRecordTRCFMT::FORMAT_DECIMAL);
    const std::vector<std::string> lines = Lines(packet);
    // One format record, then 25 radii and 25 angles, each split into records of 10, 10 and 5.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "SHLFFMT=1;25;U;L;F");
    for (std::size_t i : {1u, 2u, 4u, 5u})
        EXPECT_EQ(packet.GetRecord(i)->GetValueCount(), 10u) << lines[i];
    EXPECT_EQ(lines[3], "S=2000;2000;2000;2000;2000");
    // The third angle record starts at point 20: 20 * 14 = 280 degrees, written as 28000.
    EXPECT_EQ(lines[6], "SA=28000;29400;30800;32200;-123");
    for (std::size_t i = 0; i < packet.GetRecordCount(); ++i)
        EXPECT_EQ(packet.GetRecord(i)->GetRawLine(), lines[i]);
}

TEST(TraceWriteTest, SpacingLetters)
{
    // E requires equal steps and a start at 0; the same steps from 10 give U. U also covers angles
    // that run one way, up or down, and C those that change direction.
    const struct
    {
        const char* name;
        std::vector<double> degrees;
        const char* letter;
    } cases[] = {
        {"even from 0", {0.0, 90.0, 180.0, 270.0}, "E"},
        {"rising", {0.0, 80.0, 180.0, 270.0}, "U"},
        {"falling", {270.0, 180.0, 80.0, 0.0}, "U"},
        {"turning back", {0.0, 80.0, 60.0, 270.0}, "C"},
        {"even but not from 0", {10.0, 100.0, 190.0, 280.0}, "U"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        NJob::NShape shape("Shape", nullptr);
        SetPoints(shape, std::vector<double>(c.degrees.size(), 20.0), c.degrees);
        EXPECT_EQ(NDcsRecordTRCFMT::SpacingLetter(&shape), c.letter);
        NDcsPacket packet;
        NDcsRecordTRCFMT("TRCFMT").FormatShapeData(&packet, &shape, "R", NDcsRecordTRCFMT::FORMAT_PACKED);
        // With E the format record and the radii are enough. Both other letters need a third
        // record for the angles.
        EXPECT_EQ(packet.GetRecordCount(), std::string(c.letter) == "E" ? 2u : 3u);
    }
}

TEST(TraceWriteTest, UnknownBinaryFormatFailsAfterTheFormatRecord)
{
    NJob::NShape shape("Shape", nullptr);
    SetPoints(shape, {20.0, 21.0}, {0.0, 180.0});
    NDcsPacket packet;
    // 7 is not a trace format. The error comes after the format record was added, so a caller that
    // catches it still has that record in the packet.
    EXPECT_THROW(NDcsRecordTRCFMT("TRCFMT").FormatShapeData(&packet, &shape, "R",
                                                            static_cast<NDcsRecordTRCFMT::NTraceFormat>(7)),
                 NUtils::NWException);
    EXPECT_EQ(Lines(packet), (std::vector<std::string>{"TRCFMT=1;2;E;R;F"}));
}

// The shelf height joins the packet with its line, so a job file keeps it.
TEST(ShelfHeightWriteTest, HeightsOfBothLenses)
{
    Job job;
    job.rightLens.ShelfPostion.HeightAll.SetValue(1.5);
    job.leftLens.ShelfPostion.HeightAll.SetValue(1.5);
    NDcsPacket packet;
    // In spite of its name, Parse writes here: it takes the heights from both lenses and adds a
    // record to the packet.
    NDcsRecordSHLFH("_SHLFH").Parse(&packet, &job.rightLens.ShelfPostion, &job.leftLens.ShelfPostion);
    job.leftLens.ShelfPostion.HeightAll.SetValue(2.125);
    NDcsRecordSHLFH("_SHLFH").Parse(&packet, &job.rightLens.ShelfPostion, &job.leftLens.ShelfPostion);
    // Equal heights are written once, different ones as right and left. The second call adds a
    // record and leaves the first in place. Two decimals are kept, and 2.125 comes out as 2.12.
    EXPECT_EQ(Lines(packet), (std::vector<std::string>{"_SHLFH=1.50", "_SHLFH=1.50;2.12"}));

    TempFolder folder;
    packet.WritePacket(folder.Path("job.job"), false);
    EXPECT_EQ(folder.Read("job.job"), "_SHLFH=1.50\n_SHLFH=1.50;2.12\n");
}
