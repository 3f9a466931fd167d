/*
 * Measures how far the chuck's centre lies from the centre of the camera picture and stores the
 * distance in pixels as the overlay shift. ExecuteState has the pattern installed, takes one
 * picture and runs Automatic on a copy of it. The two manual steps follow whether or not Automatic
 * succeeded, starting from the offsets stored at that moment. Both ways end in StoreOffsets, so a
 * completed manual adjustment replaces the automatic result.
 */
#include "OVERLAY_ALIGN_CALIBRATION.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "CALIBRATION_RUN.h"
#include "NBlockChuck.h"
#include "NBlockerCycleStatus.h"
#include "NCalibrationLight.h"
#include "NCamera.h"
#include "NCycleCommand.h"
#include "NCycleMessage.h"
#include "NGraphicalPreferences.h"
#include "NLog.h"
#include "NMachine.h"
#include "NMachineParts.h"
#include "NPartCommand.h"
#include "NPreferences.h"

OVERLAY_ALIGN_CALIBRATION_Language::OVERLAY_ALIGN_CALIBRATION_Language()
    : NWLanguageDefinition("VQX", "OVERLAY_ALIGN_CALIBRATION")
{
}

void OVERLAY_ALIGN_CALIBRATION_Language::DefineText()
{
    SetText("INSTRUCTIONS", "Install pattern into chuck and press OK");
}

namespace
{
// The edges of the cropped picture at the normal zoom.
const float kFullEdge = 768.0f;

struct Segment
{
    cv::Point2f a;
    cv::Point2f b;
    // Lines that cross the picture from left to right touch x = 0.
    bool Horizontal() const { return a.x == 0.0f || b.x == 0.0f; }
};

std::ostream& operator<<(std::ostream& out, const Segment& s)
{
    return out << "[" << s.a.x << ", " << s.a.y << "]"
               << " to "
               << "[" << s.b.x << ", " << s.b.y << "]";
}

// Measures from the middle of the segment, rounded to whole pixels, and not at a right angle to
// the line. In a 768 by 768 picture, (0, 380) to (768, 390) has its middle at (384, 385), which is
// 1 from the centre (384, 384).
double DistanceToCentre(const Segment& s, int w, int h)
{
    const double mx = std::lround((s.a.x + s.b.x) / 2.0);
    const double my = std::lround((s.a.y + s.b.y) / 2.0);
    return std::hypot(mx - w / 2, my - h / 2);
}

std::string Fixed(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

// The prefix has to bring the opening bracket, as only the closing one is added: "Done (Pixel
// Offsets = " with 1 and -0.5 gives "Done (Pixel Offsets = 1.000000 , -0.500000)".
std::string Offsets(const char* prefix, double x, double y)
{
    return std::string(prefix) + Fixed(x) + " , " + Fixed(y) + ")";
}

// Halves round away from zero, so 384.5 is drawn at 385, the same as 385.0. A half-pixel step
// therefore moves the drawn line only on every second press, while the position itself keeps the
// half.
cv::Point Rounded(double x, double y)
{
    return cv::Point(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
}
} // namespace

namespace NBlockerCycleStates
{
OVERLAY_ALIGN_CALIBRATION::OVERLAY_ALIGN_CALIBRATION(NBlockerCycleStatus* status, NMachine* machine)
    : NBlockerCycleState(status, machine),
      NWLanguage(Texts<OVERLAY_ALIGN_CALIBRATION_Language>("OVERLAY_ALIGN_CALIBRATION"))
{
}

OVERLAY_ALIGN_CALIBRATION::~OVERLAY_ALIGN_CALIBRATION() = default;

void OVERLAY_ALIGN_CALIBRATION::ExecuteState()
{
    NMachineParts* parts = mMachine->mMachineParts;
    NCamera* camera = parts->GetCamera();
    NBlockChuck* chuck = parts->GetChuck();
    NGraphicalPreferences* graphics = mMachine->mPreferences->mGraphicalPreferences;

    ShowScreen(SCREEN_CYCLE_MESSAGE);
    NCalibrationLight light(parts->GetLight());
    // The speed of 85 is temporary; the saved value is put back after the retract command and its
    // pause.
    const double retractSpeed = chuck->mRetractSpeed.GetValue();
    chuck->mRetractSpeed.SetValue(85);
    chuck->GetExtendCommand()->Do(true);

    NCycleMessage install;
    install.type.SetValue(NCycleMessage::MSG_TYPE_INPUT);
    install.buttons.SetValue(NCycleMessage::MSG_BUTTONS_OK);
    install.text.SetValue(GetTranslatedText("INSTRUCTIONS").GetText());
    SendCycleMessage(install);

    chuck->GetRetractCommand()->Do(true);
    CALIBRATION_RUN::Pause(1000);
    light.Raise();
    chuck->mRetractSpeed.SetValue(retractSpeed);

    // Automatic compares line ends with kFullEdge, which holds for the normal zoom, so the zoom is
    // dealt with before the picture is taken.
    if (camera->GetZoomIndex() != 0)
        camera->ConfigureZoom();
    camera->DecreaseExposure();
    camera->mExposureuSec.SetValue(100);
    camera->LockExposure();
    // Gives the changed exposure time to take effect before the capture.
    CALIBRATION_RUN::Pause(2000);

    cv::Mat image;
    camera->CaptureSingleImage(image, true, true);
    if (!image.empty())
    {
        cv::imwrite("temp/OverlayStart.png", image);
        // Automatic draws into its picture, and a plain cv::Mat copy would share the pixels. The
        // clone keeps the image unmarked for the manual steps.
        Automatic(image.clone());
    }

    const cv::Mat picture = image.clone();
    // For an empty capture w and h are 0. The manual steps then start at the stored offsets
    // themselves and draw nothing, and subtracting w / 2 and h / 2 at the end still yields
    // offsets.
    const int w = picture.cols;
    const int h = picture.rows;
    std::cout << "Start Manual Calibration " << std::endl;
    NCycleMessage start;
    start.type.SetValue(NCycleMessage::MSG_TYPE_SILENT);
    start.buttons.SetValue(NCycleMessage::MSG_BUTTONS_NONE);
    CALIBRATION_RUN::PutImage(start, picture);
    SendCycleMessage(start);

    bool done = false;
    const auto exiting = [this] { return mBlockerStatus->ExitRequested.GetValue(); };
    // AdjustLine works in picture positions, not offsets. With w = 768 and a stored XOffset of 2
    // the line starts at 386; two presses of minus give 385, which is stored as 1.
    const double x = AdjustLine(picture, w / 2 + graphics->XOffset.GetValue(), true,
                                "- For Left, + For Right, Cancel For No Adjustment");
    // A stop during the wait leaves through NCycleStopException; one noticed just after an answer
    // arrives here. It ends the calibration without storing the manual result, and clearing the
    // request keeps it from reaching the next state. An exit request is left set for the engine.
    if (mBlockerStatus->StopRequested.GetValue())
    {
        mBlockerStatus->StopRequested.SetValue(false);
    }
    else if (!exiting())
    {
        const double y = AdjustLine(picture, h / 2 + graphics->YOffset.GetValue(), false,
                                    "- For Up, + For Down, Cancel For No Adjustment");
        if (mBlockerStatus->StopRequested.GetValue())
        {
            mBlockerStatus->StopRequested.SetValue(false);
        }
        else if (!exiting())
        {
            cv::Mat result = picture.clone();
            if (!result.empty())
            {
                cv::line(result, Rounded(x, 0), Rounded(x, h), cv::Scalar(0, 255, 0), 2);
                cv::line(result, Rounded(0, y), Rounded(w, y), cv::Scalar(0, 255, 0), 2);
            }
            // Both offsets are stored together, only after both steps have ended normally, so a
            // stop in the second step also discards the first.
            StoreOffsets(x - w / 2, y - h / 2, "Done (Pixel Offsets = ", result);
            done = true;
        }
    }
    if (!done && mLogSource != nullptr)
        NLog::Log(mLogSource, NLog::LOG_CYCLE, NLog::LOG_INFO, "Overlay alignment stopped; offsets kept");
    light.Restore();
    chuck->GetExtendCommand()->Do(true);
}

double OVERLAY_ALIGN_CALIBRATION::AdjustLine(const cv::Mat& picture, double position, bool vertical, const char* text)
{
    while (true)
    {
        // A fresh copy for each question, so that the line of the previous position does not stay
        // in the picture.
        cv::Mat shown = picture.clone();
        if (!shown.empty())
        {
            if (vertical)
                cv::line(shown, Rounded(position, 0), Rounded(position, shown.rows), cv::Scalar(0, 0, 255), 2);
            else
                cv::line(shown, Rounded(0, position), Rounded(shown.cols, position), cv::Scalar(0, 0, 255), 2);
        }
        NCycleMessage question;
        question.type.SetValue(NCycleMessage::MSG_TYPE_INPUT);
        question.buttons.SetValue(NCycleMessage::MSG_BUTTONS_PLUS_MINUS_CANCEL);
        question.text.SetValue(text);
        CALIBRATION_RUN::PutImage(question, shown);
        SendCycleMessage(question);
        const int answer = question.responseId.GetValue();
        if (answer == NCycleMessage::RES_MINUS)
            position -= 0.5;
        else if (answer == NCycleMessage::RES_PLUS)
            position += 0.5;
        // An exit returns without an answer: the step ends and the engine ends the
        // cycle after the state.
        if (answer == NCycleMessage::RES_CANCEL || mBlockerStatus->StopRequested.GetValue() ||
            mBlockerStatus->ExitRequested.GetValue())
            return position;
    }
}

// Needs a picture that is not empty, since cvtColor throws on an empty one. Each return of false
// comes before StoreOffsets and leaves the stored offsets unchanged.
bool OVERLAY_ALIGN_CALIBRATION::Automatic(cv::Mat image)
{
    const int w = image.cols;
    const int h = image.rows;

    NCycleMessage shown;
    shown.type.SetValue(NCycleMessage::MSG_TYPE_SILENT);
    shown.buttons.SetValue(NCycleMessage::MSG_BUTTONS_NONE);
    CALIBRATION_RUN::PutImage(shown, image);
    SendCycleMessage(shown);

    cv::Mat grey;
    cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
    cv::Mat edges;
    // Gradients above 243 start an edge; those between 81 and 243 count only when connected to
    // one. HoughLines then searches in steps of 1 pixel and 1 degree and wants more than 150 votes
    // for a line.
    cv::Canny(grey, edges, 81, 243, 3, false);
    std::vector<cv::Vec2f> lines;
    cv::HoughLines(edges, lines, 1, CV_PI / 180, 150, 0, 0, 0, CV_PI);

    std::vector<Segment> pool;
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        const double rho = lines[i][0];
        const double theta = lines[i][1];
        const double a = std::cos(theta);
        const double b = std::sin(theta);
        // (x0, y0) is the line's point nearest to the origin, and the ends lie 1000 pixels from it
        // in both directions, each coordinate clamped by itself. For theta = 90 degrees, rho = 380
        // and w = 768, the ends at x = -1000 and 1000 become (0, 380) and (768, 380).
        const double x0 = a * rho;
        const double y0 = b * rho;
        const auto clampX = [w](double v) {
            return static_cast<float>(std::min<long>(std::max<long>(std::lround(v), 0), w));
        };
        const auto clampY = [h](double v) {
            return static_cast<float>(std::min<long>(std::max<long>(std::lround(v), 0), h));
        };
        Segment segment{{clampX(x0 - 1000 * b), clampY(y0 + 1000 * a)}, {clampX(x0 + 1000 * b), clampY(y0 - 1000 * a)}};
        std::cout << "Found line # " << i << " is " << segment << std::endl;
        pool.push_back(segment);
    }
    if (pool.size() <= 3)
    {
        std::cout << "Not enough lines " << std::endl;
        if (mLogSource != nullptr)
            NLog::Log(mLogSource, NLog::LOG_CYCLE, NLog::LOG_INFO, "Overlay alignment: not enough lines found");
        return false;
    }

    // The two lines of each kind nearest to the centre.
    std::vector<Segment> picked;
    int horizontal = 0;
    int vertical = 0;
    for (int pass = 0; pass < 4; ++pass)
    {
        if (pool.empty())
            return false;
        std::size_t candidate = 0;
        for (std::size_t j = 1; j < pool.size(); ++j)
        {
            const int sameKind = pool[j].Horizontal() ? horizontal : vertical;
            if (sameKind < 2 && DistanceToCentre(pool[j], w, h) < DistanceToCentre(pool[candidate], w, h))
                candidate = j;
        }
        picked.push_back(pool[candidate]);
        (pool[candidate].Horizontal() ? horizontal : vertical)++;
        // Removing the picked line lets the next pass find the next nearest one.
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(candidate));
    }
    // The averages below divide by two, so exactly two lines of each kind are needed.
    if (horizontal != 2 || vertical != 2)
    {
        if (mLogSource != nullptr)
            NLog::Log(mLogSource, NLog::LOG_CYCLE, NLog::LOG_INFO,
                      "Overlay alignment: lines not two across and two down");
        return false;
    }
    for (std::size_t k = 0; k < picked.size(); ++k)
        std::cout << "Closest line # " << k << " is " << picked[k] << std::endl;

    // Only lines that run across the whole picture count.
    cv::Point2f left, right, top, bottom;
    for (const Segment& s : picked)
    {
        if (s.a.x == 0.0f && s.b.x == kFullEdge)
        {
            left += s.a;
            right += s.b;
        }
        else if (s.a.x == kFullEdge && s.b.x == 0.0f)
        {
            left += s.b;
            right += s.a;
        }
        // A line down the picture can come in either direction: theta = 0 puts the first end at
        // the bottom, an angle just below 180 degrees puts it at the top. Both cases are sorted so
        // that top and bottom never mix.
        if (s.a.y == 0.0f && s.b.y == kFullEdge)
        {
            top += s.a;
            bottom += s.b;
        }
        else if (s.a.y == kFullEdge && s.b.y == 0.0f)
        {
            top += s.b;
            bottom += s.a;
        }
    }
    // A skipped line adds nothing, yet the sums are still halved. If only one line down counted,
    // at x = 390, the average would be 195 and the offset -189 for w = 768, which the limit below
    // rejects.
    left /= 2.0f;
    right /= 2.0f;
    top /= 2.0f;
    bottom /= 2.0f;
    cv::line(image, left, right, cv::Scalar(0, 255, 255), 2);
    cv::line(image, top, bottom, cv::Scalar(0, 255, 255), 2);

    // Positive means right of or below the picture's centre. Lines down at x = 376 and 396 average
    // 386, an offset of 2 for w = 768.
    const double xOffset = (top.x + bottom.x) / 2.0 - w / 2;
    const double yOffset = (left.y + right.y) / 2.0 - h / 2;
    // One axis out of range rejects both offsets; exactly 20 is already too large.
    if (std::fabs(xOffset) >= 20 || std::fabs(yOffset) >= 20)
    {
        if (mLogSource != nullptr)
            NLog::Log(mLogSource, NLog::LOG_CYCLE, NLog::LOG_INFO,
                      "Overlay alignment: measured offsets %f, %f too large; offsets kept", xOffset, yOffset);
        return false;
    }
    StoreOffsets(xOffset, yOffset, "Done Auto (Pixel Offsets = ", image);
    return true;
}

void OVERLAY_ALIGN_CALIBRATION::StoreOffsets(double xOffset, double yOffset, const char* label, const cv::Mat& picture)
{
    NGraphicalPreferences* graphics = mMachine->mPreferences->mGraphicalPreferences;
    std::cout << "Overlay X Offset should be " << xOffset << std::endl;
    std::cout << "Overlay Y Offset should be " << yOffset << std::endl;
    // Set before the message is sent, so a stop or exit while it waits for OK does not take the
    // new offsets back.
    graphics->XOffset.SetValue(xOffset);
    graphics->YOffset.SetValue(yOffset);

    NCycleMessage result;
    result.type.SetValue(NCycleMessage::MSG_TYPE_INPUT);
    result.buttons.SetValue(NCycleMessage::MSG_BUTTONS_OK);
    result.text.SetValue(Offsets(label, xOffset, yOffset));
    CALIBRATION_RUN::PutImage(result, picture);
    SendCycleMessage(result);
    if (!picture.empty())
        cv::imwrite("temp/OverlayAlignmentResult.png", picture);
}

NCycleState* OVERLAY_ALIGN_CALIBRATION::GetNextState(NCycleCommand* command)
{
    // A command that came in during the calibration is dropped, so CALIBRATION_RUN does not act on
    // it.
    if (command->newCommand.GetValue())
        command->newCommand.SetValue(false);
    return new CALIBRATION_RUN(mBlockerStatus, mMachine);
}
} // namespace NBlockerCycleStates
