#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "NObserver.h"
#include "NSemaphore.h"
#include "NThreadNew.h"
#include "NUIStringParam.h"

class NConfig;

namespace NJob
{
class NEye;
class NLens;
class NTray;
} // namespace NJob

// Colours of the overlay (blue, green, red, alpha).
class NScalarColorDefines
{
public:
    // The outline colour of an edge style id: plastic and metal dark green,
    // groove crimson, every other style blue.
    static cv::Scalar GetFrameColor(int edgeStyleId);
};

// The blocking overlay of one eye: lens outline, grid, drill holes or block
// pattern and centre mark, drawn in millimetres of the lens plane over a white
// (or, with transparency, clear) background. The renderer watches the job values
// and settings it draws, redraws on its own thread at most every 150 ms, and
// hands every result over twice: as "EncodedImageData" ("png64." and the Base64
// text of a PNG file), and as the overlay image at display size, which observers
// of "EncodedImageData" copy while they are told of it.
//
// The drawing is made on three layers, each built on the one before, so that a
// change redraws only from the layer it touches up: background with grid, lens
// circle and outline, then marks (drill holes or block pattern).
class N2DGraphics : public NObserver, public NThreadNew
{
public:
    // Change mask bits: redraw from the background, from the lens layer, the
    // mark layer only; everything.
    static constexpr std::uint32_t REDRAW_BACKGROUND = 1;
    static constexpr std::uint32_t REDRAW_LENS = 2;
    static constexpr std::uint32_t REDRAW_MARKS = 4;
    static constexpr std::uint32_t REDRAW_ALL = 0xFFFFF;

    // Eye 'R' (82) or 'L' (76); tray and settings are the page's, not owned. The
    // thread starts only with Resume. A new renderer asks for a redraw: its thread
    // makes the first overlay, unless the creator calls HandleRedraw first.
    N2DGraphics(NJob::NTray* tray, int eye, NConfig* config);
    // Stops the thread, then leaves every subject it observes.
    ~N2DGraphics() override;
    // Ends the renderer's thread; whoever ends the program before the renderer calls
    // it first, so that no redraw runs while the program's statics go.
    using NThreadNew::StopAndJoin;

    N2DGraphics(const N2DGraphics&) = delete;
    N2DGraphics& operator=(const N2DGraphics&) = delete;

    // Notes what a change of a watched value requires; nothing while the tray's
    // job data is not ready.
    void UpdateObserver(NObservable* subject, void* data) override;
    // The layers follow the size, scale and transparency of the settings. Waits
    // for a redraw in progress: never call it from an observer of
    // "EncodedImageData", which is told with the redraw lock held.
    void Resize();
    // One redraw of the layers the change mask names. Never throws: a failure
    // is printed and the request stays for the next pass.
    void HandleRedraw();
    void Execute() override;

    void DrawGridLines(cv::Mat& image, cv::Point_<float> centre);
    void DrawCircleAndCross(cv::Mat& image, cv::Point_<float> centre);
    void DrawBlockPatternA(cv::Mat& image, cv::Point_<float> centre);
    void DrawBlockPatternA1(cv::Mat& image, cv::Point_<float> centre);
    void DrawBlockPatternB(cv::Mat& image, cv::Point_<float> centre);
    void DrawBlockPatternC(cv::Mat& image, cv::Point_<float> centre);
    void DrawBlockPatternD(cv::Mat& image, cv::Point_<float> centre);

    // The last result at display size. Read it only while "EncodedImageData"
    // tells of a change: the renderer holds its lock then.
    const cv::Mat& GetOverlayImage() const { return mOverlay; }
    // The redraw requests not yet served.
    std::uint32_t GetChangeMask() const { return mChangeMask; }
    bool IsRedrawRequested() const { return mRedrawRequested; }

    NUIStringParam EncodedImageData;

private:
    NJob::NEye& Eye() const;
    NJob::NLens& Lens() const;
    // Subjects and the change mask bits each of them asks for.
    std::vector<std::pair<NObservable*, std::uint32_t>> Subjects() const;
    // Builds the layers at the settings' size; a size that cannot be allocated
    // leaves them empty and is logged.
    void CreateLayers();
    void Redraw(std::uint32_t mask);
    // DrawGridLines, on an image that holds the background alone when told so:
    // drawn then by copies of each kind of line drawn once.
    void DrawGrid(cv::Mat& image, cv::Point_<float> centre, bool onBackground);
    void DrawLens(cv::Mat& image, double cx, double cy);
    void DrawDrills(cv::Mat& image, double cx, double cy);
    void DrawBlockPattern(cv::Mat& image, double cx, double cy);
    void Publish();
    // Mark-layer drawing that notes the area it may touch.
    void MarkLine(cv::Mat& image, cv::Point from, cv::Point to, const cv::Scalar& colour, int thickness);
    void MarkCircle(cv::Mat& image, cv::Point centre, int radius, const cv::Scalar& colour, int thickness);
    // Widens the area of a drawing on the mark layer by the margin and notes its
    // squares among the mark areas, making each one noted anew from the layer
    // below and noting it unpublished.
    void Touch(cv::Rect area, int margin);
    // The same for a drawing on the lens layer.
    void TouchLens(cv::Rect area, int margin);

    cv::Scalar Background() const;
    cv::Scalar GridColour() const;
    cv::Scalar LensCircleColour() const;
    cv::Scalar MarkColour() const;
    cv::Scalar SelectedDrillColour() const;
    cv::Scalar CentreDiscColour() const;
    cv::Scalar CentreDotColour() const;

    NConfig* mConfig;
    NJob::NTray* mTray;
    int mEye;
    cv::Mat mBackground;
    cv::Mat mLensLayer;
    cv::Mat mMarkLayer;
    cv::Mat mOverlay;
    // Grid spacing, centre and scale the background was last drawn with; empty
    // when it must be drawn anew.
    std::vector<double> mBackgroundInputs;
    // Which squares of a canvas, each as high as a band of 16 display rows,
    // drawings touched.
    class Tiles
    {
    public:
        void Reset(cv::Size canvas, int side);
        // Notes the squares the area touches (on the canvas), after handing each
        // square not noted yet to the function, if there is one.
        void Add(const cv::Rect& area, const std::function<void(const cv::Rect&)>& fresh = nullptr);
        void Add(const Tiles& other);
        void AddAll();
        void Clear();
        bool Has(int column, int row) const;
        cv::Rect Square(int column, int row) const;
        int Columns() const { return mColumns; }
        int Rows() const { return mRows; }
        int Side() const { return mSide; }

    private:
        cv::Size mCanvas;
        int mSide = 1;
        int mColumns = 0;
        int mRows = 0;
        std::vector<unsigned char> mTouched;
    };
    // The lens and mark layers hold their drawings on the layer below only in
    // the squares these touched; elsewhere the layer below is what they show.
    Tiles mLensAreas;
    Tiles mMarkAreas;
    // Where the overlay may differ from what the layers show.
    Tiles mUnpublished;
    double mScale;
    // Four channels with alpha, else three.
    bool mEnableTransparency;
    std::atomic<std::uint32_t> mChangeMask;
    NSemaphore mRedrawLock;
    std::atomic<bool> mRedrawRequested;
    // The lens trace (radius, angle) as the last lens layer copied it; kept for
    // its room.
    std::vector<std::pair<double, double>> mTracePolar;
    // An unusable grid spacing is logged once, not at every redraw.
    bool mGridStepLogged;
    class PngEncoder;
    std::unique_ptr<PngEncoder> mPngEncoder;
};
