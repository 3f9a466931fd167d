#include "N2DGraphics.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>

#include <opencv2/imgproc.hpp>

#include <zlib.h>

#include "NConfig.h"
#include "NImagePNG.h"
#include "NLensProfileDrill.h"
#include "NLensProfileReference.h"
#include "NLog.h"
#include "NSemaphoreLock.h"
#include "NThread.h"
#include "NTray.h"

namespace
{
// Coordinates beyond this (pixels) are pulled in before rounding: a point far
// outside the canvas is still drawn towards where it lies, and the integer
// conversion stays defined.
constexpr double kFarAway = 1.0e6;
// Grid lines closer than this (pixels) would fill the canvas and take for ever.
constexpr double kSmallestGridStep = 1.0;

cv::Point Pixel(double x, double y)
{
    const auto clamp = [](double v) {
        return static_cast<float>(std::isnan(v) ? -kFarAway : std::clamp(v, -kFarAway, kFarAway));
    };
    return cv::Point(cvRound(clamp(x)), cvRound(clamp(y)));
}

bool Finite(double x, double y)
{
    return std::isfinite(x) && std::isfinite(y);
}

int Truncated(double v)
{
    if (!std::isfinite(v))
        return 0;
    return static_cast<int>(std::clamp(v, -kFarAway, kFarAway));
}

void AppendBigEndian(std::vector<unsigned char>& bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<unsigned char>(value >> shift));
}

void AppendChunk(std::vector<unsigned char>& png, const char* type, const unsigned char* data, std::size_t size)
{
    AppendBigEndian(png, static_cast<std::uint32_t>(size));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data, data + size);
    AppendBigEndian(png, static_cast<std::uint32_t>(
                             crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
}

// A PNG file of a BGR or BGRA image. Rows go unfiltered into a fast deflate: an
// overlay is mostly flat colour, which that compresses well, while trying every
// row filter (as general encoders do) costs several times the whole redraw.
std::vector<unsigned char> EncodePng(const cv::Mat& image)
{
    cv::Mat rgb;
    cv::cvtColor(image, rgb, image.channels() == 4 ? cv::COLOR_BGRA2RGBA : cv::COLOR_BGR2RGB);
    const std::size_t rowBytes = static_cast<std::size_t>(rgb.cols) * rgb.channels();
    std::vector<unsigned char> raw(static_cast<std::size_t>(rgb.rows) * (rowBytes + 1));
    for (int y = 0; y < rgb.rows; ++y)
    {
        unsigned char* row = raw.data() + static_cast<std::size_t>(y) * (rowBytes + 1);
        row[0] = 0;
        std::memcpy(row + 1, rgb.ptr(y), rowBytes);
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 1) != Z_OK)
        throw std::runtime_error("PNG compression failed");

    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    AppendBigEndian(header, static_cast<std::uint32_t>(rgb.cols));
    AppendBigEndian(header, static_cast<std::uint32_t>(rgb.rows));
    // 8 bits per channel; colour type 6 (RGBA) or 2 (RGB); deflate, no filter
    // method beyond the standard one, no interlace.
    header.insert(header.end(), {8, static_cast<unsigned char>(rgb.channels() == 4 ? 6 : 2), 0, 0, 0});
    AppendChunk(png, "IHDR", header.data(), header.size());
    AppendChunk(png, "IDAT", packed.data(), packedSize);
    AppendChunk(png, "IEND", nullptr, 0);
    return png;
}

std::string Decimal1(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}
} // namespace

cv::Scalar NScalarColorDefines::GetFrameColor(int edgeStyleId)
{
    switch (edgeStyleId)
    {
    case 1:
    case 2:
        return cv::Scalar(0, 102, 0, 255);
    case 4:
        return cv::Scalar(76, 0, 153, 255);
    default:
        return cv::Scalar(255, 0, 0, 255);
    }
}

N2DGraphics::N2DGraphics(NJob::NTray* tray, int eye, NConfig* config)
    : NThreadNew("2DGraphics_" + std::to_string(eye)),
      mConfig(config),
      mTray(tray),
      mEye(eye),
      mScale(0),
      mEnableTransparency(false),
      mChangeMask(REDRAW_BACKGROUND),
      mRedrawLock(("RedrawSema" + std::to_string(eye)).c_str(), 1, 1),
      mRedrawRequested(true),
      mGridStepLogged(false)
{
    EncodedImageData.Init("", "EncodedImageData");
    EncodedImageData.SetUILabel("");
    EncodedImageData.mVisible = true;
    CreateLayers();
    for (const auto& [subject, bits] : Subjects())
        subject->AddObserver(this);
}

N2DGraphics::~N2DGraphics()
{
    StopAndJoin();
    for (const auto& [subject, bits] : Subjects())
        subject->RemoveObserver(this);
}

NJob::NEye& N2DGraphics::Eye() const
{
    return mEye == 'R' ? mTray->mFrame.RightEye : mTray->mFrame.LeftEye;
}

NJob::NLens& N2DGraphics::Lens() const
{
    return mEye == 'R' ? mTray->RightLens : mTray->LeftLens;
}

std::vector<std::pair<NObservable*, std::uint32_t>> N2DGraphics::Subjects() const
{
    NJob::NEye& eye = Eye();
    NJob::NLens& lens = Lens();
    return {
        {&mTray->JobDataReady, REDRAW_ALL},
        {&mConfig->GridLineSpace, REDRAW_BACKGROUND},
        {&mConfig->CenterXOffset, REDRAW_BACKGROUND},
        {&mConfig->CenterYOffset, REDRAW_BACKGROUND},
        {&lens.BlockMethodList, REDRAW_BACKGROUND},
        {&eye.mEdgeStyle.Type, REDRAW_LENS},
        {&lens.UserBoxSize, REDRAW_LENS},
        {&lens.UserCircSize, REDRAW_LENS},
        {&lens.Diameter, REDRAW_LENS},
        {&lens.SEGWIDTH, REDRAW_LENS},
        {&lens.BlankToBlockX, REDRAW_LENS},
        {&lens.BlankToBlockY, REDRAW_LENS},
        {&mConfig->BlockPatternID, REDRAW_LENS},
        {&mTray->mFrame.mDrillFeatureMgr, REDRAW_MARKS},
        {&eye.mDrill.SelectedIndex, REDRAW_MARKS},
        {&lens.Type, REDRAW_MARKS},
        {&lens.FittingCrossHeight, REDRAW_MARKS},
        {&mConfig->VerticalLineSpace, REDRAW_MARKS},
        {&mConfig->HorizontalLineSpace, REDRAW_MARKS},
    };
}

void N2DGraphics::UpdateObserver(NObservable* subject, void*)
{
    if (!mTray->JobDataReady.GetValue())
        return;
    for (const auto& [watched, bits] : Subjects())
        if (watched == subject)
            mChangeMask |= bits;
    mRedrawRequested = true;
}

void N2DGraphics::CreateLayers()
{
    mEnableTransparency = mConfig->TransparencyEnabled.GetValue();
    const int type = mEnableTransparency ? CV_8UC4 : CV_8UC3;
    const int scale = mConfig->DrawingScale.GetValue();
    mScale = scale * (mConfig->XRatio.GetValue() + mConfig->YRatio.GetValue()) / 2.0;
    const long long width = static_cast<long long>(mConfig->ImageWidth.GetValue()) * scale;
    const long long height = static_cast<long long>(mConfig->ImageHeight.GetValue()) * scale;
    try
    {
        if (width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max())
            throw std::length_error("canvas too large");
        mBackground = cv::Mat::zeros(static_cast<int>(height), static_cast<int>(width), type);
        mLensLayer = cv::Mat::zeros(static_cast<int>(height), static_cast<int>(width), type);
        mMarkLayer = cv::Mat::zeros(static_cast<int>(height), static_cast<int>(width), type);
        mBackground.setTo(Background());
    }
    catch (const std::exception& error)
    {
        mBackground.release();
        mLensLayer.release();
        mMarkLayer.release();
        NLog::Log("N2DGraphics", NLog::LOG_UI, NLog::LOG_ERROR, "Overlay of %lld x %lld pixels not drawn: %s", width,
                  height, error.what());
    }
}

void N2DGraphics::Resize()
{
    NSemaphoreLock lock(mRedrawLock);
    CreateLayers();
    mChangeMask |= REDRAW_ALL;
    mRedrawRequested = true;
}

cv::Scalar N2DGraphics::Background() const
{
    return mEnableTransparency ? cv::Scalar(255, 255, 255, 0) : cv::Scalar(255, 255, 255);
}

cv::Scalar N2DGraphics::GridColour() const
{
    return mEnableTransparency ? cv::Scalar(200, 127, 127, 255) : cv::Scalar(127, 0, 0);
}

cv::Scalar N2DGraphics::LensCircleColour() const
{
    return mEnableTransparency ? cv::Scalar(255, 0, 0, 255) : cv::Scalar(255, 0, 0);
}

cv::Scalar N2DGraphics::MarkColour() const
{
    return mEnableTransparency ? cv::Scalar(44, 106, 251, 255) : cv::Scalar(0, 153, 153);
}

cv::Scalar N2DGraphics::SelectedDrillColour() const
{
    return mEnableTransparency ? cv::Scalar(0, 255, 255, 255) : cv::Scalar(0, 255, 255);
}

cv::Scalar N2DGraphics::CentreDiscColour() const
{
    return mEnableTransparency ? cv::Scalar(255, 255, 255, 0) : cv::Scalar(255, 255, 255);
}

cv::Scalar N2DGraphics::CentreDotColour() const
{
    return mEnableTransparency ? cv::Scalar(100, 255, 100, 255) : cv::Scalar(100, 255, 100);
}

void N2DGraphics::HandleRedraw()
{
    std::printf("N2DGraphics::HandleRedraw\n");
    NSemaphoreLock lock(mRedrawLock);
    // Requests that arrive while this redraw runs are kept for the next one.
    const std::uint32_t mask = mChangeMask.exchange(0);
    mRedrawRequested = false;
    try
    {
        Redraw(mask);
    }
    catch (...)
    {
        std::printf("error while drawing graphics \n");
        mChangeMask |= mask;
        mRedrawRequested = true;
    }
}

void N2DGraphics::Redraw(std::uint32_t mask)
{
    if (mBackground.empty())
        return;
    const double cx = mBackground.cols / 2 + mConfig->CenterXOffset.GetValue();
    const double cy = mBackground.rows / 2 + mConfig->CenterYOffset.GetValue();
    const int machineType = mConfig->MachineType.GetValue();

    if (mask & REDRAW_BACKGROUND)
    {
        mBackground.setTo(Background());
        DrawGridLines(mBackground, cv::Point_<float>(static_cast<float>(cx), static_cast<float>(cy)));
    }
    if (mask & (REDRAW_BACKGROUND | REDRAW_LENS))
    {
        mBackground.copyTo(mLensLayer);
        DrawLens(mLensLayer, cx, cy);
    }
    if ((mask & (REDRAW_BACKGROUND | REDRAW_LENS | REDRAW_MARKS)) || machineType == 2)
    {
        mLensLayer.copyTo(mMarkLayer);
        if (machineType == 1)
            DrawDrills(mMarkLayer, cx, cy);
        else if (machineType == 2)
        {
            std::printf("Redraw Blocking Overlay \n");
            DrawBlockPattern(mMarkLayer, cx, cy);
        }
    }
    Publish();
}

void N2DGraphics::DrawLens(cv::Mat& image, double cx, double cy)
{
    NJob::NLens& lens = Lens();
    const double s = mScale;
    const double dx = lens.BlankToBlockX.GetValue();
    const double dy = lens.BlankToBlockY.GetValue();
    const double diameter = lens.Diameter.GetValue();
    if (mConfig->MachineType.GetValue() == 1 && diameter > 0)
        cv::circle(image, Pixel(cx - s * dx, cy - s * dy), Truncated(diameter * 0.5 * s), LensCircleColour(), 2);

    const bool odd = mConfig->BlockPatternID.GetValue() % 2 != 0;
    const double ox = odd ? cx : cx - s * dx;
    const double oy = odd ? cy : cy + s * dy;
    std::vector<cv::Point> outline;
    NJob::NShape& shape = lens.EdgeShape;
    for (const NJob::NShapePoint* point : shape.mPoints)
    {
        const double r = point->R.GetValue();
        const double a = point->A.GetValue();
        const double x = ox + std::cos(a) * r * s;
        const double y = oy - std::sin(a) * r * s;
        if (Finite(x, y))
            outline.push_back(Pixel(x, y));
    }
    if (!outline.empty())
        cv::polylines(image, outline, true, NScalarColorDefines::GetFrameColor(Eye().mEdgeStyle.Type.GetId()), 3,
                      cv::LINE_AA);

    shape.Recalculate();
    lens.ABCSize.SetValue("A: " + Decimal1(shape.mBoxWidth) + " B: " + Decimal1(shape.mBoxHeight) +
                          " C: " + Decimal1(shape.mCircumference));
}

void N2DGraphics::DrawDrills(cv::Mat& image, double cx, double cy)
{
    NJob::NEye& eye = Eye();
    const float s = static_cast<float>(mScale);
    const int selected = eye.mDrill.SelectedIndex.GetValue();
    NEdgeProfile::NLensProfileDrill profile(&eye, &Lens());
    const int count = static_cast<int>(eye.mDrill.mFeatures.size());
    for (int k = 0; k < count; ++k)
    {
        std::vector<NEdgeProfile::NLensProfileReference> depth;
        std::vector<NEdgeProfile::NLensProfileReference> upper;
        profile.GetEdgeProfile(k, &depth, &upper);
        std::vector<cv::Point> hole;
        // The first point is the feature's base, not part of its outline.
        for (std::size_t i = 1; i < depth.size(); ++i)
        {
            const float r = static_cast<float>(depth[i].R.GetValue());
            const float a = static_cast<float>(depth[i].A.GetValue());
            const float x = static_cast<float>(cx) + std::cos(a) * r * s;
            const float y = static_cast<float>(cy) - std::sin(a) * r * s;
            if (Finite(x, y))
                hole.push_back(Pixel(x, y));
        }
        if (hole.empty())
            continue;
        const std::vector<std::vector<cv::Point>> polygons{hole};
        cv::fillPoly(image, polygons, k == selected ? SelectedDrillColour() : MarkColour());
        cv::polylines(image, polygons, true, MarkColour(), 2);
    }
}

void N2DGraphics::DrawBlockPattern(cv::Mat& image, double cx, double cy)
{
    NJob::NLens& lens = Lens();
    const double s = mScale;
    const double dx = lens.BlankToBlockX.GetValue();
    const double dy = lens.BlankToBlockY.GetValue();
    const double f = lens.FittingCrossHeight.GetValue();
    const auto at = [](double x, double y) { return cv::Point_<float>(static_cast<float>(x), static_cast<float>(y)); };
    const cv::Point_<float> centre = at(cx, cy);
    switch (mConfig->BlockPatternID.GetValue())
    {
    case 1:
        std::printf("Draw Block Pattern A1\n");
        DrawBlockPatternA1(image, centre);
        break;
    case 2:
        std::printf("Draw Block Pattern A2\n");
        DrawBlockPatternA(image, centre);
        DrawCircleAndCross(image, centre);
        break;
    case 3:
        std::printf("Draw Block Pattern B1\n");
        DrawBlockPatternB(image, at(cx + s * dx, cy - s * dy));
        DrawCircleAndCross(image, centre);
        break;
    case 4:
        std::printf("Draw Block Pattern B2\n");
        DrawBlockPatternB(image, centre);
        DrawCircleAndCross(image, centre);
        break;
    case 5:
        std::printf("Draw Block Pattern C1\n");
        DrawBlockPatternC(image, at(cx + s * dx, cy - s * dy));
        DrawCircleAndCross(image, centre);
        break;
    case 6:
        std::printf("Draw Block Pattern C2\n");
        DrawBlockPatternC(image, centre);
        DrawCircleAndCross(image, centre);
        break;
    case 7:
        std::printf("Draw Block Pattern D1\n");
        DrawBlockPatternD(image, at(cx - 17 * s + s * dx, cy + f * s - s * dy));
        DrawBlockPatternD(image, at(cx + 17 * s + s * dx, cy + f * s - s * dy));
        DrawBlockPatternD(image, at(cx + s * dx, cy - s * dy));
        DrawCircleAndCross(image, centre);
        break;
    case 8:
        std::printf("Draw Block Pattern D2\n");
        DrawBlockPatternD(image, at(cx, cy - f * s + s * dy));
        DrawBlockPatternD(image, at(cx - 17 * s, cy + s * dy));
        DrawBlockPatternD(image, at(cx + 17 * s, cy + s * dy));
        DrawCircleAndCross(image, centre);
        break;
    default:
        DrawBlockPatternA1(image, centre);
        break;
    }
}

void N2DGraphics::Publish()
{
    const int scale = mConfig->DrawingScale.GetValue();
    // A fresh image each time: a reader still holding the last one keeps it.
    cv::Mat display(mMarkLayer.rows / scale, mMarkLayer.cols / scale, mMarkLayer.type());
    cv::resize(mMarkLayer, display, display.size(), 0, 0, cv::INTER_AREA);
    mOverlay = display;
    NUtils::NImagePNG png;
    png.Set(EncodePng(mOverlay));
    EncodedImageData.SetValue("png64." + png.Base64Encode());
}

void N2DGraphics::DrawGridLines(cv::Mat& image, cv::Point_<float> centre)
{
    const int g = mConfig->GridLineSpace.GetValue();
    if (g == 0)
        return;
    const double step = g * mScale;
    if (!(step >= kSmallestGridStep) || !std::isfinite(step))
    {
        if (!mGridStepLogged)
            NLog::Log("N2DGraphics", NLog::LOG_UI, NLog::LOG_WARNING,
                      "Grid not drawn: a spacing of %d mm at %g pixels per mm is no usable step", g, mScale);
        mGridStepLogged = true;
        return;
    }
    mGridStepLogged = false;
    const bool major = g == 1 || g == 2 || g == 5 || g == 10;
    const int every = 10 / g;
    const auto thickness = [&](int n) { return n == 0 ? 3 : (major && n % every == 0 ? 2 : 1); };
    const double width = image.cols;
    const double height = image.rows;
    const cv::Scalar colour = GridColour();
    const auto vertical = [&](double x, int n) {
        cv::line(image, Pixel(x, 0), Pixel(x, height), colour, thickness(n), cv::LINE_AA);
    };
    const auto horizontal = [&](double y, int n) {
        cv::line(image, Pixel(0, y), Pixel(width, y), colour, thickness(n), cv::LINE_AA);
    };
    int n = 0;
    for (double x = centre.x; x < width; x += step)
        vertical(x, n++);
    if (centre.x >= 0)
    {
        n = 0;
        for (double x = centre.x; x >= 0; x -= step)
            vertical(x, n++);
    }
    n = 0;
    for (double y = centre.y; y < height; y += step)
        horizontal(y, n++);
    if (centre.y >= 0)
    {
        n = 0;
        for (double y = centre.y; y >= 0; y -= step)
            horizontal(y, n++);
    }
}

void N2DGraphics::DrawCircleAndCross(cv::Mat& image, cv::Point_<float> centre)
{
    const double s = mScale;
    const cv::Point c(cvRound(centre.x), cvRound(centre.y));
    cv::circle(image, c, Truncated(s), CentreDiscColour(), cv::FILLED);

    NJob::NShape& right = mTray->RightLens.EdgeShape;
    NJob::NShape& left = mTray->LeftLens.EdgeShape;
    right.Recalculate();
    left.Recalculate();
    const bool ellipse = right.mBoxWidth != 0 && (right.mBoxHeight < 25 || left.mBoxHeight < 25);
    const double a = 2.0 * Truncated(2.5 * s);
    const double b = 2.0 * Truncated(5 * s);
    for (int k = 0; k < 16; ++k)
    {
        const double angle = k * CV_PI / 8;
        const double c2 = std::cos(angle);
        const double s2 = std::sin(angle);
        double radius = Truncated(5 * s);
        if (ellipse)
        {
            const double denominator = 2.0 * std::sqrt(a * a * c2 * c2 + b * b * s2 * s2);
            radius = denominator > 0 ? a * b / denominator : 0;
        }
        cv::circle(image, cv::Point(c.x + Truncated(c2 * radius), c.y + Truncated(s2 * radius)), 3, CentreDotColour(),
                   cv::FILLED);
    }
}

void N2DGraphics::DrawBlockPatternA(cv::Mat& image, cv::Point_<float> centre)
{
    const double s = mScale;
    const double h = mConfig->HorizontalLineSpace.GetValue() / 2.0;
    const double v = mConfig->VerticalLineSpace.GetValue() / 2.0;
    const int tV = v == 0 ? 3 : 2;
    const int tH = h == 0 ? 3 : 2;
    const cv::Scalar colour = MarkColour();
    const double x = centre.x;
    const double y = centre.y;
    const double armAcross = 20 * s;
    const double armDown = 10 * s;
    // Upper right, upper left, lower right, lower left.
    const int xs[4] = {1, -1, 1, -1};
    const int ys[4] = {-1, -1, 1, 1};
    for (int i = 0; i < 4; ++i)
    {
        const double px = x + xs[i] * s * h;
        const double py = y + ys[i] * s * v;
        cv::line(image, Pixel(px, py), Pixel(px + xs[i] * armAcross, py), colour, tV);
    }
    for (int i = 0; i < 4; ++i)
    {
        const double px = x + xs[i] * s * h;
        const double py = y + ys[i] * s * v;
        cv::line(image, Pixel(px, py), Pixel(px, py + ys[i] * armDown), colour, tH);
    }
}

void N2DGraphics::DrawBlockPatternA1(cv::Mat& image, cv::Point_<float> centre)
{
    NJob::NLens& lens = Lens();
    const double s = mScale;
    const double x = centre.x + s * lens.BlankToBlockX.GetValue();
    const double y = centre.y - s * lens.BlankToBlockY.GetValue();
    DrawBlockPatternA(image, cv::Point_<float>(static_cast<float>(x), static_cast<float>(y)));
    DrawCircleAndCross(image, centre);
}

void N2DGraphics::DrawBlockPatternD(cv::Mat& image, cv::Point_<float> centre)
{
    const double s = mScale;
    const double h = mConfig->HorizontalLineSpace.GetValue() / 2.0;
    const double v = mConfig->VerticalLineSpace.GetValue() / 2.0;
    const int tV = v == 0 ? 3 : 2;
    const int tH = h == 0 ? 3 : 2;
    const cv::Scalar colour = MarkColour();
    const double arm = 5 * s;
    const int xs[4] = {1, -1, 1, -1};
    const int ys[4] = {-1, -1, 1, 1};
    for (int i = 0; i < 4; ++i)
    {
        const double px = centre.x + xs[i] * s * h;
        const double py = centre.y + ys[i] * s * v;
        cv::line(image, Pixel(px, py), Pixel(px + xs[i] * arm, py), colour, tV);
    }
    for (int i = 0; i < 4; ++i)
    {
        const double px = centre.x + xs[i] * s * h;
        const double py = centre.y + ys[i] * s * v;
        cv::line(image, Pixel(px, py), Pixel(px, py + ys[i] * arm), colour, tH);
    }
}

void N2DGraphics::DrawBlockPatternB(cv::Mat& image, cv::Point_<float> centre)
{
    const double s = mScale;
    const double segment = Lens().SEGWIDTH.GetValue();
    const double w = segment == 0 ? 12.5 : segment / 2;
    const double h = mConfig->HorizontalLineSpace.GetValue() / 2.0;
    const double v = mConfig->VerticalLineSpace.GetValue() / 2.0;
    const int tV = v == 0 ? 3 : 2;
    const int tH = h == 0 ? 3 : 2;
    const cv::Scalar colour = MarkColour();
    const double x = centre.x;
    const double y = centre.y;
    cv::line(image, Pixel(x - s * w, y - s * v), Pixel(x + s * w, y - s * v), colour, tV);
    cv::line(image, Pixel(x - s * w, y + s * v), Pixel(x + s * w, y + s * v), colour, tV);
    const cv::Point lowerLeft = Pixel(x - s * w, y + s * v);
    const cv::Point lowerRight = Pixel(x + s * w, y + s * v);
    const int bottom = Truncated(lowerLeft.y + 12.5 * s);
    cv::line(image, lowerLeft, cv::Point(lowerLeft.x, bottom), colour, tH);
    cv::line(image, lowerRight, cv::Point(lowerRight.x, bottom), colour, tH);
}

void N2DGraphics::DrawBlockPatternC(cv::Mat& image, cv::Point_<float> centre)
{
    const double s = mScale;
    const double segment = Lens().SEGWIDTH.GetValue();
    const double w = segment == 0 ? 12.5 : segment / 2;
    const cv::Scalar colour = MarkColour();
    const cv::Point left = Pixel(centre.x - s * w, centre.y);
    const cv::Point right = Pixel(centre.x + s * w, centre.y);
    cv::line(image, left, right, colour, 2);
    const int bottom = Truncated(left.y + 18.75 * s);
    cv::line(image, left, cv::Point(left.x, bottom), colour, 2);
    cv::line(image, right, cv::Point(right.x, bottom), colour, 2);
}

void N2DGraphics::Execute()
{
    std::uint64_t next = NThread::GetTickMs() + 100;
    while (!mStopThread)
    {
        const std::uint64_t tick = NThread::GetTickMs();
        if (tick > next)
        {
            if (mRedrawRequested)
            {
                HandleRedraw();
                next = NThread::GetTickMs() + 150;
            }
            else if (mRedrawRequested)
            {
                next = tick + 50;
                std::printf("Issue redraw to occur at %llu\n", static_cast<unsigned long long>(next));
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
