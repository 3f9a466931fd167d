#pragma once

#include <map>
#include <memory>
#include <string>

#include "NImagePNG.h"
#include "NIntParam.h"
#include "NLogSource.h"
#include "NObservable.h"
#include "NParamGroup.h"
#include "NSerializable.h"
#include "NStringParam.h"
#include "NUIDoubleParam.h"
#include "NUIIntParam.h"
#include "NUIListParam.h"
#include "NUIStringParam.h"

// What a cycle state shows the operator, group "message": a text, a kind, the
// buttons offered and up to four input values; the panel's message page writes
// the answer back. The engine holds the one shared message that the panel
// observes; states fill messages of their own and send them through
// NCycleState::SendCycleMessage, which copies them into the shared one.
class NCycleMessage : public NUtils::NSerializable, public NObservable
{
public:
    enum MSG_TYPE
    {
        MSG_TYPE_SILENT = 0,
        MSG_TYPE_INPUT = 1,
        MSG_TYPE_ERROR = 4,
        MSG_TYPE_SHOW_SCREEN = 8
    };

    enum MSG_BUTTONS
    {
        MSG_BUTTONS_NONE = 0,
        MSG_BUTTONS_OK = 1,
        MSG_BUTTONS_OK_CANCEL = 2,
        MSG_BUTTONS_YES_NO = 3,
        MSG_BUTTONS_YES_NO_CANCEL = 4,
        MSG_BUTTONS_PLUS_MINUS_CANCEL = 5
    };

    enum MSG_RESPONSE
    {
        RES_NONE = 0,
        RES_OK = 1,
        RES_YES = 2,
        RES_NO = 3,
        RES_CANCEL = 4,
        RES_MINUS = 5,
        RES_PLUS = 6
    };

    // Values of "state": the progress of the handshake.
    enum MSG_STATE
    {
        MSG_STATE_IDLE = 0,
        MSG_STATE_SHOWN = 1,
        MSG_STATE_ANSWERED = 2,
        MSG_STATE_GIVEN_UP = 3
    };

    NCycleMessage();
    ~NCycleMessage() override;

    NCycleMessage(const NCycleMessage&) = delete;
    NCycleMessage& operator=(const NCycleMessage&) = delete;

    // Copies this message into target; "state" is never copied but set to 0 in the
    // target. With whole false only the labels and enabled states of the target
    // list's existing items are overwritten (the panel keeps its own items).
    void CopyTo(NCycleMessage* target, bool whole);

    // type, buttons, text, image, responseId, the four values, state. The image is
    // written as its byte count (four bytes, least significant first) followed by
    // its bytes, so that the fields after it can be read back. The caller holds the
    // stream's lock.
    void WriteObject(std::shared_ptr<NUtils::NOutputStream> stream) override;
    // Throws NUtils::NWUtilsException "IO_STREAM_EMPTY" when the stream ends early.
    void ReadObject(std::shared_ptr<NUtils::NInputStream> stream) override;

    // Names of the values, "" for a value without a name.
    std::string TypeName(int value) const;
    std::string ButtonsName(int value) const;
    std::string ResponseName(int value) const;

    NUtils::NParamGroup mGroup;
    NLogSource mLogSource;
    std::map<int, std::string> mTypeNames;
    std::map<int, std::string> mButtonsNames;
    std::map<int, std::string> mResponseNames;

    NIntParam buttons;
    NIntParam type;
    NStringParam text;
    NIntParam responseId;
    NUIIntParam intValueA;
    NUIDoubleParam doubleValueA;
    NUIStringParam stringValueA;
    NUIListParam listValueA;
    NIntParam state;

    NUtils::NImagePNG image;

    // The input values hold a secret (a user code): log lines name the response
    // but never show the values. Copied with the message.
    bool mSecret;
};
