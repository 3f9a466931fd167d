#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Turns the key events of a keyboard-wedge scanner into codes. The scanner types
// each code between a start sequence (Ctrl, Shift, B) and an end sequence (Ctrl,
// Shift, C), or ends it with Enter; the digit and letter keys become "0" to "9"
// and upper-case "A" to "Z" whatever the Shift state.
class NBarcodeDecoder
{
public:
    // Longer input without framing is dropped.
    static constexpr std::size_t MAX_KEYS = 2048;
    static constexpr std::size_t MAX_CHARACTERS = 1023;

    // Takes one input event as the kernel reports it. True when it completes a
    // code, which GetCode then gives.
    bool AddEvent(std::uint16_t type, std::uint16_t code, std::int32_t value);
    // Input has paused: a code whose start came without its end counts as ended.
    // True when that completes a code.
    bool AssumeEnded();
    // Forgets the keys and the framing seen so far.
    void Reset();

    bool IsStartReceived() const { return mStartReceived; }
    bool IsEndReceived() const { return mEndReceived; }
    // The last completed code.
    const std::string& GetCode() const { return mCode; }

    // The character of a digit or letter key; 0 for any other key.
    static char KeyCharacter(std::uint16_t key);

private:
    // Looks for the framing after each event; true when a code is complete.
    bool Frame();
    void Finish();

    std::vector<std::uint16_t> mKeys;
    bool mStartReceived = false;
    bool mEndReceived = false;
    std::string mCode;
};
