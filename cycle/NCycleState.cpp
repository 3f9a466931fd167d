/*
 * Carries a message from the running state to the panel and blocks the cycle thread until it is
 * answered, needs no answer or is given up. The caller's message is copied into the shared one,
 * observers are notified, and the loop then watches the shared state field, which the panel
 * changes. Values and response travel back into the caller's message at the end. mMessage and
 * mStatus must be set before a message is sent.
 */
#include "NCycleState.h"

#include <cxxabi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <typeinfo>

#include "NCycleExitException.h"
#include "NCycleMessage.h"
#include "NCycleStatus.h"
#include "NCycleStopException.h"
#include "NLog.h"

NCycleState::NCycleState(NCycleStatus* status) : mMessage(nullptr), mLogSource(nullptr), mStatus(status) {}

NCycleState::~NCycleState() = default;

void NCycleState::SendCycleState(std::string) {}

void NCycleState::DisableMenu() {}

void NCycleState::EnableMenu() {}

void NCycleState::SendStopToMachine() {}

std::string NCycleState::GetStateID() const
{
    const char* mangled = typeid(*this).name();
    int status = 0;
    // __cxa_demangle returns memory from malloc, hence std::free as the deleter. If it fails, the
    // mangled name is used instead.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    std::string name = (status == 0 && demangled) ? demangled.get() : mangled;
    const std::size_t colon = name.rfind("::");
    // For "NBlockerCycleStates::RESET" rfind gives 19, and the text from 21 on is "RESET". A name
    // without "::" is returned whole.
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

void NCycleState::SendCycleMessage(NCycleMessage& message)
{
    DisableMenu();
    if (message.buttons.GetValue() == NCycleMessage::MSG_BUTTONS_NONE)
        mStatus->StateInfo.SetValue(message.text.GetValue());

    NCycleMessage& shared = *mMessage;
    shared.state.SetValue(NCycleMessage::MSG_STATE_IDLE);
    message.CopyTo(&shared, true);
    // Must follow CopyTo, which sets the target's state to 0; SHOWN set earlier would be lost.
    shared.state.SetValue(NCycleMessage::MSG_STATE_SHOWN);
    shared.SetChanged();
    shared.NotifyObservers();

    for (;;)
    {
        // Tested again on each round, so a panel that goes away during the wait ends it too.
        if (!shared.HasObservers())
        {
            std::printf("No Message Observers!!!\n");
            throw NCycleExitException("No Message Observer (UI)");
        }
        if (shared.state.GetValue() == NCycleMessage::MSG_STATE_ANSWERED)
            break;
        if (shared.buttons.GetValue() == NCycleMessage::MSG_BUTTONS_NONE &&
            shared.type.GetValue() != NCycleMessage::MSG_TYPE_SHOW_SCREEN)
            break;
        for (int i = 0; i < 4; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            // Exit is tested before stop: with both pending, the call returns instead of throwing.
            if (mStatus->ExitRequested.GetValue())
            {
                message.state.SetValue(NCycleMessage::MSG_STATE_GIVEN_UP);
                shared.state.SetValue(NCycleMessage::MSG_STATE_GIVEN_UP);
                return;
            }
            if (mStatus->StopRequested.GetValue())
            {
                message.state.SetValue(NCycleMessage::MSG_STATE_GIVEN_UP);
                shared.state.SetValue(NCycleMessage::MSG_STATE_GIVEN_UP);
                throw NCycleStopException();
            }
        }
    }

    if (shared.responseId.GetValue() != NCycleMessage::RES_NONE)
    {
        std::string line = shared.ResponseName(shared.responseId.GetValue());
        if (shared.mSecret)
        {
            line += " (values withheld)";
        }
        else
        {
            // A value of 0 counts as not entered and is left out of the log line.
            if (shared.intValueA.GetValue() != 0)
                line += " With Value " + std::to_string(shared.intValueA.GetValue());
            if (!shared.doubleValueA.IsEmpty())
            {
                char number[64];
                std::snprintf(number, sizeof(number), "%f", shared.doubleValueA.GetValue());
                line += std::string(" With Value ") + number;
            }
            if (!shared.stringValueA.GetValue().empty())
                line += " With Value " + shared.stringValueA.GetValue();
            if (shared.listValueA.GetNumberOfItems() > 0)
                line += " With Value " + std::to_string(shared.listValueA.GetId());
        }
        NLog::Log(&shared.mLogSource, NLog::LOG_UI, NLog::LOG_DETAIL, "Response %s \n", line.c_str());
    }

    // Only the inputs, the response and the state go back; text, buttons and image of the caller's
    // message stay as they were.
    message.intValueA = shared.intValueA;
    message.doubleValueA = shared.doubleValueA;
    message.stringValueA = shared.stringValueA;
    message.listValueA = shared.listValueA;
    message.responseId.SetValue(shared.responseId.GetValue());
    message.state.SetValue(shared.state.GetValue());
    EnableMenu();
}
