#pragma once

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CALIBRATION_READY.h"
#include "CALIBRATION_RUN.h"
#include "CycleMachine.h"
#include "NBlockChuck.h"
#include "NCamera_Simulated.h"
#include "NGraphicalPreferences.h"
#include "NLight.h"
#include "NPreferences.h"
#include "ValueRecorder.h"

// The calibration screen's cycle on the machine in simulation, with the
// calibrations' settling pauses cut out; the simulated camera shows what the
// test draws.
class CalibrationMachineTest : public CycleMachineTest
{
protected:
    void SetUp() override
    {
        CycleMachineTest::SetUp();
        NBlockerCycleStates::CALIBRATION_RUN::mPausePercent = 0;
        std::filesystem::create_directories(Path("temp"));
    }

    void TearDown() override
    {
        CycleMachineTest::TearDown();
        mChuckMoves.reset();
        NBlockerCycleStates::CALIBRATION_RUN::mPausePercent = 100;
    }

    static NCycleState* Calibration(NBlockerCycleStatus* status, NMachine* machine)
    {
        return new NBlockerCycleStates::CALIBRATION_READY(status, machine);
    }

    // The calibration screen in simulation, idle.
    void StartOnCalibrationScreen()
    {
        Build(Calibration);
        Start();
        ASSERT_TRUE(InState("CALIBRATION_READY"));
    }

    NCamera_Simulated* Camera() const { return dynamic_cast<NCamera_Simulated*>(mMachine->mMachineParts->GetCamera()); }
    NLight* Light() const { return mMachine->mMachineParts->GetLight(); }
    NBlockChuck* Chuck() const { return mMachine->mMachineParts->GetChuck(); }
    NGraphicalPreferences* Graphics() const { return mMachine->mPreferences->mGraphicalPreferences; }

    // Waits until a message with this text and a picture was shown.
    bool ShownWithImage(const std::string& text)
    {
        return Eventually([&] {
            for (const CyclePanel::Shown& shown : mPanel->Messages())
                if (shown.text == text && shown.hasImage)
                    return true;
            return false;
        });
    }

    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (const CyclePanel::Shown& shown : mPanel->Messages())
            if (shown.type != NCycleMessage::MSG_TYPE_SHOW_SCREEN && (texts.empty() || texts.back() != shown.text))
                texts.push_back(shown.text);
        return texts;
    }

    // The states from the first one with this name on.
    std::vector<std::string> StatesFrom(const std::string& first)
    {
        const std::vector<std::string> states = States();
        return std::vector<std::string>(std::find(states.begin(), states.end(), first), states.end());
    }

    void SetLight(double intensity, int timeout)
    {
        Light()->mIntensity.SetValue(intensity);
        Light()->mLightTimeout.SetValue(timeout);
    }

    // Kept past the machine's end: it never leaves the chuck's parameter.
    std::unique_ptr<vqxtest::ValueRecorder<NUIBoolParam>> mChuckMoves;
};
