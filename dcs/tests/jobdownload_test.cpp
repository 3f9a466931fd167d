// The job download and upload: whole packets as a lab host sends them fill the
// tray through the site rules and the record classes; the tray goes back into a
// packet for the host; and the blocker's definition block.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DcsHostJob.h"
#include "DcsSiteRules.h"
#include "DcsTestSupport.h"
#include "NDcsInterpreter.h"
#include "NDcsJobFilePath.h"
#include "NDcsPacket.h"
#include "NDcsParser.h"
#include "NLensToolSelection.h"
#include "NToolStore.h"
#include "NTray.h"

using DcsTest::ThrownId;
using NJob::NDrillFeature;
using NJob::NEdgeStyle;
using NJob::NTray;

namespace
{

// A received packet of the given record lines, framed and checked as a link takes it.
std::unique_ptr<NDcsPacket> Received(const std::vector<std::string>& lines)
{
    // The packet is returned even when the validity check fails, because EXPECT records the
    // failure and goes on. A badly framed job therefore shows up here first, followed by whatever
    // the calling test finds wrong in the tray.
    auto packet = std::make_unique<NDcsPacket>();
    DcsTest::Receive(*packet, DcsTest::FrameOf(lines));
    EXPECT_TRUE(packet->IsValid());
    return packet;
}

// The cycle's download: clear the tray keeping the number, then parse.
void Download(NTray& tray, const NDcsPacket& packet)
{
    // The clear has to come before the parse, otherwise values of an earlier job would mix with
    // the new one. It does not empty everything: OnlyAJobNumber shows a frame DBL of 17.0
    // surviving a download that does not carry it. The null argument stands where a host download
    // passes its NDcsInterpreter, so nothing is rewritten on this path.
    tray.ClearData(true);
    packet.Parse(&tray, nullptr);
}

// GoogleTest builds a new fixture for each test, so a tray filled by one test is not seen by the
// next.
class JobDownload : public ::testing::Test
{
protected:
    NTray tray;
};

TEST_F(JobDownload, WholeHostJobFillsTheTray)
{
    // The host job already comes as a complete frame, so it goes straight to the receiver. The
    // ASSERT ends the test on a bad frame instead of reporting dozens of wrong tray values.
    NDcsPacket packet;
    DcsTest::Receive(packet, DcsHostJob::Frame(400));
    ASSERT_TRUE(packet.IsValid());
    Download(tray, packet);

    EXPECT_EQ(tray.Number.GetValue(), "4711");
    EXPECT_EQ(tray.Remarks.GetValue(), "rush order");
    EXPECT_EQ(tray.mFrame.Manufacturer.GetValue(), "AcmeFrames");
    EXPECT_DOUBLE_EQ(tray.mFrame.DBL.GetValue(), 18.0);
    EXPECT_EQ(tray.mFrame.RightEye.mEdgeStyle.Type.GetId(), NEdgeStyle::TYPE_METAL);
    EXPECT_EQ(tray.mFrame.LeftEye.mEdgeStyle.Type.GetId(), NEdgeStyle::TYPE_METAL);
    EXPECT_DOUBLE_EQ(tray.mFrame.LeftEye.Curve.GetValue(), 4.5);
    EXPECT_EQ(tray.mFrame.RightEye.mEdgeStyle.NumSegments.GetValue(), 2);
    EXPECT_EQ(tray.mFrame.LeftEye.mEdgeStyle.NumSegments.GetValue(), 1);

    // The loop takes pointers so that it looks at the tray's own eyes. The 400 points are the
    // count the frame was built with, so neither side may lose or thin out its trace.
    for (NJob::NEye* eye : {&tray.mFrame.RightEye, &tray.mFrame.LeftEye})
    {
        EXPECT_EQ(eye->EdgeTrace.GetNumPoints(), 400);
        EXPECT_TRUE(eye->ReceivedFromHost.GetValue());
        EXPECT_EQ(eye->mDrill.NumFeatures.GetValue(), 2);
    }
    EXPECT_EQ(tray.mFrame.RightEye.mDrill.GetFeature(1).CoordSystem.GetId(), NDrillFeature::COORD_EDGE);
    EXPECT_DOUBLE_EQ(tray.mFrame.LeftEye.mDrill.GetFeature(0).StartX.GetValue(), -10.0);
    EXPECT_EQ(tray.mFrame.LeftEye.mDrill.GetFeature(1).Type.GetId(), NDrillFeature::TYPE_RECT);

    NJob::NLens& right = tray.RightLens;
    NJob::NLens& left = tray.LeftLens;
    // Parse has to leave this flag down when it returns. The refused-record test below checks the
    // same after an exception.
    EXPECT_FALSE(right.DownloadingFromJob.GetValue());
    EXPECT_EQ(right.EdgeShape.GetNumPoints(), 400);
    EXPECT_EQ(left.EdgeShape.mSide, 'L');
    EXPECT_EQ(left.Name.GetValue(), "Lens Two");
    EXPECT_EQ(left.Manufacturer.GetValue(), "Maker");
    // The mask compares just the low byte of the type, so higher bits may be set without failing
    // the test: 0x101 would pass as 1.
    EXPECT_EQ(right.Type.GetValue() & 0xFF, 1);
    EXPECT_TRUE(right.AR.GetValue());
    EXPECT_TRUE(left.GradientTinted.GetValue());
    EXPECT_DOUBLE_EQ(left.FrontCurve.BaseCurve.GetValue(), 5.5);
    EXPECT_DOUBLE_EQ(left.BackCurve.LayoutAxis.GetDegrees(), 80.0);
    EXPECT_DOUBLE_EQ(right.Sphere.GetValue(), -1.25);
    EXPECT_EQ(right.BevelPosition.Type.GetId(), 4);
    EXPECT_EQ(left.BevelPosition.Type.GetId(), 3);
    EXPECT_EQ(right.BevelPosition.EdgeAngle.Type.GetId(), NJob::NEdgeAngle::TYPE_FIXED);
    EXPECT_NEAR(left.BevelPosition.EdgeAngle.Modifier.GetDegrees(), 30.0, 1e-9);
    EXPECT_EQ(left.GrooveAngle.Type.GetId(), NJob::NEdgeAngle::TYPE_DYNAMIC);
    EXPECT_EQ(right.ShelfPostion.Type.GetId(), 8);
    EXPECT_TRUE(right.FrontSB.GetValue());
    EXPECT_TRUE(left.BackSB.GetValue());
    EXPECT_DOUBLE_EQ(right.UserBoxSize.GetValue(), 0.2);
    EXPECT_EQ(left.LMATID.GetValue(), 12);
    EXPECT_DOUBLE_EQ(left.OCHT.GetValue(), 21.0);
    EXPECT_DOUBLE_EQ(left.TIND.GetValue(), 1.6);
    EXPECT_DOUBLE_EQ(left.BCSGIN.GetValue(), 1.2);
    // The received sizes shaped the lens traces once the traces were there.
    right.EdgeShape.Recalculate();
    tray.mFrame.RightEye.EdgeTrace.Recalculate();
    // Both box widths are recalculated before they are compared, since the difference of 0.7 is
    // meaningful just for up-to-date traces. It comes from the sizes applied to the lens outline
    // on top of the frame trace.
    EXPECT_NEAR(right.EdgeShape.mBoxWidth, tray.mFrame.RightEye.EdgeTrace.mBoxWidth + 0.7, 1e-6);
    // Both offsets are decided: the tray's later UpdateDxDy keeps them.
    EXPECT_TRUE(right.Decentration.mDxGiven);
    EXPECT_TRUE(left.Decentration.mDyGiven);
    // The offset is read before the update and compared with exact equality, so even a
    // recalculation that gave nearly the same number would be noticed.
    const double dx = right.BlankToBlockX.GetValue();
    tray.UpdateDxDy();
    EXPECT_EQ(right.BlankToBlockX.GetValue(), dx);
}

TEST_F(JobDownload, ToolRequestsNeedBothToolSelections)
{
    // Both paths are relative and so resolve against the working directory the test is started in.
    NToolStore store("./setup/toolstore/", "./defaults/toolCatalog/", nullptr, nullptr);
    // Each selection is tied to the material and edge type of its own side, through pointers into
    // the fixture's tray.
    NLensToolSelection rightTools(&store, &tray.RightLens.Material, &tray.mFrame.RightEye.mEdgeStyle.Type);
    NLensToolSelection leftTools(&store, &tray.LeftLens.Material, &tray.mFrame.LeftEye.mEdgeStyle.Type);
    tray.mFrame.RightEye.SetToolSelection(&rightTools);
    // At this point just the right eye has a selection. The job does ask for tools, yet the right
    // selection must stay at 0 because the left one is not there.
    const auto packet = DcsHostJob::Packet(36);
    Download(tray, *packet);
    EXPECT_EQ(rightTools._KVZ_FINISH_TOOL.GetValue(), 0);

    // The same packet is parsed once more with both selections in place. Since the right side is
    // filled this time, the earlier 0 came from the missing left selection and not from the
    // packet.
    tray.mFrame.LeftEye.SetToolSelection(&leftTools);
    Download(tray, *packet);
    EXPECT_EQ(rightTools._KVZ_ROUGH_TOOL.GetValue(), 101);
    EXPECT_EQ(leftTools._KVZ_ROUGH_TOOL.GetValue(), 101);
    // The finish tools differ, 202 and 203, while the rough tool is 101 on both sides, so a mix-up
    // of left and right would show here and not in the rough tool.
    EXPECT_EQ(rightTools._KVZ_FINISH_TOOL.GetValue(), 202);
    EXPECT_EQ(leftTools._KVZ_FINISH_TOOL.GetValue(), 203);
    EXPECT_EQ(leftTools._KVZ_BACK_SB_TOOL.GetValue(), 502);
}

TEST_F(JobDownload, OnlyAJobNumber)
{
    // These two values are set beforehand to tell apart what a download without their labels keeps
    // and what it empties: the frame's DBL stays, the lens's sphere goes.
    tray.mFrame.DBL.SetValue(17.0);
    tray.RightLens.Sphere.SetValue(-2.0);
    Download(tray, *Received({"JOB=123"}));
    EXPECT_EQ(tray.Number.GetValue(), "123");
    EXPECT_TRUE(tray.RightLens.Sphere.IsEmpty());
    EXPECT_TRUE(tray.LeftLens.Sphere.IsEmpty());
    EXPECT_DOUBLE_EQ(tray.mFrame.DBL.GetValue(), 17.0) << "a one-value label stays";
    EXPECT_EQ(tray.mFrame.RightEye.EdgeTrace.GetNumPoints(), 0);
    EXPECT_EQ(tray.mFrame.RightEye.mDrill.NumFeatures.GetValue(), 0);
    EXPECT_EQ(tray.RightLens.ShelfPostion.Type.GetId(), 0);
    // An absent label leaves TIND empty. That differs from a side sent as "?", which the
    // LabelRules row for TIND expects to become 1.53.
    EXPECT_TRUE(tray.RightLens.TIND.IsEmpty());
}

TEST_F(JobDownload, LabelRules)
{
    // A row holds the record lines of one small job and the check run on the tray after its
    // download. To cover another label rule, add a row; the loop at the end needs no change.
    struct Case
    {
        std::vector<std::string> mLines;
        std::function<void(NTray&)> mCheck;
    };
    const Case cases[] = {
        {{"FCRV=5.25"},
         [](NTray& t) {
             // A single FCRV value counts for both eyes.
             EXPECT_DOUBLE_EQ(t.mFrame.RightEye.Curve.GetValue(), 5.25);
             EXPECT_DOUBLE_EQ(t.mFrame.LeftEye.Curve.GetValue(), 5.25);
         }},
        {{"SPH=-1.25"},
         [](NTray& t) {
             // A single SPH value belongs to the right lens and is not copied to the left. The
             // next row shows that an explicit "?" for the left has the same result.
             EXPECT_DOUBLE_EQ(t.RightLens.Sphere.GetValue(), -1.25);
             EXPECT_TRUE(t.LeftLens.Sphere.IsEmpty());
         }},
        {{"SPH=-1.25;?"}, [](NTray& t) { EXPECT_TRUE(t.LeftLens.Sphere.IsEmpty()); }},
        // One value for both eyes where the public standard allows it.
        {{"BSIZ=0.5", "CSIZ=1.25"},
         [](NTray& t) {
             EXPECT_DOUBLE_EQ(t.LeftLens.BoxSize.GetValue(), 0.5);
             EXPECT_DOUBLE_EQ(t.LeftLens.CircSize.GetValue(), 1.25);
             EXPECT_FALSE(t.LeftLens.CircSize.IsEmpty());
         }},
        {{"BSIZ=0.5;0.75"}, [](NTray& t) { EXPECT_DOUBLE_EQ(t.LeftLens.BoxSize.GetValue(), 0.75); }},
        {{"LTYPE=;SV", "LTYP=PR"},
         [](NTray& t) {
             // LTYPE leaves the right side blank and gives SV for the left, so the left type is 1.
             // The blank side is filled from LTYP, where PR gives 4. A side that LTYPE does give
             // is not overwritten by LTYP, although LTYP comes later.
             EXPECT_EQ(t.RightLens.Type.GetValue() & 0xFF, 4);
             EXPECT_EQ(t.LeftLens.Type.GetValue() & 0xFF, 1);
         }},
        {{"BEVC=", "FCRV=4;5"},
         [](NTray& t) {
             // With BEVC sent empty, the bevel curve of each lens follows the frame curve of its
             // side, here 4 and 5.
             EXPECT_DOUBLE_EQ(t.RightLens.BevelPosition.Curve.GetValue(), 4.0);
             EXPECT_DOUBLE_EQ(t.LeftLens.BevelPosition.Curve.GetValue(), 5.0);
         }},
        {{"BEVP=3;8"},
         [](NTray& t) {
             // The number in the record is not the id in the tray, and the two do not differ by a
             // fixed amount: 3 becomes 4, but 8 becomes 10.
             EXPECT_EQ(t.RightLens.BevelPosition.Type.GetId(), 4);
             EXPECT_EQ(t.LeftLens.BevelPosition.Type.GetId(), 10);
         }},
        {{"SHLFP=6"},
         [](NTray& t) {
             // One value sets both sides, and it is translated as well: 6 becomes 8. The following
             // row does the same for _SHLFP, where 3 becomes 4.
             EXPECT_EQ(t.RightLens.ShelfPostion.Type.GetId(), 8);
             EXPECT_EQ(t.LeftLens.ShelfPostion.Type.GetId(), 8);
         }},
        {{"_SHLFP=3"}, [](NTray& t) { EXPECT_EQ(t.LeftLens.ShelfPostion.Type.GetId(), 4); }},
        {{"TIND=1.6;?"},
         [](NTray& t) {
             // The "?" does not copy the right side's 1.6 to the left. The left lens gets 1.53
             // instead.
             EXPECT_DOUBLE_EQ(t.RightLens.TIND.GetValue(), 1.6);
             EXPECT_DOUBLE_EQ(t.LeftLens.TIND.GetValue(), 1.53);
         }},
        {{"ETYP=0", "FTYP=3", "DRILLE=R;C;5;1;2;5;1;0;1;F;0;;;;;;0"},
         [](NTray& t) {
             // The drill record changes the outcome: Etyp ends as 2 here, while the next row sends
             // the same ETYP and FTYP without a drill and ends with 3.
             EXPECT_EQ(t.mFrame.RightEye.mEdgeStyle.Type.GetId(), NEdgeStyle::TYPE_RIMLESS);
             EXPECT_EQ(t.mFrame.Etyp.GetValue(), 2);
         }},
        {{"ETYP=0", "FTYP=3"}, [](NTray& t) { EXPECT_EQ(t.mFrame.Etyp.GetValue(), 3); }},
        {{"FMFR=AB/CD:E"}, [](NTray& t) { EXPECT_EQ(t.mFrame.Manufacturer.GetValue(), "ABCDE"); }},
        {{"DRILLE=L;C;-5;1;2;-5;1;0;1;F;0;;;;;;0", "DRILLE=X;C;5;1;2;5;1;0;1;F;0;;;;;;0"},
         [](NTray& t) {
             // The second record names side X, which is neither eye. It is passed over without
             // failing the download, so the left eye keeps its one feature and the right eye has
             // none.
             EXPECT_EQ(t.mFrame.RightEye.mDrill.NumFeatures.GetValue(), 0);
             EXPECT_EQ(t.mFrame.LeftEye.mDrill.NumFeatures.GetValue(), 1);
         }},
        {{"_KVZ_BEVA=X"},
         [](NTray& t) { EXPECT_EQ(t.LeftLens.BevelPosition.EdgeAngle.Type.GetId(), NJob::NEdgeAngle::TYPE_DYNAMIC); }},
        {{"STATUS=12;Lens not in stock"},
         [](NTray& t) {
             // The second field is text with blanks in it and arrives unchanged beside the number.
             EXPECT_EQ(t.Status.GetValue(), 12);
             EXPECT_EQ(t.StatusText.GetValue(), "Lens not in stock");
         }},
        {{"_SHLFH=1.5;?"},
         [](NTray& t) {
             // Here the right height does fill in for a left side sent as "?", so both are 1.5,
             // and the right lens has its step bevel switched on.
             EXPECT_TRUE(t.RightLens.StepBevel.GetValue());
             EXPECT_DOUBLE_EQ(t.RightLens.ShelfPostion.HeightAll.GetValue(), 1.5);
             EXPECT_DOUBLE_EQ(t.LeftLens.ShelfPostion.HeightAll.GetValue(), 1.5);
         }},
        {{"_SHLFH=?;2"},
         [](NTray& t) {
             // The fill-in works in one direction: a left height of 2 is not carried over to an
             // unknown right side, which stays empty and without a step bevel.
             EXPECT_FALSE(t.RightLens.StepBevel.GetValue());
             EXPECT_TRUE(t.RightLens.ShelfPostion.HeightAll.IsEmpty());
             EXPECT_DOUBLE_EQ(t.LeftLens.ShelfPostion.HeightAll.GetValue(), 2.0);
         }},
        {{"FPINB=0.5;0", "PINB=?;?"},
         [](NTray& t) {
             // A non-zero size such as 0.5 switches the front bevel on and 0 switches it off. A
             // "?" is neither of these: BackSB stays empty, which callers must tell apart from
             // false.
             EXPECT_TRUE(t.RightLens.FrontSB.GetValue());
             EXPECT_FALSE(t.LeftLens.FrontSB.GetValue());
             EXPECT_TRUE(t.LeftLens.BackSB.IsEmpty());
         }},
    };
    for (const Case& c : cases)
    {
        // A failure inside a check names its row by the first line of the job, as the lambdas
        // themselves do not say which row they belong to.
        SCOPED_TRACE(c.mLines.front());
        // Every row gets its own tray instead of the fixture's, because a download keeps some
        // values of the job before it and rows would then depend on their order.
        NTray job;
        Download(job, *Received(c.mLines));
        c.mCheck(job);
    }
}

TEST_F(JobDownload, RefusedRecordFailsNamingItsLabelAndLeavesTheLensesListening)
{
    std::vector<std::string> lines = {"JOB=9"};
    // The loop includes MAX_FEATURES itself and so adds one drill more than the limit. With a
    // limit of 2 it would add three records, and the third would be the refused one.
    for (int i = 0; i <= NJob::NDrill::MAX_FEATURES; ++i)
        lines.push_back("DRILLE=R;C;5;1;2;5;1;0;1;F;0;;;;;;0");
    const auto packet = Received(lines);
    // The two steps of Download are written out so that the try block covers the parse alone. An
    // exception from the clear would then not pass for the expected refusal.
    tray.ClearData(true);
    try
    {
        packet->Parse(&tray, nullptr);
        FAIL() << "a drill beyond the limit was taken";
    }
    catch (const NUtils::NWException& e)
    {
        // The id is the same for any refused label, as the _BEVEL test at the end shows, so the
        // label itself has to be found in the text for an operator to know which record to look
        // at.
        EXPECT_EQ(e.GetMessage().GetId().GetId(), "ERR_LABEL_REFUSED");
        EXPECT_NE(e.ToString().find("DRILLE"), std::string::npos) << e.ToString();
    }
    // The flags must come down on the way out of the exception too, or the lenses would still
    // count as being in a download afterwards.
    EXPECT_FALSE(tray.RightLens.DownloadingFromJob.GetValue());
    EXPECT_FALSE(tray.LeftLens.DownloadingFromJob.GetValue());

    // The next download starts clean.
    Download(tray, *Received({"JOB=10", "DRILLE=R;C;5;1;2;5;1;0;1;F;0;;;;;;0"}));
    // A count of 1 shows that the drills taken before the refusal were cleared and did not add up
    // with the new one.
    EXPECT_EQ(tray.mFrame.RightEye.mDrill.NumFeatures.GetValue(), 1);
    // A size set by hand after the failed and the good download must go through without an
    // exception and leave the job number as it was.
    tray.RightLens.BoxSize.SetValue(1.0);
    EXPECT_EQ(tray.Number.GetValue(), "10");
}

TEST_F(JobDownload, JobFilesInBothFormsAndFolders)
{
    DcsTest::TempFolder work;
    std::filesystem::create_directories(work.Folder() / "savedJobs");
    std::filesystem::create_directories(work.Folder() / "temp");
    const std::string frame = DcsHostJob::Frame(120);
    NDcsPacket received;
    DcsTest::Receive(received, frame);
    // The raw exchange in "temp", the job in record form in "savedJobs".
    received.WritePacket(NDcsJobFilePath::Resolve(work.Path("temp"), "LastJobDownload", ".job"), true);
    received.WritePacket(NDcsJobFilePath::Resolve(work.Path("savedJobs"), "4711", ".job"), false);

    for (const char* folder : {"temp", "savedJobs"})
    {
        SCOPED_TRACE(folder);
        NDcsPacket file;
        // The two forms need different readers: the raw file still has its frame and must pass the
        // receiver, the record file is just lines.
        if (std::string(folder) == "temp")
        {
            // The raw exchange goes through the receiver, as a file link feeds it.
            DcsTest::Receive(file, work.Read("temp/LastJobDownload.job"));
            EXPECT_TRUE(file.IsValid());
        }
        else
        {
            // There is no validity check on this branch, since the record form has no frame around
            // it to check.
            file.ReadPacket(NDcsJobFilePath::Resolve(work.Path(folder), "4711", ".job"));
        }
        // From here on both forms are held to the same expectations, so a job must not depend on
        // which of the two files it was loaded from.
        NTray job;
        Download(job, file);
        EXPECT_EQ(job.Number.GetValue(), "4711");
        EXPECT_EQ(job.mFrame.LeftEye.EdgeTrace.GetNumPoints(), 120);
        EXPECT_EQ(job.mFrame.LeftEye.mDrill.NumFeatures.GetValue(), 2);
        EXPECT_DOUBLE_EQ(job.LeftLens.BCSGIN.GetValue(), 1.2);
    }
}

TEST_F(JobDownload, JobNumberBecomesAFileNameOnlyThroughThePathCheck)
{
    DcsTest::TempFolder work;
    std::filesystem::create_directories(work.Folder() / "savedJobs");
    // The three numbers fail for different reasons: a parent folder, a path separator, and a
    // length of 33, one more than the 32 characters JobFilePathTest accepts.
    for (const std::string& number : {std::string("../x"), std::string("a/b"), std::string(33, '7')})
    {
        NTray job;
        // The download itself takes such a number without complaint. The refusal comes later, when
        // Resolve turns the number into a file name, so each path made from a job number has to go
        // through Resolve.
        Download(job, *Received({"JOB=" + number, "DBL=18"}));
        NDcsPacket upload;
        NDcsParser(&upload, 1).Parse(job, false);
        EXPECT_EQ(ThrownId([&] {
                      upload.WritePacket(
                          NDcsJobFilePath::Resolve(work.Path("savedJobs"), job.Number.GetValue(), ".job"), false);
                  }),
                  "NDcsJobFilePath/ERR_INVALID_JOB_NAME")
            << number;
    }
    // A tray that never received a job has an empty number, which must not end up as a file called
    // just ".job".
    NTray empty;
    EXPECT_EQ(ThrownId([&] { NDcsJobFilePath::Resolve(work.Path("savedJobs"), empty.Number.GetValue(), ".job"); }),
              "NDcsJobFilePath/ERR_INVALID_JOB_NAME");
    // Both places are checked: the folder itself, and the one above it, where "../x" would have
    // put its file.
    EXPECT_TRUE(std::filesystem::is_empty(work.Folder() / "savedJobs"));
    EXPECT_FALSE(std::filesystem::exists(work.Folder() / "x.job"));
}

// Two uploads carry the same job: the same records in the same order, binary
// traces byte for byte, numbers to a hundredth of a unit (sizes the tray derives
// by fitting a trace are not exact), texts as they are. HBOX, VBOX and CIRC are
// not read back: they follow the trace and its sizes.
void ExpectSameJob(const NDcsPacket& first, const NDcsPacket& second)
{
    // The counts must match before the loop, as it uses one index for both packets. ASSERT leaves
    // this function, not the calling test.
    ASSERT_EQ(first.GetRecordCount(), second.GetRecordCount());
    for (std::size_t i = 0; i < first.GetRecordCount(); ++i)
    {
        const NDcsRecord& a = *first.GetRecord(i);
        const NDcsRecord& b = *second.GetRecord(i);
        const std::string label = a.GetLabel()->Get();
        // Once the labels are out of step, comparing fields would only produce noise, so the first
        // mismatch ends the comparison.
        ASSERT_EQ(label, b.GetLabel()->Get()) << i;
        if (label == "HBOX" || label == "VBOX" || label == "CIRC")
            continue;
        // An R or A record with a single value is a packed trace and is compared as bytes. With
        // several values it is a text trace and goes through the field comparison below.
        if (a.GetValueCount() == 1 && (label == "R" || label == "A"))
        {
            EXPECT_EQ(a.GetBinaryValue(), b.GetBinaryValue()) << label << " " << i;
            continue;
        }
        ASSERT_EQ(a.GetValueCount(), b.GetValueCount()) << a.ToString();
        for (int field = 0; field < static_cast<int>(a.GetValueCount()); ++field)
        {
            const std::string& x = a.GetValue(field)->Get();
            const std::string& y = b.GetValue(field)->Get();
            char* end = nullptr;
            std::strtod(x.c_str(), &end);
            // A field counts as a number when strtod reads it to its end: "18.00" does, "rush
            // order" stops at once. The empty text needs its own test, because there strtod stops
            // at the terminator as well and it would pass for a number.
            const bool number = !x.empty() && *end == '\0';
            if (number)
                EXPECT_NEAR(std::strtod(x.c_str(), nullptr), std::strtod(y.c_str(), nullptr), 0.01)
                    << a.ToString() << " / " << b.ToString();
            else
                EXPECT_EQ(x, y) << a.ToString() << " / " << b.ToString();
        }
    }
}

class JobUpload : public ::testing::Test
{
protected:
    // Each upload test starts from a tray filled by a complete host job with 90 trace points.
    void SetUp() override
    {
        NDcsPacket packet;
        DcsTest::Receive(packet, DcsHostJob::Frame(90));
        Download(tray, packet);
    }

    // Returns just the labels, in the order they are sent and with repeats kept, because the tests
    // look at positions and counts as well as presence.
    std::vector<std::string> Upload(bool reduced, int format = 1)
    {
        NDcsPacket packet;
        NDcsParser(&packet, format).Parse(tray, reduced);
        std::vector<std::string> labels;
        for (std::size_t i = 0; i < packet.GetRecordCount(); ++i)
            labels.push_back(packet.GetRecord(i)->GetLabel()->Get());
        return labels;
    }

    static bool Has(const std::vector<std::string>& labels, const std::string& label)
    {
        return std::find(labels.begin(), labels.end(), label) != labels.end();
    }

    NTray tray;
};

TEST_F(JobUpload, DownloadUploadDownloadKeepsEveryLabel)
{
    for (int format : {1, 4})
    {
        SCOPED_TRACE(format);
        NDcsPacket first;
        NDcsParser(&first, format).Parse(tray, false);
        // The host receives the upload as a frame, as it would on its link.
        NDcsPacket sent;
        // Going through ToFrame and the receiver puts the framing into the round trip, so packed
        // trace bytes that clash with it would be caught too.
        DcsTest::Receive(sent, first.ToFrame());
        ASSERT_TRUE(sent.IsValid());
        // The second tray starts empty. Parsing back into the first one would hide a lost label,
        // since its old value could still be there.
        NTray again;
        Download(again, sent);
        NDcsPacket second;
        NDcsParser(&second, format).Parse(again, false);
        ExpectSameJob(first, second);
    }
    // Uploading in both formats must not have changed the tray that was read.
    EXPECT_EQ(tray.mFrame.RightEye.EdgeTrace.GetNumPoints(), 90);
}

TEST_F(JobUpload, LabelsInTheBlockersOrder)
{
    const std::vector<std::string> labels = Upload(false);
    const std::vector<std::string> head = {"JOB",  "STATUS", "DO",   "REM",  "FMFR",   "FRAM",   "EYESIZ", "DBL",
                                           "FUPC", "ETYP",   "FTYP", "FCRV", "GWIDTH", "GDEPTH", "_BEVEL"};
    // Without this check the range below could run past the end of a short list.
    ASSERT_GE(labels.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + head.size()), head);
    EXPECT_EQ(labels.back(), "LMATID");
    for (const char* label : {"HBOX", "VBOX", "CIRC", "TRCFMT", "LTYPE", "FRNT", "SGOCUP", "CRIB", "FPINB", "PINB",
                              "BSIZ", "CSIZ", "LMATTYPE"})
        EXPECT_TRUE(Has(labels, label)) << label;
    EXPECT_FALSE(Has(labels, "LTYP")) << "both lens types are valid";
    EXPECT_FALSE(Has(labels, "SHLFFMT")) << "no shelf trace";

    const std::vector<std::string> reduced = Upload(true);
    for (const char* label : {"FRNT", "GBASE", "GCROS", "AX", "PRVM", "PRVA", "CTHICK", "DIA", "IPD", "NPD", "OCHT",
                              "SEGHT", "BCOCIN", "FBSGUP", "SGOCUP"})
        EXPECT_FALSE(Has(reduced, label)) << label;
    // The loop above names examples, while the difference pins the total: a reduced upload has 22
    // records fewer. Adding a label to one of the two forms, or moving it, changes this number.
    EXPECT_EQ(labels.size() - reduced.size(), 22u);
}

TEST_F(JobUpload, ConditionalLabels)
{
    // With one lens type missing, LTYP is sent in addition and has to follow LTYPE directly. When
    // both types are valid it is left out, as the test above expects.
    tray.LeftLens.Type.SetEmpty(true);
    std::vector<std::string> labels = Upload(false);
    const auto ltype = std::find(labels.begin(), labels.end(), "LTYPE");
    ASSERT_NE(ltype, labels.end());
    EXPECT_EQ(*(ltype + 1), "LTYP");

    // The two sides are emptied crosswise: LMATTYPE on the right, LMATID on the left. LMATTYPE
    // disappears and LMATID stays, so the left value has no say in either.
    tray.RightLens.LMATTYPE.SetValue(-1);
    tray.LeftLens.LMATID.SetValue(-1);
    // The safety bevels follow another rule, in which one side is enough. The front bevel is off
    // on both lenses and FPINB goes; the back bevel is off on the right alone and PINB stays.
    for (NJob::NLens* lens : {&tray.RightLens, &tray.LeftLens})
        lens->FrontSB.SetValue(false);
    tray.RightLens.BackSB.SetValue(false);
    labels = Upload(false);
    EXPECT_FALSE(Has(labels, "LMATTYPE"));
    EXPECT_TRUE(Has(labels, "LMATID")) << "the right lens decides";
    EXPECT_FALSE(Has(labels, "FPINB"));
    EXPECT_TRUE(Has(labels, "PINB")) << "the left back safety bevel is on";
}

// The edge-angle labels also go through the value path: a list parameter carries
// the angle's type as a character, an angle parameter its modifier in degrees.
TEST(EdgeAngleValues, TypesAsCharactersAndTheModifierInDegrees)
{
    NTray tray;
    NJob::NEdgeAngle& bevel = tray.RightLens.BevelPosition.EdgeAngle;
    NJob::NEdgeAngle& groove = tray.RightLens.GrooveAngle;

    NDcsPacket sent;
    // This direction writes: the parser builds one record from the parameters. The types are those
    // of an untouched tray, fixed for the bevel and dynamic for the groove.
    NDcsParser(&sent, 1).Parse("_KVZ_BEVA", &bevel.Type, &groove.Type);
    ASSERT_EQ(sent.GetRecordCount(), 1u);
    EXPECT_EQ(sent.GetRecord(0)->ToString(), "_KVZ_BEVA=F;D");

    // The rows share one groove angle and must run in this order. The second sends no modifier and
    // keeps the 12.5 of the first; the third leaves the type blank and keeps the dynamic type of
    // the second while the modifier becomes 20.
    const struct
    {
        const char* mLine;
        int mType;
        double mDegrees;
    } cases[] = {
        {"_KVZ_GRVA=F;12.5", NJob::NEdgeAngle::TYPE_FIXED, 12.5},
        {"_KVZ_GRVA=D", NJob::NEdgeAngle::TYPE_DYNAMIC, 12.5},
        // A side without a value is left as it is.
        {"_KVZ_GRVA=;20", NJob::NEdgeAngle::TYPE_DYNAMIC, 20.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mLine);
        NDcsPacket packet;
        packet.addRecord(new NDcsRecord(c.mLine));
        // This is the reading direction: the packet looks up the label and sets the parameters
        // field by field, the first field to the type and the second to the modifier.
        packet.Parse("_KVZ_GRVA", &groove.Type, &groove.Modifier, "");
        EXPECT_EQ(groove.Type.GetId(), c.mType);
        EXPECT_NEAR(groove.Modifier.GetDegrees(), c.mDegrees, 1e-9);
    }
}

TEST(BlockerDefinition, TheLabelsAHostIsAskedFor)
{
    const std::vector<std::string> labels = NDcsParser::BlockerDefRecords();
    std::string joined;
    // Joining the labels lets one comparison cover content and order, and a failure prints both
    // lists in full.
    for (const std::string& label : labels)
        joined += label + ";";
    EXPECT_EQ(labels.size(), 49u);
    EXPECT_EQ(joined, "JOB;STATUS;DO;REM;FMFR;FRAM;EYESIZ;DBL;FUPC;ETYP;FTYP;FCRV;LTYPE;AR;CPID;FRNT;GBASE;GCROS;AX;"
                      "PRVM;PRVA;CTHICK;DIA;CRIB;BEVP;BEVM;BEVC;BSIZ;CSIZ;LMATTYPE;LMATID;IPD;NPD;OCHT;SEGHT;BCOCIN;"
                      "BCOCUP;BCSGIN;BCSGUP;FBOCIN;FBOCUP;FBERIN;FBERUP;FBSGIN;FBSGUP;SGOCIN;SGOCUP;FCOCIN;FCOCUP;");
}

} // namespace

namespace
{

// The empty class gives these tests a suite name of their own on top of the shared rules folder.
class SiteRulesDownload : public DcsTest::SiteRulesFolder
{
};

TEST_F(SiteRulesDownload, HostJobsGoThroughTheSiteRulesJobFilesDoNot)
{
    // The rules are written before the interpreter is built, so they are in place whenever it
    // reads them. There is one rule of each kind: drop a label, replace its value, and copy one
    // label to another.
    DcsTest::WriteRules({DcsTest::Suppress("REM"), DcsTest::Override("DBL", "17"), DcsTest::Equate("OCHT", "SEGHT")});
    NDcsInterpreter interpreter;
    NTray host;
    NDcsPacket received;
    DcsTest::Receive(received, DcsHostJob::Frame(36));
    host.ClearData(true);
    received.Parse(&host, &interpreter);
    // Each value differs from what the host sent: the remark is gone, DBL is 17 instead of 18, and
    // SEGHT holds the 21.0 that came as OCHT.
    EXPECT_EQ(host.Remarks.GetValue(), "");
    EXPECT_DOUBLE_EQ(host.mFrame.DBL.GetValue(), 17.0);
    EXPECT_DOUBLE_EQ(host.LeftLens.SEGHT.GetValue(), 21.0);

    NTray local;
    // The same rules are still on disk, but Download passes no interpreter, so the job keeps its
    // remark and its DBL of 18.
    Download(local, *DcsHostJob::Packet(36));
    EXPECT_EQ(local.Remarks.GetValue(), "rush order");
    EXPECT_DOUBLE_EQ(local.mFrame.DBL.GetValue(), 18.0);
}

TEST(EdgeStyleDownload, RefusedSegmentFailsTheDownloadIncompleteOneIsSkipped)
{
    NTray tray;
    // The first record has an unknown start, the second a side that is neither eye. Both are
    // skipped without an error and add no segment.
    Download(tray, *Received({"JOB=1", "_BEVEL=R;4;?;9000", "_BEVEL=X;4;1000;9000"}));
    EXPECT_EQ(tray.mFrame.RightEye.mEdgeStyle.NumSegments.GetValue(), 0);

    // The second segment runs from 9000 back to 1000. Unlike a "?", this is a complete but
    // contradictory value and fails the whole download, although the record before it was good.
    const auto refused = Received({"JOB=2", "_BEVEL=B;4;1000;9000", "_BEVEL=R;4;9000;1000"});
    tray.ClearData(true);
    try
    {
        refused->Parse(&tray, nullptr);
        FAIL() << "a segment ending before its start was taken";
    }
    catch (const NUtils::NWException& e)
    {
        EXPECT_EQ(e.GetMessage().GetId().GetId(), "ERR_LABEL_REFUSED");
        EXPECT_NE(e.ToString().find("_BEVEL"), std::string::npos) << e.ToString();
    }
    EXPECT_FALSE(tray.LeftLens.DownloadingFromJob.GetValue());
}

} // namespace
