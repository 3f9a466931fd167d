#include "N2DGraphics.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>

#include <opencv2/core/hal/intrin.hpp>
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

std::string Decimal1(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}
} // namespace

// PNG files of BGR or BGRA images, made for a stream of images that differ in
// a few rows: the rows are deflated in bands of its own, each closed by a full
// flush so that it refers to nothing before it, and a band whose rows did not
// change (none of the areas reached it, or its bytes came out as before) keeps
// its compressed bytes and checksum from the image before. The
// bands joined form one valid zlib stream. Each row goes in as its difference
// from the row above (PNG's filter "Up"), which turns the flat colour and the
// columns of an overlay to zeros, into zlib's fastest level; trying every row
// filter (as general encoders do) costs several times the whole redraw.
class N2DGraphics::PngEncoder
{
public:
    PngEncoder()
    {
        std::memset(&mStream, 0, sizeof mStream);
        // Raw deflate: the zlib header and checksum are written here.
        if (deflateInit2(&mStream, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("PNG compressor not available");
    }
    ~PngEncoder() { deflateEnd(&mStream); }

    PngEncoder(const PngEncoder&) = delete;
    PngEncoder& operator=(const PngEncoder&) = delete;

    // The file's bytes, valid until the next call. Only the rows the areas
    // cover may differ from the last image encoded; an
    // image of another size or type is encoded whole.
    const std::vector<unsigned char>& Encode(const cv::Mat& image, const std::vector<cv::Rect>& areas)
    {
        try
        {
            return EncodeBands(image, areas);
        }
        catch (...)
        {
            // Bands half renewed match no image: the next one is encoded whole.
            mWhole = true;
            throw;
        }
    }

private:
    const std::vector<unsigned char>& EncodeBands(const cv::Mat& image, const std::vector<cv::Rect>& areas)
    {
        if (image.size() != mSize || image.type() != mType)
        {
            mSize = image.size();
            mType = image.type();
            const int bands = (mSize.height + kBandRows - 1) / kBandRows;
            mBands.assign(static_cast<std::size_t>(bands), Band());
            mWhole = true;
        }
        const int channels = image.channels();
        const std::size_t rowBytes = static_cast<std::size_t>(image.cols) * channels;
        mLine.resize(rowBytes);
        mAbove.resize(rowBytes);
        // A band's first row is told from the last row of the band above.
        bool aboveChanged = false;
        for (std::size_t k = 0; k < mBands.size(); ++k)
        {
            const int top = static_cast<int>(k) * kBandRows;
            const int bottom = std::min(top + kBandRows, image.rows);
            const bool touched = mWhole || std::any_of(areas.begin(), areas.end(), [&](const cv::Rect& area) {
                                     return area.y < bottom && area.y + area.height > top;
                                 });
            const bool changed = touched || aboveChanged;
            aboveChanged = touched;
            if (!changed)
                continue;
            // Filter type 2 (Up) before each row, then its bytes in RGB order less
            // those of the row above (none above the first).
            mRows.resize(static_cast<std::size_t>(bottom - top) * (rowBytes + 1));
            if (top > 0)
                ToRgb(image, top - 1, mAbove);
            else
                std::fill(mAbove.begin(), mAbove.end(), 0);
            for (int y = top; y < bottom; ++y)
            {
                unsigned char* row = mRows.data() + static_cast<std::size_t>(y - top) * (rowBytes + 1);
                row[0] = 2;
                ToRgb(image, y, mLine);
                Difference(mLine.data(), mAbove.data(), row + 1, rowBytes);
                mLine.swap(mAbove);
            }
            // A redrawn outline or mark often lands where it was.
            if (mRows == mBands[k].rows)
                continue;
            Deflate(mBands[k]);
        }
        mWhole = false;

        mPng.assign({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
        unsigned char header[13];
        PutBigEndian(header, static_cast<std::uint32_t>(image.cols));
        PutBigEndian(header + 4, static_cast<std::uint32_t>(image.rows));
        // 8 bits per channel; colour type 6 (RGBA) or 2 (RGB); deflate, the
        // standard filter method, no interlace.
        const unsigned char rest[5] = {8, static_cast<unsigned char>(channels == 4 ? 6 : 2), 0, 0, 0};
        std::memcpy(header + 8, rest, sizeof rest);
        AppendChunk("IHDR", header, sizeof header);
        AppendData();
        AppendChunk("IEND", nullptr, 0);
        return mPng;
    }

    // Each byte less the one above it, modulo 256.
    static void Difference(const unsigned char* line, const unsigned char* above, unsigned char* out, std::size_t n)
    {
        std::size_t i = 0;
#if CV_SIMD
        for (; i + cv::v_uint8::nlanes <= n; i += cv::v_uint8::nlanes)
            cv::v_store(out + i, cv::v_sub_wrap(cv::v_load(line + i), cv::v_load(above + i)));
#endif
        for (; i < n; ++i)
            out[i] = static_cast<unsigned char>(line[i] - above[i]);
    }

    // A row's bytes in the order of the file: red first.
    static void ToRgb(const cv::Mat& image, int y, std::vector<unsigned char>& bytes)
    {
        cv::Mat out(1, image.cols, image.type(), bytes.data());
        cv::cvtColor(image.row(y), out, image.channels() == 4 ? cv::COLOR_BGRA2RGBA : cv::COLOR_BGR2RGB);
    }

    static constexpr int kBandRows = 16;

    struct Band
    {
        std::vector<unsigned char> rows; // as they were deflated
        std::vector<unsigned char> packed;
        uLong adler = 1;
        uLong size = 0;
    };

    static void PutBigEndian(unsigned char* at, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            at[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
    }

    // The band's rows (in mRows) deflated on their own, ending on a byte
    // boundary with no final block.
    void Deflate(Band& band)
    {
        if (mRows.size() > std::numeric_limits<uInt>::max())
            throw std::length_error("overlay rows too long for the PNG compressor");
        // Rows that no longer match the bytes until these are made.
        band.rows.clear();
        if (deflateReset(&mStream) != Z_OK)
            throw std::runtime_error("PNG compressor reset failed");
        band.packed.resize(deflateBound(&mStream, static_cast<uLong>(mRows.size())) + 16);
        mStream.next_in = mRows.data();
        mStream.avail_in = static_cast<uInt>(mRows.size());
        mStream.next_out = band.packed.data();
        mStream.avail_out = static_cast<uInt>(band.packed.size());
        if (deflate(&mStream, Z_FULL_FLUSH) != Z_OK || mStream.avail_in != 0 || mStream.avail_out == 0)
            throw std::runtime_error("PNG compression failed");
        band.packed.resize(band.packed.size() - mStream.avail_out);
        band.size = static_cast<uLong>(mRows.size());
        band.adler = adler32(1, mRows.data(), static_cast<uInt>(mRows.size()));
        band.rows.swap(mRows);
    }

    void AppendChunk(const char* type, const unsigned char* data, std::size_t size)
    {
        const std::size_t start = mPng.size();
        mPng.resize(start + 8 + size + 4);
        PutBigEndian(mPng.data() + start, static_cast<std::uint32_t>(size));
        std::memcpy(mPng.data() + start + 4, type, 4);
        if (size > 0)
            std::memcpy(mPng.data() + start + 8, data, size);
        CloseChunk(start, size);
    }

    // The checksum of the chunk at start, over its type and data.
    void CloseChunk(std::size_t start, std::size_t size)
    {
        const std::uint32_t crc =
            static_cast<std::uint32_t>(crc32(0, mPng.data() + start + 4, static_cast<uInt>(size + 4)));
        PutBigEndian(mPng.data() + start + 8 + size, crc);
    }

    // One "IDAT" chunk: zlib header (fastest level), the bands, an empty final
    // block, the checksum of all rows.
    void AppendData()
    {
        std::size_t size = 2 + 2 + 4;
        for (const Band& band : mBands)
            size += band.packed.size();
        // A chunk holds less than 2^31 bytes.
        if (size > 0x7FFFFFFF)
            throw std::length_error("overlay too large for one PNG chunk");
        const std::size_t start = mPng.size();
        mPng.resize(start + 8 + size + 4);
        PutBigEndian(mPng.data() + start, static_cast<std::uint32_t>(size));
        std::memcpy(mPng.data() + start + 4, "IDAT", 4);
        unsigned char* out = mPng.data() + start + 8;
        *out++ = 0x78;
        *out++ = 0x01;
        uLong adler = 1;
        for (const Band& band : mBands)
        {
            std::memcpy(out, band.packed.data(), band.packed.size());
            out += band.packed.size();
            adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.size));
        }
        // A final fixed-code block holding nothing but its end code.
        *out++ = 0x03;
        *out++ = 0x00;
        PutBigEndian(out, static_cast<std::uint32_t>(adler));
        CloseChunk(start, size);
    }

    z_stream mStream;
    cv::Size mSize;
    int mType = -1;
    // Every band is to be deflated anew.
    bool mWhole = true;
    std::vector<Band> mBands;
    std::vector<unsigned char> mRows;
    std::vector<unsigned char> mLine;
    std::vector<unsigned char> mAbove;
    std::vector<unsigned char> mPng;
};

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
    : NThreadNew("2DGraphics_" + std::to_string(eye)), mConfig(config), mTray(tray), mEye(eye), mScale(0),
      mEnableTransparency(false), mChangeMask(REDRAW_BACKGROUND),
      mRedrawLock(("RedrawSema" + std::to_string(eye)).c_str(), 1, 1), mRedrawRequested(true), mGridStepLogged(false),
      mPngEncoder(std::make_unique<PngEncoder>())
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
    // New layers hold no marks, and nothing of them is shown yet.
    for (Tiles* tiles : {&mLensAreas, &mMarkAreas, &mUnpublished})
        tiles->Reset(cv::Size(), 1);
    mBackgroundInputs.clear();
    try
    {
        if (width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max())
            throw std::length_error("canvas too large");
        // Allocated, not written: the first redraw draws every layer whole (new
        // layers have no background inputs), so no page of them is touched before
        // it, and that redraw runs on the renderer's thread.
        for (cv::Mat* layer : {&mBackground, &mLensLayer, &mMarkLayer})
            layer->create(static_cast<int>(height), static_cast<int>(width), type);
        for (Tiles* tiles : {&mLensAreas, &mMarkAreas, &mUnpublished})
            tiles->Reset(mBackground.size(), 16 * scale);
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

    // The background is the grid alone: when what it is drawn from is what it
    // was last drawn from, it stands as it is.
    const std::vector<double> backgroundInputs = {static_cast<double>(mConfig->GridLineSpace.GetValue()), cx, cy,
                                                  mScale};
    // New layers hold nothing yet: every one of them is drawn.
    if (mBackgroundInputs.empty())
        mask |= REDRAW_BACKGROUND;
    if ((mask & REDRAW_BACKGROUND) && backgroundInputs != mBackgroundInputs)
    {
        mBackgroundInputs.clear();
        mBackground.setTo(Background());
        DrawGrid(mBackground, cv::Point_<float>(static_cast<float>(cx), static_cast<float>(cy)), true);
        mBackgroundInputs = backgroundInputs;
        mUnpublished.AddAll();
    }
    // Each layer is the one below with its own drawings: it is kept only in the
    // squares these touch, made from the layer below as a drawing first touches
    // them, and shown there.
    if (mask & (REDRAW_BACKGROUND | REDRAW_LENS))
    {
        // Where the last lens lay shows the background again, unless drawn on anew.
        mUnpublished.Add(mLensAreas);
        mLensAreas.Clear();
        DrawLens(mLensLayer, cx, cy);
    }
    if ((mask & (REDRAW_BACKGROUND | REDRAW_LENS | REDRAW_MARKS)) || machineType == 2)
    {
        mUnpublished.Add(mMarkAreas);
        mMarkAreas.Clear();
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
    {
        const cv::Point centre = Pixel(cx - s * dx, cy - s * dy);
        const int radius = Truncated(diameter * 0.5 * s);
        TouchLens(cv::Rect(centre, centre), radius + 3);
        cv::circle(image, centre, radius, LensCircleColour(), 2);
    }

    const bool odd = mConfig->BlockPatternID.GetValue() % 2 != 0;
    const double ox = odd ? cx : cx - s * dx;
    const double oy = odd ? cy : cy + s * dy;
    // The trace is taken as it stands under the trace lock, and drawn after:
    // the job's writers wait no longer than the copy.
    std::vector<std::pair<double, double>>& polar = mTracePolar;
    polar.clear();
    double width = 0.0;
    double height = 0.0;
    double circumference = 0.0;
    {
        NJob::NShape& shape = lens.EdgeShape;
        const auto lock = shape.LockTrace();
        polar.reserve(shape.mPoints.size());
        for (const NJob::NShapePoint* point : shape.mPoints)
            polar.emplace_back(point->R.GetValue(), point->A.GetValue());
        shape.Recalculate();
        width = shape.mBoxWidth;
        height = shape.mBoxHeight;
        circumference = shape.mCircumference;
    }
    std::vector<cv::Point> outline;
    for (const auto& [r, a] : polar)
    {
        const double x = ox + std::cos(a) * r * s;
        const double y = oy - std::sin(a) * r * s;
        if (Finite(x, y))
            outline.push_back(Pixel(x, y));
    }
    // Each side of the closed outline, 3 pixels wide with its soft edge.
    for (std::size_t i = 0; i < outline.size(); ++i)
        TouchLens(cv::Rect(outline[i], outline[(i + 1) % outline.size()]), 4);
    if (!outline.empty())
        cv::polylines(image, outline, true, NScalarColorDefines::GetFrameColor(Eye().mEdgeStyle.Type.GetId()), 3,
                      cv::LINE_AA);

    lens.ABCSize.SetValue("A: " + Decimal1(width) + " B: " + Decimal1(height) + " C: " + Decimal1(circumference));
}

void N2DGraphics::DrawDrills(cv::Mat& image, double cx, double cy)
{
    NJob::NEye& eye = Eye();
    const float s = static_cast<float>(mScale);
    const int selected = eye.mDrill.SelectedIndex.GetValue();
    NEdgeProfile::NLensProfileDrill profile(&eye, &Lens());
    for (int k = 0;; ++k)
    {
        std::vector<NEdgeProfile::NLensProfileReference> depth;
        std::vector<NEdgeProfile::NLensProfileReference> upper;
        {
            // The job may be cleared or loaded meanwhile: each hole is taken while
            // it is on the list (the same lock holds the trace its outline may follow).
            const auto lock = eye.mDrill.LockFeatures();
            if (k >= static_cast<int>(eye.mDrill.mFeatures.size()))
                break;
            profile.GetEdgeProfile(k, &depth, &upper);
        }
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
        Touch(cv::boundingRect(hole), 2);
        cv::fillPoly(image, polygons, k == selected ? SelectedDrillColour() : MarkColour());
        cv::polylines(image, polygons, true, MarkColour(), 2);
    }
}

void N2DGraphics::Touch(cv::Rect area, int margin)
{
    area.x -= margin;
    area.y -= margin;
    area.width += 2 * margin + 1;
    area.height += 2 * margin + 1;
    // A square the marks take is made from the lens layer where the lens holds
    // it, else from the background.
    mMarkAreas.Add(area, [&](const cv::Rect& square) {
        const bool lens = mLensAreas.Has(square.x / mLensAreas.Side(), square.y / mLensAreas.Side());
        (lens ? mLensLayer : mBackground)(square).copyTo(mMarkLayer(square));
        mUnpublished.Add(square);
    });
}

void N2DGraphics::TouchLens(cv::Rect area, int margin)
{
    area.x -= margin;
    area.y -= margin;
    area.width += 2 * margin + 1;
    area.height += 2 * margin + 1;
    mLensAreas.Add(area, [&](const cv::Rect& square) {
        mBackground(square).copyTo(mLensLayer(square));
        mUnpublished.Add(square);
    });
}

void N2DGraphics::Tiles::Reset(cv::Size canvas, int side)
{
    mCanvas = canvas;
    mSide = side;
    mColumns = (canvas.width + side - 1) / side;
    mRows = (canvas.height + side - 1) / side;
    mTouched.assign(static_cast<std::size_t>(mColumns) * static_cast<std::size_t>(mRows), 0);
}

void N2DGraphics::Tiles::Add(const cv::Rect& area, const std::function<void(const cv::Rect&)>& fresh)
{
    // Within the canvas, where a far point's area may not fit an int.
    const long long left = std::max<long long>(area.x, 0);
    const long long top = std::max<long long>(area.y, 0);
    const long long right = std::min<long long>(static_cast<long long>(area.x) + area.width, mCanvas.width);
    const long long bottom = std::min<long long>(static_cast<long long>(area.y) + area.height, mCanvas.height);
    if (right <= left || bottom <= top)
        return;
    for (int row = static_cast<int>(top / mSide); row <= (bottom - 1) / mSide; ++row)
        for (int column = static_cast<int>(left / mSide); column <= (right - 1) / mSide; ++column)
        {
            unsigned char& touched = mTouched[static_cast<std::size_t>(row) * mColumns + column];
            if (!touched && fresh)
                fresh(Square(column, row));
            touched = 1;
        }
}

void N2DGraphics::Tiles::AddAll()
{
    std::fill(mTouched.begin(), mTouched.end(), 1);
}

void N2DGraphics::Tiles::Add(const Tiles& other)
{
    for (std::size_t i = 0; i < mTouched.size() && i < other.mTouched.size(); ++i)
        mTouched[i] |= other.mTouched[i];
}

void N2DGraphics::Tiles::Clear()
{
    std::fill(mTouched.begin(), mTouched.end(), 0);
}

bool N2DGraphics::Tiles::Has(int column, int row) const
{
    return mTouched[static_cast<std::size_t>(row) * mColumns + column] != 0;
}

cv::Rect N2DGraphics::Tiles::Square(int column, int row) const
{
    return cv::Rect(column * mSide, row * mSide, mSide, mSide) & cv::Rect(0, 0, mCanvas.width, mCanvas.height);
}

void N2DGraphics::MarkLine(cv::Mat& image, cv::Point from, cv::Point to, const cv::Scalar& colour, int thickness)
{
    Touch(cv::Rect(from, to), thickness + 1);
    cv::line(image, from, to, colour, thickness);
}

void N2DGraphics::MarkCircle(cv::Mat& image, cv::Point centre, int radius, const cv::Scalar& colour, int thickness)
{
    Touch(cv::Rect(centre, centre), std::abs(radius) + std::max(thickness, 0) + 1);
    cv::circle(image, centre, radius, colour, thickness);
}

namespace
{
// Where one mark of a block pattern goes, from the centre: sideways in steps of the
// scale, and with the lens's offsets and fitting-cross height (each given with the
// sign it enters with; y grows downwards).
struct PatternSpot
{
    double across;
    double dx;
    double fittingCross;
    double dy;
};

struct BlockPatternRow
{
    const char* name;
    void (N2DGraphics::*draw)(cv::Mat&, cv::Point_<float>);
    bool circleAndCross;
    std::vector<PatternSpot> spots;
};

const PatternSpot kCentre{0, 0, 0, 0};
const PatternSpot kBlock{0, 1, 0, -1};

// By the configured pattern id, 1 to 8; any other id draws A1 unannounced.
const std::vector<BlockPatternRow>& BlockPatterns()
{
    static const std::vector<BlockPatternRow> rows{
        {"A1", &N2DGraphics::DrawBlockPatternA1, false, {kCentre}},
        {"A2", &N2DGraphics::DrawBlockPatternA, true, {kCentre}},
        {"B1", &N2DGraphics::DrawBlockPatternB, true, {kBlock}},
        {"B2", &N2DGraphics::DrawBlockPatternB, true, {kCentre}},
        {"C1", &N2DGraphics::DrawBlockPatternC, true, {kBlock}},
        {"C2", &N2DGraphics::DrawBlockPatternC, true, {kCentre}},
        {"D1", &N2DGraphics::DrawBlockPatternD, true, {{-17, 1, 1, -1}, {17, 1, 1, -1}, kBlock}},
        {"D2", &N2DGraphics::DrawBlockPatternD, true, {{0, 0, -1, 1}, {-17, 0, 0, 1}, {17, 0, 0, 1}}},
    };
    return rows;
}
} // namespace

void N2DGraphics::DrawBlockPattern(cv::Mat& image, double cx, double cy)
{
    NJob::NLens& lens = Lens();
    const double s = mScale;
    const double dx = lens.BlankToBlockX.GetValue();
    const double dy = lens.BlankToBlockY.GetValue();
    const double f = lens.FittingCrossHeight.GetValue();
    const cv::Point_<float> centre(static_cast<float>(cx), static_cast<float>(cy));
    const int id = mConfig->BlockPatternID.GetValue();
    const std::vector<BlockPatternRow>& rows = BlockPatterns();
    if (id < 1 || id > static_cast<int>(rows.size()))
    {
        DrawBlockPatternA1(image, centre);
        return;
    }
    const BlockPatternRow& row = rows[static_cast<std::size_t>(id - 1)];
    std::printf("Draw Block Pattern %s\n", row.name);
    for (const PatternSpot& spot : row.spots)
    {
        const double x = cx + spot.across * s + spot.dx * s * dx;
        const double y = cy + spot.fittingCross * f * s + spot.dy * s * dy;
        (this->*row.draw)(image, cv::Point_<float>(static_cast<float>(x), static_cast<float>(y)));
    }
    if (row.circleAndCross)
        DrawCircleAndCross(image, centre);
}

void N2DGraphics::Publish()
{
    const int scale = mConfig->DrawingScale.GetValue();
    const cv::Size size(mMarkLayer.cols / scale, mMarkLayer.rows / scale);
    // Each display pixel is the mean of its own block of the layer, so the areas
    // drawn since the last result, widened to whole blocks, are all that must be
    // reduced again; anything else (a first result, a new size) reduces all.
    cv::Mat display;
    if (mOverlay.size() == size && mOverlay.type() == mMarkLayer.type() && mMarkLayer.cols == size.width * scale &&
        mMarkLayer.rows == size.height * scale)
    {
        // A fresh image whenever a reader still holds the last one, so that it
        // keeps what it holds.
        display = (mOverlay.u != nullptr && mOverlay.u->refcount == 1) ? mOverlay : mOverlay.clone();
    }
    else
    {
        display.create(size, mMarkLayer.type());
        mUnpublished.AddAll();
    }
    // Each square from the layer that holds it: the marks', the lens', else the
    // background; runs of squares from one layer together, no more than a band:
    // a reduction that small runs on this thread alone, where a whole one waits
    // for OpenCV's workers, which a busy machine runs late.
    const auto holder = [&](int column, int row) -> const cv::Mat& {
        return mMarkAreas.Has(column, row) ? mMarkLayer : mLensAreas.Has(column, row) ? mLensLayer : mBackground;
    };
    std::vector<cv::Rect> areas;
    for (int row = 0; row < mUnpublished.Rows(); ++row)
    {
        for (int column = 0; column < mUnpublished.Columns();)
        {
            if (!mUnpublished.Has(column, row))
            {
                ++column;
                continue;
            }
            const cv::Mat& source = holder(column, row);
            int end = column + 1;
            while (end < mUnpublished.Columns() && mUnpublished.Has(end, row) && &holder(end, row) == &source)
                ++end;
            const cv::Rect run = mUnpublished.Square(column, row) | mUnpublished.Square(end - 1, row);
            const cv::Rect shown(run.x / scale, run.y / scale, run.width / scale, run.height / scale);
            cv::Mat reduced = display(shown);
            cv::resize(source(run), reduced, shown.size(), 0, 0, cv::INTER_AREA);
            areas.push_back(shown);
            column = end;
        }
    }
    mOverlay = display;
    NUtils::NImagePNG png;
    png.Set(mPngEncoder->Encode(mOverlay, areas));
    mUnpublished.Clear();
    EncodedImageData.SetValue("png64." + png.Base64Encode());
}

namespace
{
// The strokes of one orientation of the grid, in the order they are drawn: each
// is an anti-aliased line across the whole image at a column (or row) with a
// thickness.
struct GridStroke
{
    int at;
    int thickness;
};

void Stroke(cv::Mat& image, bool vertical, int at, int thickness, const cv::Scalar& colour)
{
    if (vertical)
        cv::line(image, cv::Point(at, 0), cv::Point(at, image.rows), colour, thickness, cv::LINE_AA);
    else
        cv::line(image, cv::Point(0, at), cv::Point(image.cols, at), colour, thickness, cv::LINE_AA);
}

// One grid line: its column (or row) and the thicknesses stroked there, in
// order (the runs out from the centre both stroke the centre line); how far its
// anti-aliased edges may reach beside it.
struct GridLine
{
    int at;
    std::vector<int> thicknesses;
    int Reach() const { return *std::max_element(thicknesses.begin(), thicknesses.end()) + 2; }
};

// The lines of the strokes, by position; empty when two of them come so close
// that their edges may meet, where the order of the strokes tells.
std::vector<GridLine> ApartLines(const std::vector<GridStroke>& strokes)
{
    std::vector<GridLine> lines;
    for (const GridStroke& stroke : strokes)
    {
        auto line = std::find_if(lines.begin(), lines.end(), [&](const GridLine& l) { return l.at == stroke.at; });
        if (line == lines.end())
            lines.push_back({stroke.at, {stroke.thickness}});
        else
            line->thicknesses.push_back(stroke.thickness);
    }
    std::sort(lines.begin(), lines.end(), [](const GridLine& a, const GridLine& b) { return a.at < b.at; });
    for (std::size_t k = 1; k < lines.size(); ++k)
        if (lines[k].at - lines[k - 1].at <= lines[k].Reach() + lines[k - 1].Reach())
            return {};
    return lines;
}

bool SameRow(const cv::Mat& image, int a, int b)
{
    return std::memcmp(image.ptr(a), image.ptr(b), image.cols * image.elemSize()) == 0;
}

// Draws the strokes, on an image that holds the background alone, pixel for pixel
// as stroking each in order does. A grid line is the same on every row it
// crosses but for a few at its ends, so a line apart from the others and from the
// sides is stroked once on a strip of background as tall as the image and the
// strip is copied wherever such a line stands. The columns done, every row but a
// few at the top and the bottom is the same, and the rows are drawn alike on a
// band of such rows. Lines at the sides, and all of one orientation when two
// come close, are stroked in place.
void PaintGrid(cv::Mat& image, const std::vector<GridStroke>& columns, const std::vector<GridStroke>& rows,
               const cv::Scalar& background, const cv::Scalar& colour)
{
    std::map<std::vector<int>, cv::Mat> stamps;
    const std::vector<GridLine> apartColumns = ApartLines(columns);
    if (apartColumns.empty())
        for (const GridStroke& stroke : columns)
            Stroke(image, true, stroke.at, stroke.thickness, colour);
    for (const GridLine& line : apartColumns)
    {
        const int reach = line.Reach();
        if (line.at - reach < 0 || line.at + reach >= image.cols)
        {
            for (int thickness : line.thicknesses)
                Stroke(image, true, line.at, thickness, colour);
            continue;
        }
        cv::Mat& strip = stamps[line.thicknesses];
        if (strip.empty())
        {
            strip.create(image.rows, 2 * reach + 1, image.type());
            strip.setTo(background);
            for (int thickness : line.thicknesses)
                Stroke(strip, true, reach, thickness, colour);
        }
        strip.copyTo(image(cv::Rect(line.at - reach, 0, strip.cols, strip.rows)));
    }

    const int middle = image.rows / 2;
    int top = 0;
    while (top < middle && !SameRow(image, top, middle))
        ++top;
    int bottom = image.rows - 1;
    while (bottom > middle && !SameRow(image, bottom, middle))
        --bottom;
    stamps.clear();
    const std::vector<GridLine> apartRows = ApartLines(rows);
    if (apartRows.empty())
        for (const GridStroke& stroke : rows)
            Stroke(image, false, stroke.at, stroke.thickness, colour);
    for (const GridLine& line : apartRows)
    {
        const int reach = line.Reach();
        if (line.at - reach < top || line.at + reach > bottom)
        {
            for (int thickness : line.thicknesses)
                Stroke(image, false, line.at, thickness, colour);
            continue;
        }
        cv::Mat& band = stamps[line.thicknesses];
        if (band.empty())
        {
            band.create(2 * reach + 1, image.cols, image.type());
            for (int y = 0; y < band.rows; ++y)
                image.row(middle).copyTo(band.row(y));
            for (int thickness : line.thicknesses)
                Stroke(band, false, reach, thickness, colour);
        }
        band.copyTo(image(cv::Rect(0, line.at - reach, band.cols, band.rows)));
    }
}
} // namespace

void N2DGraphics::DrawGridLines(cv::Mat& image, cv::Point_<float> centre)
{
    DrawGrid(image, centre, false);
}

void N2DGraphics::DrawGrid(cv::Mat& image, cv::Point_<float> centre, bool onBackground)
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
    std::vector<GridStroke> columns;
    std::vector<GridStroke> rows;
    int n = 0;
    for (double x = centre.x; x < width; x += step)
        columns.push_back({Pixel(x, 0).x, thickness(n++)});
    if (centre.x >= 0)
    {
        n = 0;
        for (double x = centre.x; x >= 0; x -= step)
            columns.push_back({Pixel(x, 0).x, thickness(n++)});
    }
    n = 0;
    for (double y = centre.y; y < height; y += step)
        rows.push_back({Pixel(0, y).y, thickness(n++)});
    if (centre.y >= 0)
    {
        n = 0;
        for (double y = centre.y; y >= 0; y -= step)
            rows.push_back({Pixel(0, y).y, thickness(n++)});
    }
    if (onBackground)
    {
        PaintGrid(image, columns, rows, Background(), GridColour());
        return;
    }
    for (const GridStroke& stroke : columns)
        Stroke(image, true, stroke.at, stroke.thickness, GridColour());
    for (const GridStroke& stroke : rows)
        Stroke(image, false, stroke.at, stroke.thickness, GridColour());
}

void N2DGraphics::DrawCircleAndCross(cv::Mat& image, cv::Point_<float> centre)
{
    const double s = mScale;
    const cv::Point c(cvRound(centre.x), cvRound(centre.y));
    MarkCircle(image, c, Truncated(s), CentreDiscColour(), cv::FILLED);

    bool ellipse = false;
    {
        NJob::NShape& right = mTray->RightLens.EdgeShape;
        NJob::NShape& left = mTray->LeftLens.EdgeShape;
        const auto rightLock = right.LockTrace();
        const auto leftLock = left.LockTrace();
        right.Recalculate();
        left.Recalculate();
        ellipse = right.mBoxWidth != 0 && (right.mBoxHeight < 25 || left.mBoxHeight < 25);
    }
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
        MarkCircle(image, cv::Point(c.x + Truncated(c2 * radius), c.y + Truncated(s2 * radius)), 3, CentreDotColour(),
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
        MarkLine(image, Pixel(px, py), Pixel(px + xs[i] * armAcross, py), colour, tV);
    }
    for (int i = 0; i < 4; ++i)
    {
        const double px = x + xs[i] * s * h;
        const double py = y + ys[i] * s * v;
        MarkLine(image, Pixel(px, py), Pixel(px, py + ys[i] * armDown), colour, tH);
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
        MarkLine(image, Pixel(px, py), Pixel(px + xs[i] * arm, py), colour, tV);
    }
    for (int i = 0; i < 4; ++i)
    {
        const double px = centre.x + xs[i] * s * h;
        const double py = centre.y + ys[i] * s * v;
        MarkLine(image, Pixel(px, py), Pixel(px, py + ys[i] * arm), colour, tH);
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
    MarkLine(image, Pixel(x - s * w, y - s * v), Pixel(x + s * w, y - s * v), colour, tV);
    MarkLine(image, Pixel(x - s * w, y + s * v), Pixel(x + s * w, y + s * v), colour, tV);
    const cv::Point lowerLeft = Pixel(x - s * w, y + s * v);
    const cv::Point lowerRight = Pixel(x + s * w, y + s * v);
    const int bottom = Truncated(lowerLeft.y + 12.5 * s);
    MarkLine(image, lowerLeft, cv::Point(lowerLeft.x, bottom), colour, tH);
    MarkLine(image, lowerRight, cv::Point(lowerRight.x, bottom), colour, tH);
}

void N2DGraphics::DrawBlockPatternC(cv::Mat& image, cv::Point_<float> centre)
{
    const double s = mScale;
    const double segment = Lens().SEGWIDTH.GetValue();
    const double w = segment == 0 ? 12.5 : segment / 2;
    const cv::Scalar colour = MarkColour();
    const cv::Point left = Pixel(centre.x - s * w, centre.y);
    const cv::Point right = Pixel(centre.x + s * w, centre.y);
    MarkLine(image, left, right, colour, 2);
    const int bottom = Truncated(left.y + 18.75 * s);
    MarkLine(image, left, cv::Point(left.x, bottom), colour, 2);
    MarkLine(image, right, cv::Point(right.x, bottom), colour, 2);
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
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
