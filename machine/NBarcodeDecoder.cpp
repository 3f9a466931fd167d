/*
 * Collects pressed keys in a buffer and cuts finished codes out of it. Events pass through
 * AddEvent to Frame, which first looks for a start sequence or an Enter and, once started, for the
 * end sequence; AssumeEnded takes the same way when the caller sees the input pause. Finish turns
 * the buffered keys into text and resets keys and flags, so a code must be fetched with GetCode
 * before the next one completes.
 */
#include "NBarcodeDecoder.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <array>
#include <iostream>

#include "NLog.h"

namespace
{
const char* const kLogSource = "BarcodeReader";
const std::array<std::uint16_t, 3> kStartSequence = {KEY_LEFTCTRL, KEY_LEFTSHIFT, KEY_B};
const std::array<std::uint16_t, 3> kEndSequence = {KEY_LEFTCTRL, KEY_LEFTSHIFT, KEY_C};
const std::int32_t kKeyPressed = 1;

struct KeyCharacter
{
    std::uint16_t mKey;
    char mCharacter;
};

// Key codes follow the rows of the keyboard, not the alphabet (KEY_A is 30, KEY_B is 48), so
// letters need a table.
const KeyCharacter kKeyTable[] = {{KEY_0, '0'}, {KEY_1, '1'}, {KEY_2, '2'}, {KEY_3, '3'}, {KEY_4, '4'}, {KEY_5, '5'},
                                  {KEY_6, '6'}, {KEY_7, '7'}, {KEY_8, '8'}, {KEY_9, '9'}, {KEY_A, 'A'}, {KEY_B, 'B'},
                                  {KEY_C, 'C'}, {KEY_D, 'D'}, {KEY_E, 'E'}, {KEY_F, 'F'}, {KEY_G, 'G'}, {KEY_H, 'H'},
                                  {KEY_I, 'I'}, {KEY_J, 'J'}, {KEY_K, 'K'}, {KEY_L, 'L'}, {KEY_M, 'M'}, {KEY_N, 'N'},
                                  {KEY_O, 'O'}, {KEY_P, 'P'}, {KEY_Q, 'Q'}, {KEY_R, 'R'}, {KEY_S, 'S'}, {KEY_T, 'T'},
                                  {KEY_U, 'U'}, {KEY_V, 'V'}, {KEY_W, 'W'}, {KEY_X, 'X'}, {KEY_Y, 'Y'}, {KEY_Z, 'Z'}};

void Log(const char* text)
{
    NLog::Log(kLogSource, NLog::LOG_BLOCKLESS, NLog::LOG_DETAIL, "%s", text);
}
} // namespace

char NBarcodeDecoder::KeyCharacter(std::uint16_t key)
{
    for (const auto& entry : kKeyTable)
        if (entry.mKey == key)
            return entry.mCharacter;
    return 0;
}

bool NBarcodeDecoder::AddEvent(std::uint16_t type, std::uint16_t code, std::int32_t value)
{
    // The reset also forgets a start already seen, so what follows counts as unframed input.
    if (mKeys.size() >= MAX_KEYS)
        Reset();
    // Releases and auto-repeats add nothing; other events only give the framing
    // another look.
    if (type == EV_KEY && value == kKeyPressed)
        mKeys.push_back(code);
    return Frame();
}

bool NBarcodeDecoder::AssumeEnded()
{
    // Without a start there is nothing to end: loose keys stay buffered until an Enter or a start
    // sequence.
    if (!mStartReceived || mEndReceived)
        return false;
    mEndReceived = true;
    return Frame();
}

void NBarcodeDecoder::Reset()
{
    mKeys.clear();
    mStartReceived = false;
    mEndReceived = false;
}

bool NBarcodeDecoder::Frame()
{
    if (!mStartReceived)
    {
        if (mKeys.size() > 2)
        {
            const auto start = std::search(mKeys.begin(), mKeys.end(), kStartSequence.begin(), kStartSequence.end());
            if (start != mKeys.end())
            {
                mStartReceived = true;
                std::cout << "Found Start Sequence" << std::endl;
                Log("Detected start sequence");
                if (mEndReceived)
                {
                    mKeys.clear();
                    Finish();
                    return true;
                }
                // The sequence and whatever came before it are no part of the code.
                mKeys.clear();
                return false;
            }
        }
        // Enter ends only input that had no start sequence, and needs a key before it: 1, 2, Enter
        // gives "12". After a start sequence it is just a key without a character.
        if (!mEndReceived && mKeys.size() > 1 && mKeys.back() == KEY_ENTER)
        {
            mStartReceived = true;
            mEndReceived = true;
            Log("Detected Enter key use input buffer");
            mKeys.pop_back();
            Finish();
            return true;
        }
        return false;
    }
    if (mEndReceived)
    {
        Finish();
        return true;
    }
    // The size check comes first, as end() - 3 must not lie before the buffer. Keys 4, 2, Ctrl,
    // Shift, C match here and give "42"; a C left in the buffer would become text.
    if (mKeys.size() > 2 && std::equal(kEndSequence.begin(), kEndSequence.end(), mKeys.end() - 3))
    {
        mEndReceived = true;
        std::cout << "Found End Sequence" << std::endl;
        Log("Detected End sequence");
        // Shift and C go; the Ctrl left behind has no character.
        mKeys.resize(mKeys.size() - 2);
        Finish();
        return true;
    }
    return false;
}

void NBarcodeDecoder::Finish()
{
    mCode.clear();
    for (std::uint16_t key : mKeys)
    {
        const char character = KeyCharacter(key);
        if (character != 0 && mCode.size() < MAX_CHARACTERS)
            mCode.push_back(character);
    }
    // Reset leaves mCode alone, so GetCode still gives the code afterwards.
    Reset();
}
