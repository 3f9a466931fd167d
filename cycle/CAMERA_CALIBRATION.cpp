/*
 * Guides the operator through placing a chessboard target, then computes the camera matrix and
 * distortion coefficients from a picture of it and stores them in an XML file. ExecuteState owns
 * the surroundings: the live view, the chuck, the light and the exposure reset at the end.
 * RunCalibration takes the pictures, searches them and reports through cycle messages, while
 * WriteCalibration replaces the file. The file has to be in place before the camera reloads it, so
 * the reload comes last. Every way out leads through GetNextState back to CALIBRATION_RUN.
 */
#include "CAMERA_CALIBRATION.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "CALIBRATION_RUN.h"
#include "NBlockChuck.h"
#include "NBlockerCycleStatus.h"
#include "NCalibrationLight.h"
#include "NCamera.h"
#include "NCycleCommand.h"
#include "NCycleMessage.h"
#include "NLog.h"
#include "NMachine.h"
#include "NMachineParts.h"
#include "NPartCommand.h"
#include "NSetupFileReplace.h"

CAMERA_CALIBRATION_Language::CAMERA_CALIBRATION_Language() : NWLanguageDefinition("VQX", "CAMERA_CALIBRATION") {}

void CAMERA_CALIBRATION_Language::DefineText()
{
    SetText("STEP_01", "Install special camera matrix inplace of lens holder, aligning the matrix within the grid.");
    SetText("BUSY", "Running calibration");
}

namespace
{
// Counts inner corners, as OpenCV expects, not squares: 26 by 21 corners belong to a board of 27
// by 22 squares and give 546 points.
const cv::Size kPattern(26, 21);
const int kImages = 6;
const int kFirstExposure = 4500;
const int kExposureStep = 300;

// The target's corners in units of one square, rows outer.
std::vector<cv::Point3f> ModelPoints()
{
    // The order must match the one in which findChessboardCorners lists its corners, row by row,
    // since calibrateCamera pairs the two lists by index: point 0 is (0, 0, 0) and point 26 is (0,
    // 1, 0). With the square as the unit, the translation comes out in squares; the camera matrix
    // and the distortion do not depend on the square's size.
    std::vector<cv::Point3f> points;
    for (int r = 0; r < kPattern.height; ++r)
        for (int c = 0; c < kPattern.width; ++c)
            points.emplace_back(static_cast<float>(c), static_cast<float>(r), 0.0f);
    return points;
}

// The file is written beside its place and renamed over the old one once it is
// complete on the disk, so a failed or cut-off write never loses the calibration
// the camera uses. False with error set when it could not be replaced.
bool WriteCalibration(const std::string& path, const cv::Mat& cameraMatrix, const cv::Mat& distCoeffs,
                      std::string& error)
{
    // Commit is given the final path and not this name, so the suffix here has to agree with the
    // one it looks for.
    const std::string copy = path + ".tmp";
    try
    {
        cv::FileStorage storage(copy, cv::FileStorage::WRITE | cv::FileStorage::FORMAT_XML);
        if (!storage.isOpened())
        {
            error = "Unable to write " + copy + ": " + std::strerror(errno);
            return false;
        }
        storage << "cameraMatrix" << cameraMatrix;
        storage << "distCoeffs" << distCoeffs;
        // Finishes and closes the file before it is renamed. It stays inside the try block so that
        // an OpenCV error while finishing also removes the copy and leaves the old calibration in
        // place.
        storage.release();
    }
    catch (const cv::Exception& e)
    {
        error = "Unable to write " + copy + ": " + e.what();
        std::remove(copy.c_str());
        return false;
    }
    // The copy is removed on failure so that no stale file stays beside the calibration.
    if (!NSetupFileReplace::Commit(path, error))
    {
        std::remove(copy.c_str());
        return false;
    }
    return true;
}
} // namespace

namespace NBlockerCycleStates
{
CAMERA_CALIBRATION::CAMERA_CALIBRATION(NBlockerCycleStatus* status, NMachine* machine)
    : NBlockerCycleState(status, machine), NWLanguage(Texts<CAMERA_CALIBRATION_Language>("CAMERA_CALIBRATION"))
{
}

CAMERA_CALIBRATION::~CAMERA_CALIBRATION() = default;

// Works in two phases. A stop or exit while the target is being placed returns before the light is
// raised or the chuck is moved; after a resume the method runs through to the restoring steps at
// its end.
void CAMERA_CALIBRATION::ExecuteState()
{
    NMachineParts* parts = mMachine->mMachineParts;
    NCamera* camera = parts->GetCamera();

    // Placing the target.
    ShowScreen(SCREEN_CYCLE_MESSAGE);
    NCycleMessage placing;
    placing.type.SetValue(NCycleMessage::MSG_TYPE_SILENT);
    placing.buttons.SetValue(NCycleMessage::MSG_BUTTONS_NONE);
    placing.text.SetValue(GetTranslatedText("STEP_01").GetText());
    SendCycleMessage(placing);
    mBlockerStatus->CanBeResumed.SetValue(false);
    camera->mExposureuSec.SetValue(kFirstExposure);
    camera->LockExposure();
    cv::Mat live;
    while (true)
    {
        if (mBlockerStatus->StopRequested.GetValue())
        {
            mBlockerStatus->StopRequested.SetValue(false);
            return;
        }
        // The engine ends the cycle once the state is over.
        if (mBlockerStatus->ExitRequested.GetValue())
            return;
        // Only leaves the loop; the flag itself is cleared after the busy message has been sent.
        if (mBlockerStatus->ResumeRequested.GetValue())
            break;
        camera->CaptureSingleImage(&live, false, false);
        // The same message is sent again for each frame with only its image replaced, so the
        // instruction text stays on the screen.
        CALIBRATION_RUN::PutImage(placing, live);
        SendCycleMessage(placing);
        CALIBRATION_RUN::Pause(100);
    }

    // Calibrating.
    NCycleMessage busy;
    busy.type.SetValue(NCycleMessage::MSG_TYPE_SILENT);
    busy.buttons.SetValue(NCycleMessage::MSG_BUTTONS_NONE);
    busy.text.SetValue(GetTranslatedText("BUSY").GetText());
    SendCycleMessage(busy);
    mBlockerStatus->ResumeRequested.SetValue(false);

    NCalibrationLight light(parts->GetLight());
    parts->GetChuck()->GetRetractCommand()->Do(true);
    light.Raise();
    // Whatever goes wrong while calibrating (the stop of the result dialog
    // included) ends the calibration; the light gets its settings back.
    try
    {
        // The first pause follows the chuck and light changes, the second the focus and exposure
        // reset, so that each change can settle before the next step relies on the picture.
        CALIBRATION_RUN::Pause(2000);
        camera->ResetFocus();
        camera->ResetExposure();
        CALIBRATION_RUN::Pause(2000);
        camera->IncreaseExposure();
        RunCalibration();
    }
    catch (...)
    {
    }
    // Placed after the try block so that it runs whether RunCalibration returned or threw. The
    // exposure reset then ends the lock that the capture loop set.
    light.Restore();
    camera->ResetExposure();
}

NCycleState* CAMERA_CALIBRATION::GetNextState(NCycleCommand* command)
{
    // CALIBRATION_RUN neither reads nor clears the command, so one still pending here would
    // otherwise be carried on to a later state.
    if (command->newCommand.GetValue())
        command->newCommand.SetValue(false);
    return new CALIBRATION_RUN(mBlockerStatus, mMachine);
}

// Takes all the pictures first and searches them afterwards, so the exposure series is not held up
// by detection or messages. The search ends at the first picture with the whole pattern: if that
// is the third, two failure messages and one success message are sent and the remaining pictures
// are not examined.
void CAMERA_CALIBRATION::RunCalibration()
{
    NCamera* camera = mMachine->mMachineParts->GetCamera();
    // Each image with the exposure it was taken at.
    std::vector<std::pair<cv::Mat, int>> images;
    for (int i = 0; i < kImages; ++i)
    {
        // Runs from 4500 for the first picture to 4500 + 300 * 5 = 6000 for the sixth.
        const int exposure = kFirstExposure + kExposureStep * i;
        camera->mExposureuSec.SetValue(exposure);
        camera->LockExposure();
        CALIBRATION_RUN::Pause(500);
        cv::Mat image;
        camera->CaptureSingleImage(image, false, false);
        // A failed capture is skipped, so the list can be shorter than kImages and its index need
        // not equal i. This is why each picture carries its own exposure.
        if (image.empty())
            continue;
        const bool large = image.cols == 1920;
        if (i == 0)
            std::cout << (large ? "Running large image cal" : "Running normal image size cal ") << std::endl;
        if (large)
        {
            // Greys out the borders of a 1920 pixel wide picture so that the search sees only the
            // middle. Filled rectangles include their corner points and are clipped at the
            // picture's edge, which leaves columns 501 to 1419 and rows 151 to 919 visible.
            const cv::Scalar grey(127, 127, 127);
            cv::rectangle(image, cv::Point(0, 0), cv::Point(500, 1080), grey, cv::FILLED);
            cv::rectangle(image, cv::Point(1420, 0), cv::Point(1920, 1080), grey, cv::FILLED);
            cv::rectangle(image, cv::Point(0, 0), cv::Point(1920, 150), grey, cv::FILLED);
            cv::rectangle(image, cv::Point(0, 920), cv::Point(1920, 1080), grey, cv::FILLED);
        }
        // Saved after the masking, so the file shows what the search gets, for example
        // CalImage_1920_0_.png. The names repeat from run to run, so a new run overwrites the
        // earlier pictures.
        cv::imwrite("CalImage_" + std::to_string(image.cols) + "_" + std::to_string(i) + "_.png", image);
        images.emplace_back(image, exposure);
    }

    for (const auto& [image, exposure] : images)
    {
        // A copy, because the found corners are drawn into it for the result message; the grey
        // picture is made before that, so the drawing does not disturb the corner refinement.
        cv::Mat colour = image.clone();
        cv::Mat grey;
        cv::cvtColor(colour, grey, colour.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
        std::vector<cv::Point2f> corners;
        const bool found = cv::findChessboardCorners(grey, kPattern, corners,
                                                     cv::CALIB_CB_ADAPTIVE_THRESH | cv::CALIB_CB_NORMALIZE_IMAGE);
        std::cout << "findChessboardCorners returned " << (found ? 1 : 0) << " for : " << exposure << std::endl;

        NCycleMessage result;
        std::string written;
        std::string error;
        if (found)
        {
            // Refines the corners to fractions of a pixel. The window is given as a half size, so
            // 11 means 23 by 23 pixels around each corner; (-1, -1) means no excluded centre, and
            // the search ends after 30 rounds or a move below 0.1 pixel.
            cv::cornerSubPix(grey, corners, cv::Size(11, 11), cv::Size(-1, -1),
                             cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 30, 0.1));
            cv::drawChessboardCorners(colour, kPattern, corners, true);
            // calibrateCamera takes one list for each view. There is a single view here, so both
            // outer vectors hold one element and the results are read at index 0.
            const std::vector<std::vector<cv::Point3f>> objectPoints{ModelPoints()};
            const std::vector<std::vector<cv::Point2f>> imagePoints{corners};
            cv::Mat cameraMatrix;
            cv::Mat distCoeffs;
            std::vector<cv::Mat> rotations;
            std::vector<cv::Mat> translations;
            // Flags of 0 leave the initial guess to OpenCV and fix no parameter. The epsilon is so
            // small that in practice the limit of 30 rounds tends to end the fit.
            cv::calibrateCamera(objectPoints, imagePoints, cv::Size(grey.cols, grey.rows), cameraMatrix, distCoeffs,
                                rotations, translations, 0,
                                cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 30,
                                                 std::numeric_limits<double>::epsilon()));
            // The zoom index picks the file, so calibrating at one zoom leaves the other zoom's
            // calibration untouched.
            written = camera->GetZoomIndex() == 2 ? "calib_large.xml" : "calib.xml";
            std::cout << "cameraMatrix " << cameraMatrix << std::endl;
            std::cout << "distCoeffs " << distCoeffs << std::endl;
            std::cout << "R " << rotations[0] << std::endl;
            std::cout << "T " << translations[0] << std::endl;
            if (!WriteCalibration(written, cameraMatrix, distCoeffs, error))
            {
                // A calibration that did not reach the disk is no success: the
                // camera keeps the one it has.
                if (mLogSource != nullptr)
                    NLog::Log(mLogSource, NLog::LOG_CYCLE, NLog::LOG_ERROR, "Camera calibration not saved: %s",
                              error.c_str());
                result.text.SetValue(error);
                result.type.SetValue(NCycleMessage::MSG_TYPE_ERROR);
                result.buttons.SetValue(NCycleMessage::MSG_BUTTONS_OK);
                CALIBRATION_RUN::PutImage(result, colour);
                SendCycleMessage(result);
                return;
            }
        }

        CALIBRATION_RUN::PutImage(result, colour);
        if (found)
        {
            result.text.SetValue("Success");
            result.type.SetValue(NCycleMessage::MSG_TYPE_INPUT);
            result.buttons.SetValue(NCycleMessage::MSG_BUTTONS_OK);
        }
        else
        {
            // Silent and without buttons, so the next picture is tried without an answer from the
            // operator.
            result.text.SetValue("Failure Checking at alternative brigthness");
            result.type.SetValue(NCycleMessage::MSG_TYPE_SILENT);
            result.buttons.SetValue(NCycleMessage::MSG_BUTTONS_NONE);
        }
        SendCycleMessage(result);
        if (found)
        {
            // Reached only after WriteCalibration succeeded, so the camera reads the new values
            // and not the old file.
            camera->LoadDistortionMatrix();
            return;
        }
    }
    // Reached when no picture showed the whole pattern, which includes the case that every capture
    // came back empty. No file was written.
    if (mLogSource != nullptr)
        NLog::Log(mLogSource, NLog::LOG_CYCLE, NLog::LOG_INFO, "Camera calibration found no target; calibration kept");
}
} // namespace NBlockerCycleStates
