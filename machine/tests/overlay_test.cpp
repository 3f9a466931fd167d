// The blocking overlay of a known job, checked at known pixels: lens outlines of
// both eyes, centre mark, block pattern, grid and drill holes; the PNG text the
// panel receives decodes to the very image the live stream lays over.
#include <gtest/gtest.h>

#include <lodepng.h>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "../../job/tests/TrayTestSupport.h"
#include "MachineTestSupport.h"
#include "N2DGraphics.h"
#include "NConfig.h"
#include "NGraphicalPreferences.h"
#include "NLensProfileDrill.h"
#include "NLensProfileReference.h"
#include "OverlayPixels.h"

using namespace vqxtest;
using namespace OverlayPixels;

namespace
{

// Collects six bits per character and hands out a byte as soon as eight are pending, so that four
// characters give three bytes. The text "iV" stands for 34 and 21: the buffer becomes 34 * 64 + 21
// = 2197 with 12 bits, and 2197 >> 4 = 137 is the first byte of a PNG. A character outside the
// alphabet, a line break included, gives an empty result, not the bytes read so far.
std::vector<unsigned char> Base64Decode(const std::string& text)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<unsigned char> bytes;
    unsigned int buffer = 0;
    int bits = 0;
    for (char c : text)
    {
        // Padding ends the text; the two or four bits still pending then belong to no byte and are
        // dropped.
        if (c == '=')
            break;
        const auto value = alphabet.find(c);
        if (value == std::string::npos)
            return {};
        // The buffer is not cleared between bytes. At most twelve bits are pending here, older
        // ones move out at the top of the unsigned value, and the mask below cuts out the byte
        // wanted.
        buffer = (buffer << 6) | static_cast<unsigned int>(value);
        bits += 6;
        if (bits >= 8)
        {
            bits -= 8;
            bytes.push_back(static_cast<unsigned char>((buffer >> bits) & 0xFF));
        }
    }
    return bytes;
}

// A closed rectangle of the given size with rounded corners, as a trace
// around its centre.
void AddRoundedRectangle(NJob::NShape& shape, double width, double height, double corner)
{
    // The arcs' centres lie one corner radius inside the sides, so the corner must not exceed half
    // the shorter side. For 50 x 30 with corner 5 they are at (±20, ±10).
    const double hx = width / 2 - corner;
    const double hy = height / 2 - corner;
    const double centres[4][2] = {{hx, hy}, {-hx, hy}, {-hx, -hy}, {hx, -hy}};
    // Only the corners get points, 31 each, counter-clockwise. The straight sides are the gaps
    // between arcs: with 50 x 30 the first arc runs from (25, 10) to (20, 15) and the next starts
    // at (-20, 15). The right side exists only through the closing line from the last point (25,
    // -10) back to the first.
    for (int quarter = 0; quarter < 4; ++quarter)
        for (int i = 0; i <= 30; ++i)
        {
            const double a = JobTest::PI / 2 * (quarter + i / 30.0);
            shape.InsertPoint(NJob::NShape::APPEND_INDEX, centres[quarter][0] + corner * std::cos(a),
                              centres[quarter][1] + corner * std::sin(a), 0.0);
        }
}

class OverlayTest : public PartTest
{
protected:
    void SetUp() override
    {
        PartTest::SetUp();
        // Right: a round lens of radius 20 mm, metal frame. Left: a rounded
        // rectangle 50 x 30 mm, grooved frame.
        JobTest::AddCircle(mTray.RightLens.EdgeShape, 20.0, 360);
        AddRoundedRectangle(mTray.LeftLens.EdgeShape, 50.0, 30.0, 5.0);
        for (NJob::NLens* lens : {&mTray.RightLens, &mTray.LeftLens})
        {
            lens->EdgeShape.mNeedsRecalculate = true;
            lens->EdgeShape.Recalculate();
        }
        mTray.mFrame.LeftEye.mEdgeStyle.Type.GoToID(4, NListParam::CHANGE_SELECTED);
        GiveHoles();
    }

    // The right eye's holes, appended as a download gives them.
    void GiveHoles()
    {
        // Runs again in each loading round of the drill test, so it relies on the job having been
        // cleared; otherwise the holes would pile up.
        for (const auto& [x, y] : mHoles)
            mTray.mFrame.RightEye.mDrill.InsertFeature(0,
                                                       TrayTest::Feature(NJob::NDrillFeature::TYPE_HOLE,
                                                                         NJob::NDrillFeature::COORD_CENTER,
                                                                         NJob::NDrillFeature::SIDE_NASAL, x, y),
                                                       false);
    }

    // Renders both eyes once, as the production page does at its start.
    void Render()
    {
        mRight = std::make_unique<N2DGraphics>(&mTray, 'R', &mConfig);
        mLeft = std::make_unique<N2DGraphics>(&mTray, 'L', &mConfig);
        mRight->HandleRedraw();
        mLeft->HandleRedraw();
    }

    // The panel's image: the PNG behind "png64.", decoded into BGRA.
    static cv::Mat PanelImage(const N2DGraphics& renderer, const std::string& file)
    {
        // Checks use EXPECT because the ASSERT macros return without a value, which a function
        // returning an image cannot do.
        const std::string text = renderer.EncodedImageData.GetValue();
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test; the substr below cuts off the same six characters.
        EXPECT_EQ(text.rfind("png64.", 0), 0u);
        const std::vector<unsigned char> png = Base64Decode(text.substr(6));
        // The stream is a temporary, closed at the end of this statement. The decoder, which opens
        // the file by name, therefore finds it complete.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        std::vector<unsigned char> rgba;
        unsigned int width = 0;
        unsigned int height = 0;
        EXPECT_EQ(lodepng::decode(rgba, width, height, file), 0u) << file;
        // This Mat only borrows the pixels of rgba, which ends with the function. The conversion
        // below writes into storage of its own, so the returned image stays valid.
        cv::Mat image(static_cast<int>(height), static_cast<int>(width), CV_8UC4, rgba.data());
        cv::Mat bgra;
        cv::cvtColor(image, bgra, cv::COLOR_RGBA2BGRA);
        return bgra;
    }

    // Both renderers draw on threads of their own, as the page's do, while this
    // thread clears the job and loads it again (load), round after round; each
    // round ends with the job ready, so that the renderers draw it all anew.
    void DrawWhileLoading(const std::function<void()>& load)
    {
        // The drawing lambda refers to this flag and the counter on the stack, so both threads
        // must be joined before the function returns.
        std::atomic<bool> loading{true};
        std::atomic<int> redraws{0};
        const auto draw = [&](N2DGraphics* renderer) {
            while (loading)
            {
                renderer->HandleRedraw();
                ++redraws;
            }
        };
        std::thread right(draw, mRight.get());
        std::thread left(draw, mLeft.get());
        // Enough rounds that the renderers drew all along, and never a round fewer.
        constexpr int kLeastRounds = 20;
        constexpr int kLeastRedraws = 8;
        // Twenty rounds are run in any case. If the two renderers together have finished only
        // three redraws by then, loading goes on until they reach eight; the limit of 100000
        // rounds turns a stuck renderer into a failed check below instead of an endless loop.
        for (int round = 0; round < kLeastRounds || (redraws < kLeastRedraws && round < 100000); ++round)
        {
            load();
            mTray.JobDataReady.SetValue(true);
        }
        loading = false;
        right.join();
        left.join();
        EXPECT_GE(redraws, kLeastRedraws);
    }

    const std::vector<std::pair<double, double>> mHoles = {{10.0, 4.0}, {-12.0, 3.0}, {14.0, -6.0}};
    TrayTest::Tray mTray;
    NConfig mConfig;
    // Declared after the tray and the settings, whose addresses the renderers are given: members
    // are destroyed in reverse order, so the renderers go first.
    std::unique_ptr<N2DGraphics> mRight;
    std::unique_ptr<N2DGraphics> mLeft;

    // Colours are in the order blue, green, red, alpha, as PanelImage returns them. The background
    // is white with alpha 0, so a check against it also tells transparent from opaque white.
    const cv::Scalar kBackground{255, 255, 255, 0};
    const cv::Scalar kGrid{200, 127, 127, 255};
    const cv::Scalar kDarkGreen{0, 102, 0, 255};
    const cv::Scalar kCrimson{76, 0, 153, 255};
    const cv::Scalar kSelected{0, 255, 255, 255};
    const cv::Scalar kLensCircle{255, 0, 0, 255};
    const cv::Scalar kDot{100, 255, 100, 255};
};

TEST_F(OverlayTest, BlockingViewOfBothEyesAtKnownPixels)
{
    Render();
    const cv::Mat right = PanelImage(*mRight, (mFolder / "right.png").string());
    const cv::Mat left = PanelImage(*mLeft, (mFolder / "left.png").string());
    // Ends the test on a wrong size, because cv::norm raises an exception for images of different
    // sizes and the known pixels would mean nothing.
    ASSERT_EQ(right.size(), cv::Size(768, 768));
    ASSERT_EQ(left.size(), cv::Size(768, 768));
    // The PNG holds the overlay image itself.
    EXPECT_EQ(cv::norm(right, mRight->GetOverlayImage(), cv::NORM_INF), 0);
    // NORM_INF is the largest difference found in any channel of any pixel, so 0 means that the
    // images are identical.
    EXPECT_EQ(cv::norm(left, mLeft->GetOverlayImage(), cv::NORM_INF), 0);

    struct Expectation
    {
        const cv::Mat* image;
        cv::Point point;
        cv::Scalar colour;
        const char* what;
    };
    // Positions are millimetres from the centre with y upwards. The lower left point, about
    // (-17.6, -9.6), is still 20 mm out. The left lens's (25, 0) lies on the line closing its
    // trace, and its (-25, 10) is where a corner arc ends. The last two points tell the grid line
    // through the centre from a spot off the whole millimetres in both directions.
    const std::vector<Expectation> expected = {
        {&right, At(20, 0), kDarkGreen, "right outline, right"},
        {&right, At(0, 20), kDarkGreen, "right outline, top"},
        {&right, At(-20 * std::cos(0.5), -20 * std::sin(0.5)), kDarkGreen, "right outline, lower left"},
        {&left, At(25, 0), kCrimson, "left outline, right"},
        {&left, At(0, -15), kCrimson, "left outline, bottom"},
        {&left, At(-25, 10), kCrimson, "left outline, left side"},
        {&right, At(0, 0), kBackground, "centre disc"},
        {&right, At(5, 0), kDot, "centre dot at 0 degrees"},
        {&left, At(0, -5), kDot, "centre dot at 270 degrees"},
        {&right, At(10, 0.5), kMark, "block pattern arm"},
        {&right, At(0, -13), kGrid, "centre grid line"},
        {&right, At(0.45, -13.3), kBackground, "between grid lines"},
    };
    for (const Expectation& e : expected)
        EXPECT_TRUE(Near(*e.image, e.point, e.colour)) << e.what << " " << Describe(*e.image, e.point);
    // A radius of 20 gives 40.0 both ways and a circumference of 2 * pi * 20 = 125.7. For the
    // rounded rectangle only A and B are pinned.
    EXPECT_EQ(mTray.RightLens.ABCSize.GetValue(), "A: 40.0 B: 40.0 C: 125.7");
    EXPECT_EQ(mTray.LeftLens.ABCSize.GetValue().rfind("A: 50.0 B: 30.0 C: ", 0), 0u);
}

TEST_F(OverlayTest, DrillViewFillsTheHolesAndMarksTheSelectedOne)
{
    // The view, the diameter and the selection are set before Render, so the first drawing already
    // has them and the test needs no change requests.
    mConfig.MachineType.SetValue(1);
    mTray.RightLens.Diameter.SetValue(60.0);
    mTray.mFrame.RightEye.mDrill.SelectedIndex.SetValue(1);
    Render();
    const cv::Mat right = PanelImage(*mRight, (mFolder / "drill.png").string());

    // The expected hole positions come from the drill profile, not from mHoles, so the check
    // follows the coordinates that the profile works out for each feature.
    NEdgeProfile::NLensProfileDrill profile(&mTray.mFrame.RightEye, &mTray.RightLens);
    for (int k = 0; k < 3; ++k)
    {
        std::vector<NEdgeProfile::NLensProfileReference> depth;
        std::vector<NEdgeProfile::NLensProfileReference> upper;
        profile.GetEdgeProfile(k, &depth, &upper);
        ASSERT_FALSE(depth.empty());
        const cv::Point centre = At(depth[0].X.GetValue(), depth[0].Y.GetValue());
        // Index 1 was selected above, so the second hole must differ in colour from the other two.
        // The wider tolerance of 10 applies to the holes only.
        EXPECT_TRUE(Near(right, centre, k == 1 ? kSelected : kMark, 10))
            << "hole " << k << " " << Describe(right, centre);
    }
    // A diameter of 60 puts the lens circle 30 mm out, well clear of the outline at 20 mm.
    EXPECT_TRUE(Near(right, At(30, 0), kLensCircle)) << Describe(right, At(30, 0));
    EXPECT_TRUE(Near(right, At(20, 0), kDarkGreen)) << Describe(right, At(20, 0));
    // No block pattern or centre mark in the drill view.
    EXPECT_TRUE(Near(right, At(10, 0.5), kBackground)) << Describe(right, At(10, 0.5));
}

TEST_F(OverlayTest, WatchedValuesAskForTheLayersTheyTouchOnceTheJobIsReady)
{
    Render();
    // Before the job is ready a change asks for nothing; the same parameter appears among the
    // cases below, where it asks for the lens layer.
    mTray.RightLens.Diameter.SetValue(55.0);
    EXPECT_FALSE(mRight->IsRedrawRequested());
    EXPECT_EQ(mRight->GetChangeMask(), 0u);

    mTray.JobDataReady.SetValue(true);
    EXPECT_TRUE(mRight->IsRedrawRequested());
    EXPECT_EQ(mRight->GetChangeMask(), N2DGraphics::REDRAW_ALL);
    mRight->HandleRedraw();

    // The cases are compared for equality, not for a contained bit, so a value that asks for more
    // layers than listed fails too.
    const std::vector<std::pair<NParam*, std::uint32_t>> cases = {
        {&mConfig.GridLineSpace, N2DGraphics::REDRAW_BACKGROUND},
        {&mTray.RightLens.Diameter, N2DGraphics::REDRAW_LENS},
        {&mTray.RightLens.BlankToBlockY, N2DGraphics::REDRAW_LENS},
        {&mConfig.BlockPatternID, N2DGraphics::REDRAW_LENS},
        {&mTray.RightLens.FittingCrossHeight, N2DGraphics::REDRAW_MARKS},
        {&mConfig.VerticalLineSpace, N2DGraphics::REDRAW_MARKS},
        // The other eye's lens is not this renderer's.
        {&mTray.LeftLens.Diameter, 0},
    };
    for (const auto& [param, bits] : cases)
    {
        // Setting the value as text works through the common base class, whatever number type the
        // parameter has; "2" is readable for each of them.
        param->SetValueAsString("2", false, nullptr, true);
        EXPECT_EQ(mRight->GetChangeMask(), bits) << param->GetName();
        // Redrawing clears the mask, so the next case starts from 0 and its bits cannot be mixed
        // with those of this one.
        mRight->HandleRedraw();
        EXPECT_EQ(mRight->GetChangeMask(), 0u);
        EXPECT_FALSE(mRight->IsRedrawRequested());
    }
}

// A redraw of the marks alone restores and reduces only where marks were and
// are, and a background drawn from unchanged values is kept: the overlay and
// its PNG must still be exactly what a renderer drawing everything anew makes
// of the same job and settings, also when the marks shrink or move away.
TEST_F(OverlayTest, PartialRedrawsMatchAFullRedraw)
{
    struct Step
    {
        const char* what;
        std::function<void()> change;
    };
    // The steps build on each other: each starts from the settings and the picture left by the one
    // before, so their order is part of the test. Spacing 30 followed by 2, for instance, leaves
    // wide marks that the narrow pattern does not cover and that must be erased.
    const std::vector<Step> steps = {
        {"pattern widens", [&] { mConfig.VerticalLineSpace.SetValue(30); }},
        {"pattern narrows", [&] { mConfig.VerticalLineSpace.SetValue(2); }},
        {"horizontal spacing", [&] { mConfig.HorizontalLineSpace.SetValue(40); }},
        {"fitting cross pattern", [&] { mConfig.BlockPatternID.SetValue(7); }},
        {"fitting cross moves", [&] { mTray.RightLens.FittingCrossHeight.SetValue(-9); }},
        {"no change", [] {}},
        {"grid spacing", [&] { mConfig.GridLineSpace.SetValue(5); }},
        {"job ready again",
         [&] {
             // Going through false makes the following true a real change of value, as the
             // parameter is already true here.
             mTray.JobDataReady.SetValue(false);
             mTray.JobDataReady.SetValue(true);
         }},
        {"centre moves", [&] { mConfig.CenterYOffset.SetValue(9); }},
        {"outline moves",
         [&] {
             mConfig.BlockPatternID.SetValue(2);
             mTray.RightLens.BlankToBlockX.SetValue(4);
         }},
        {"another outline",
         [&] {
             // The job is withdrawn while its points are replaced and reported ready only once the
             // new trace is complete.
             mTray.JobDataReady.SetValue(false);
             mTray.RightLens.EdgeShape.ClearPoints();
             AddRoundedRectangle(mTray.RightLens.EdgeShape, 30.0, 20.0, 4.0);
             mTray.JobDataReady.SetValue(true);
         }},
        {"drill view",
         [&] {
             mConfig.MachineType.SetValue(1);
             mTray.JobDataReady.SetValue(false);
             mTray.JobDataReady.SetValue(true);
         }},
        {"other hole selected", [&] { mTray.mFrame.RightEye.mDrill.SelectedIndex.SetValue(2); }},
        {"no hole selected", [&] { mTray.mFrame.RightEye.mDrill.SelectedIndex.SetValue(-1); }},
    };
    // Without a ready job the changes below would not ask for a redraw, and the long-lived
    // renderer would keep its old picture.
    mTray.JobDataReady.SetValue(true);
    Render();
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.change();
        mRight->HandleRedraw();
        // This renderer has no earlier picture to reuse, so it serves as the reference for the
        // same tray and settings.
        N2DGraphics fresh(&mTray, 'R', &mConfig);
        fresh.HandleRedraw();
        EXPECT_EQ(cv::norm(mRight->GetOverlayImage(), fresh.GetOverlayImage(), cv::NORM_INF), 0);
        const cv::Mat panel = PanelImage(*mRight, (mFolder / "marks.png").string());
        // Compared with the fresh image, not with mRight's own, so that a PNG left over from the
        // step before cannot pass.
        EXPECT_EQ(cv::norm(panel, fresh.GetOverlayImage(), cv::NORM_INF), 0);
    }
}

// A redraw draws each kind of grid line once and copies it where such lines
// stand: its grid must be what stroking every line in turn makes of the
// background, whatever the spacing, the centre (lines at the sides, the centre at
// an edge), the scale (lines so close that their edges meet) and the channels.
TEST_F(OverlayTest, TheGridIsWhatStrokingEveryLineInTurnMakes)
{
    struct Case
    {
        const char* what;
        int grid;
        double offsetX;
        double offsetY;
        double ratio;
        bool alpha;
        // Drawn at the display's size, the overlay shows every pixel of the grid.
        int scale = 1;
    };
    // The offsets are pixels from the middle of the canvas, 384 at scale 1. An offset of 3 +
    // 11.263 - 384 puts the centre at 14.263 and the line one millimetre before it at pixel 3; the
    // matching case puts a line at 764 of 768. Offsets -383 and 382 put the centre at (1, 766),
    // next to two edges. With ratio 3 the lines stand only three pixels apart.
    const std::vector<Case> cases = {
        {"one millimetre", 1, 0, 0, 11.263, true},
        {"two millimetres", 2, 0, 0, 11.263, true},
        {"three, no major lines", 3, 0, 0, 11.263, true},
        {"five, off the middle", 5, 37.5, -51.25, 11.263, true},
        {"ten, other ratio", 10, 3, -2, 9.3858, true},
        {"centre at the left and bottom edges", 1, -383, 382, 11.263, true},
        {"centre on the right and top edges", 2, 384, -384, 11.263, true},
        {"a thin line over the first rows", 1, 3 + 11.263 - 384, 3 + 11.263 - 384, 11.263, true},
        {"a thin line over the last rows", 1, 764 - 11.263 - 384, 764 - 11.263 - 384, 11.263, true},
        {"lines whose edges meet", 1, 0, 0, 3, true},
        {"no alpha", 1, 5, 5, 11.263, false},
        {"drawn twice the size and reduced", 1, 1, -3, 11.263, true, 2},
    };
    TrayTest::Tray empty;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        NConfig config;
        // Nothing but the grid: no outline, no marks.
        config.MachineType.SetValue(0);
        config.DrawingScale.SetValue(c.scale);
        config.GridLineSpace.SetValue(c.grid);
        config.CenterXOffset.SetValue(c.offsetX);
        config.CenterYOffset.SetValue(c.offsetY);
        config.XRatio.SetValue(c.ratio);
        config.YRatio.SetValue(c.ratio);
        // Transparency decides the number of channels, so the reference canvas below must be
        // created with the matching type and background.
        config.TransparencyEnabled.SetValue(c.alpha);
        N2DGraphics renderer(&empty, 'R', &config);
        renderer.HandleRedraw();
        const int side = 768 * c.scale;
        cv::Mat canvas(side, side, c.alpha ? CV_8UC4 : CV_8UC3,
                       c.alpha ? cv::Scalar(255, 255, 255, 0) : cv::Scalar(255, 255, 255));
        // Strokes the lines one by one on a separate canvas, as the reference for what
        // HandleRedraw produced. The offsets are not multiplied by the scale: in the last case the
        // middle is 768 and the centre lies at (769, 765).
        renderer.DrawGridLines(canvas, cv::Point_<float>(static_cast<float>(side / 2 + c.offsetX),
                                                         static_cast<float>(side / 2 + c.offsetY)));
        cv::Mat expected;
        // At scale 1 the size is unchanged and the pixels stay as they are; at scale 2 each result
        // pixel is the mean of a 2 x 2 block.
        cv::resize(canvas, expected, cv::Size(768, 768), 0, 0, cv::INTER_AREA);
        EXPECT_EQ(cv::norm(renderer.GetOverlayImage(), expected, cv::NORM_INF), 0);
    }
}

TEST_F(OverlayTest, RendererThreadRedrawsAfterAChange)
{
    Render();
    mTray.JobDataReady.SetValue(true);
    // Taken before the thread is resumed, so that the picture it is compared with cannot already
    // contain the changes.
    const std::string before = mRight->EncodedImageData.GetValue();
    mRight->Resume();
    mConfig.MachineType.SetValue(1);
    mConfig.GridLineSpace.SetValue(5);
    EXPECT_TRUE(WaitFor([&] { return mRight->EncodedImageData.GetValue() != before; }));
    // A new picture may have been drawn between the two changes. The second wait covers the redraw
    // that the later one still asks for.
    EXPECT_TRUE(WaitFor([&] { return !mRight->IsRedrawRequested() && mRight->GetChangeMask() == 0; }));
}

TEST_F(OverlayTest, RenderersDrawWhileTheJobIsClearedAndLoadedAgain)
{
    Render();
    mTray.JobDataReady.SetValue(true);
    // The traces as a download leaves them, the received size applied to the right
    // lens, the left lens's trace edited, the job then ready.
    DrawWhileLoading([&] {
        mTray.ClearData(true);
        mTray.GiveTraces(20.0, 120);
        // Setting 0 first makes the 2.0 a change of value in each round, whatever the round before
        // left. The expected 42.0 below is the traced diameter of 40 plus these 2 mm.
        mTray.RightLens.BoxSize.SetValue(0.0);
        mTray.RightLens.BoxSize.SetValue(2.0);
        // Mirroring a circle about its centre leaves its size alone, so the left lens must still
        // measure 40.0 after the edit.
        mTray.LeftLens.EdgeShape.FlipPoints(NAngle(JobTest::PI / 2));
    });

    // What is drawn last is the job as the last round left it (drawn by the
    // renderers' threads, or here when they were done before it was complete).
    mRight->HandleRedraw();
    mLeft->HandleRedraw();
    EXPECT_EQ(mTray.RightLens.ABCSize.GetValue().rfind("A: 42.0 B: 42.0 C: ", 0), 0u)
        << mTray.RightLens.ABCSize.GetValue();
    EXPECT_EQ(mTray.LeftLens.ABCSize.GetValue().rfind("A: 40.0 B: 40.0 C: ", 0), 0u)
        << mTray.LeftLens.ABCSize.GetValue();
    const cv::Mat image = PanelImage(*mRight, (mFolder / "reloaded.png").string());
    // The enlarged outline has radius 21, so this also shows that the last picture was drawn with
    // the box size applied.
    EXPECT_TRUE(Near(image, At(21, 0), kDarkGreen)) << Describe(image, At(21, 0));
}

TEST_F(OverlayTest, DrillViewDrawsWhileTheHolesAreClearedAndGivenAgain)
{
    mConfig.MachineType.SetValue(1);
    mTray.RightLens.Diameter.SetValue(60.0);
    Render();
    mTray.JobDataReady.SetValue(true);
    // The holes go with the job and come again one by one, as a download gives them.
    DrawWhileLoading([&] {
        mTray.ClearData(true);
        mTray.GiveTraces(20.0, 120);
        GiveHoles();
    });

    mRight->HandleRedraw();
    const cv::Mat image = PanelImage(*mRight, (mFolder / "drilled.png").string());
    // Each round gave three holes, so exactly three here proves that clearing took the old ones
    // away; more would mean that rounds had added up.
    ASSERT_EQ(mTray.mFrame.RightEye.mDrill.mFeatures.size(), mHoles.size());
    NEdgeProfile::NLensProfileDrill profile(&mTray.mFrame.RightEye, &mTray.RightLens);
    for (int k = 0; k < static_cast<int>(mHoles.size()); ++k)
    {
        std::vector<NEdgeProfile::NLensProfileReference> depth;
        std::vector<NEdgeProfile::NLensProfileReference> upper;
        profile.GetEdgeProfile(k, &depth, &upper);
        ASSERT_FALSE(depth.empty());
        const cv::Point centre = At(depth[0].X.GetValue(), depth[0].Y.GetValue());
        // Asks only that something is drawn at the hole, since this test selects none and a
        // selected hole has another colour.
        EXPECT_FALSE(Near(image, centre, kBackground)) << "hole " << k << " " << Describe(image, centre);
    }
}

TEST_F(OverlayTest, UnusableSettingsAndTracesDrawWhatCanBeDrawn)
{
    struct Case
    {
        const char* what;
        std::function<void(NConfig&, TrayTest::Tray&)> prepare;
    };
    // The settings and the tray are not reset between cases. From the second case on the vertical
    // ratio stays 0, and from the third the horizontal one is not a number, so the later cases
    // have an unusable scale as well. A value that is not a number also fails every ordering
    // comparison, which a plain test for "zero or less" would let through.
    const std::vector<Case> cases = {
        {"no grid", [](NConfig& config, TrayTest::Tray&) { config.GridLineSpace.SetValue(0); }},
        {"no scale",
         [](NConfig& config, TrayTest::Tray&) {
             config.GridLineSpace.SetValue(1);
             config.XRatio.SetValue(0);
             config.YRatio.SetValue(0);
         }},
        {"scale not a number", [](NConfig& config, TrayTest::Tray&) { config.XRatio.SetValue(std::nan("")); }},
        {"no outline", [](NConfig&, TrayTest::Tray& tray) { tray.RightLens.EdgeShape.ClearPoints(); }},
        {"one point",
         [](NConfig&, TrayTest::Tray& tray) {
             tray.RightLens.EdgeShape.ClearPoints();
             tray.RightLens.EdgeShape.InsertPoint(NJob::NShape::APPEND_INDEX, 10, 0, 0);
         }},
        {"far outside",
         [](NConfig& config, TrayTest::Tray& tray) {
             tray.RightLens.EdgeShape.ClearPoints();
             JobTest::AddCircle(tray.RightLens.EdgeShape, 99.0, 36);
             // At this distance the position in pixels fits no integer type, so it tests the
             // conversion of the outline's coordinates as well as the drawing.
             tray.RightLens.BlankToBlockX.SetValue(1.0e300);
             config.BlockPatternID.SetValue(2);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.prepare(mConfig, mTray);
        // A new renderer for each case draws everything from the start, so no layer of the case
        // before can hide a failure.
        mRight = std::make_unique<N2DGraphics>(&mTray, 'R', &mConfig);
        mRight->HandleRedraw();
        // The request must be settled even when nothing could be drawn, and the panel must still
        // get an image of the full size.
        EXPECT_FALSE(mRight->IsRedrawRequested());
        EXPECT_EQ(mRight->EncodedImageData.GetValue().rfind("png64.", 0), 0u);
        EXPECT_EQ(mRight->GetOverlayImage().size(), cv::Size(768, 768));
        EXPECT_EQ(mTray.RightLens.ABCSize.GetValue().rfind("A: ", 0), 0u);
    }
    const cv::Mat image = PanelImage(*mRight, (mFolder / "far.png").string());
    // Without a grid the line through the centre is gone.
    EXPECT_TRUE(Near(image, At(0, -13), kBackground)) << Describe(image, At(0, -13));
    // Waits for the text, as the line may reach the log file later than the redraw returns.
    EXPECT_TRUE(WaitFor(
        [] { return ReadFile(NLog::GetLogFileName(NLog::LOG_UI)).find("Grid not drawn") != std::string::npos; }));
}

TEST_F(OverlayTest, ResizeFollowsTheImageSizeAndTransparency)
{
    Render();
    mConfig.ImageWidth.SetValue(836);
    mConfig.ImageHeight.SetValue(600);
    mConfig.TransparencyEnabled.SetValue(false);
    // The new size and channel count are picked up here, and the whole picture is then due, as no
    // layer of the old size can be reused.
    mRight->Resize();
    EXPECT_EQ(mRight->GetChangeMask(), N2DGraphics::REDRAW_ALL);
    mRight->HandleRedraw();
    EXPECT_EQ(mRight->GetOverlayImage().size(), cv::Size(836, 600));
    EXPECT_EQ(mRight->GetOverlayImage().channels(), 3);
    // White background without alpha, and the three-channel grid colour.
    cv::Mat bgra;
    // The pixel helpers are used with four channels throughout; this conversion fills alpha with
    // 255, hence the 255 in both expected colours.
    cv::cvtColor(mRight->GetOverlayImage(), bgra, cv::COLOR_BGR2BGRA);
    EXPECT_TRUE(Near(bgra, cv::Point(5, 10), {255, 255, 255, 255}, 0)) << Describe(bgra, cv::Point(5, 10));
    // Column 418 is half of the 836 pixels, so this is the vertical grid line through the centre.
    EXPECT_TRUE(Near(bgra, cv::Point(418, 590), {127, 0, 0, 255})) << Describe(bgra, cv::Point(418, 590));

    // A size no canvas can have is logged and drawn as nothing.
    mConfig.ImageWidth.SetValue(std::numeric_limits<int>::max());
    mRight->Resize();
    mRight->HandleRedraw();
    EXPECT_FALSE(mRight->IsRedrawRequested());
    EXPECT_TRUE(WaitFor([] {
        return ReadFile(NLog::GetLogFileName(NLog::LOG_UI)).find("not drawn: canvas too large") != std::string::npos;
    }));
}

class ConfigTest : public PartTest
{
};

TEST_F(ConfigTest, StoredSettingsLoadAndTheWorkingCopyFollowsPreferencesAndImage)
{
    // The file starts with the three bytes of a UTF-8 byte order mark, which the loader has to
    // skip. The pattern ID is well formed but lies beyond the stored values, so its 7 must be
    // ignored.
    WriteSetupFile("Config.xml", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<root>"
                                 "<XRatio2 valid=\"yes\" empty=\"no\">12.5</XRatio2>"
                                 "<BlockPatternID valid=\"yes\" empty=\"no\">7</BlockPatternID></root>\n");
    NConfig stored;
    stored.RegisterAndLoad();
    EXPECT_DOUBLE_EQ(stored.XRatio2.GetValue(), 12.5);
    // Only the first eleven values are stored.
    EXPECT_EQ(stored.BlockPatternID.GetValue(), 1);
    EXPECT_EQ(stored.ImageWidth.GetValue(), 768);
    EXPECT_DOUBLE_EQ(stored.XRatio3.GetValue(), 9.3858);
    EXPECT_DOUBLE_EQ(stored.CenterXOffset.GetMinValue(), -768);

    NConfig working;
    working.CopyFrom(stored);
    EXPECT_DOUBLE_EQ(working.XRatio2.GetValue(), 12.5);

    NGraphicalPreferences preferences;
    preferences.XOffset.SetValue(10);
    preferences.YOffset.SetValue(-4);
    preferences.AxisLineSeperation.SetValue(5);
    working.ApplyGraphicalPreferences(preferences);
    // The horizontal offset changes sign on its way into the settings, 10 becoming -10, while the
    // vertical one is taken as it is.
    EXPECT_DOUBLE_EQ(working.CenterXOffset.GetValue(), -10);
    EXPECT_DOUBLE_EQ(working.CenterYOffset.GetValue(), -4);
    EXPECT_EQ(working.GridLineSpace.GetValue(), 5);

    struct Case
    {
        int width;
        bool resized;
        double xRatio;
    };
    // The cases run in sequence on one working copy. The first width equals the current one and
    // reports no change; the last reports one because it comes from 1080. The ratio is taken from
    // the stored settings: 836 and 1000 use the second, here the 12.5 read from the file, and 1080
    // the third. The return to 768 needs the stored first ratio, because the working one has been
    // overwritten by then.
    for (const Case& c : {Case{768, false, 11.263}, Case{836, true, 12.5}, Case{1000, true, 12.5},
                          Case{1080, true, 9.3858}, Case{768, true, 11.263}})
    {
        EXPECT_EQ(working.FollowImageSize(c.width, 768, stored), c.resized) << c.width;
        EXPECT_EQ(working.ImageWidth.GetValue(), c.width);
        EXPECT_DOUBLE_EQ(working.XRatio.GetValue(), c.xRatio) << c.width;
    }
}

TEST_F(ConfigTest, MissingFileLeavesTheDefaults)
{
    NConfig stored;
    stored.RegisterAndLoad();
    EXPECT_TRUE(stored.TransparencyEnabled.GetValue());
    EXPECT_EQ(stored.MachineType.GetValue(), 2);
    EXPECT_EQ(stored.DrawingScale.GetValue(), 2);
    EXPECT_DOUBLE_EQ(stored.XRatio.GetValue(), 11.263);
}

} // namespace
