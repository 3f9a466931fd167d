/*
 * Builds a menu of five calibration commands, where one text id per button is both the key of its
 * translated label and the command name handed to CycleCommand.
 */
#include "PageCalibration.h"

#include "PageFrame.h"

PageCalibration_Language::PageCalibration_Language() : NWLanguageDefinition(PageFrame::kTextModule, "PageCalibration")
{
}

// The ids must match those CreatePage passes to its button helper, which looks the labels up by
// them.
void PageCalibration_Language::DefineText()
{
    SetText("ALIGNMENT_CALIBRATION", "Alignment");
    SetText("DISTANCE_CALIBRATION", "Distance");
    SetText("CAMERA_CALIBRATION", "Camera Undistort");
    SetText("CHUCK_CALIBRATION", "Chuck");
    SetText("OVERLAY_ALIGN_CALIBRATION", "Overlay (Chuck Refinement)");
}

PageCalibration::PageCalibration(HmiCycleInterface* cycleInterface)
    : NWLanguage(PageFrame::LoadTexts<PageCalibration_Language>("PageCalibration")), mCycleInterface(cycleInterface)
{
    CreatePage();
}

void PageCalibration::CreatePage()
{
    __set_id("calibration");
    auto button = [this](const char* id) {
        return PageFrame::CycleCommand(GetTranslatedText(id).GetText(), id, "manual.svg");
    };
    UxPageMenu menu;
    menu.__set_button1(button("ALIGNMENT_CALIBRATION"));
    menu.__set_button2(button("DISTANCE_CALIBRATION"));
    menu.__set_button3(button("CAMERA_CALIBRATION"));
    UxCommand chuck = button("CHUCK_CALIBRATION");
    // The value goes into the visible flag, so false hides the button. It still takes slot 4, and
    // the overlay button stays in slot 5.
    UxBool hidden;
    hidden.value = false;
    chuck.__set_visible(hidden);
    menu.__set_button4(chuck);
    menu.__set_button5(button("OVERLAY_ALIGN_CALIBRATION"));
    __set_pageMenu(menu);
}
