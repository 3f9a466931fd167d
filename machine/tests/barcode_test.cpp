#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "MachineTestSupport.h"
#include "NBarcodeDecoder.h"
#include "NBarcodeReader.h"
#include "NLog.h"
#include "NPartCommand.h"
#include "ValueRecorder.h"

using namespace vqxtest;

namespace
{
using Strings = std::vector<std::string>;
using Events = std::vector<input_event>;

input_event Event(std::uint16_t type, std::uint16_t code, std::int32_t value)
{
    input_event event{};
    event.type = type;
    event.code = code;
    event.value = value;
    return event;
}

// What a keyboard reports for keys pressed together and released in reverse
// order: scan code, key and synchronisation for every press and release.
Events Chord(const std::vector<std::uint16_t>& keys)
{
    Events events;
    for (std::uint16_t key : keys)
        for (const input_event& event :
             {Event(EV_MSC, MSC_SCAN, 0x70000 + key), Event(EV_KEY, key, 1), Event(EV_SYN, SYN_REPORT, 0)})
            events.push_back(event);
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        for (const input_event& event : {Event(EV_KEY, *key, 0), Event(EV_SYN, SYN_REPORT, 0)})
            events.push_back(event);
    return events;
}

std::uint16_t KeyOf(char character)
{
    for (std::uint16_t key = 0; key < 256; ++key)
        if (NBarcodeDecoder::KeyCharacter(key) == character)
            return key;
    ADD_FAILURE() << "no key for " << character;
    return 0;
}

// The keys of a text, one after the other; a '+' before a letter holds Shift.
Events Typed(const std::string& text)
{
    Events events;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const Events keys = text[i] == '+' ? Chord({KEY_LEFTSHIFT, KeyOf(text[++i])}) : Chord({KeyOf(text[i])});
        events.insert(events.end(), keys.begin(), keys.end());
    }
    return events;
}

Events Join(std::initializer_list<Events> parts)
{
    Events events;
    for (const Events& part : parts)
        events.insert(events.end(), part.begin(), part.end());
    return events;
}

// A code between the scanner's start (Ctrl, Shift, B) and end (Ctrl, Shift, C).
Events Framed(const std::string& text)
{
    return Join(
        {Chord({KEY_LEFTCTRL, KEY_LEFTSHIFT, KEY_B}), Typed(text), Chord({KEY_LEFTCTRL, KEY_LEFTSHIFT, KEY_C})});
}

Events WithEnter(const std::string& text)
{
    return Join({Typed(text), Chord({KEY_ENTER})});
}

Strings Decode(NBarcodeDecoder& decoder, const Events& events)
{
    Strings codes;
    for (const input_event& event : events)
        if (decoder.AddEvent(event.type, event.code, event.value))
            codes.push_back(decoder.GetCode());
    return codes;
}

TEST(BarcodeDecoderTest, FramedAndEnterEndedCodes)
{
    const std::string digits1023(1023, '9');
    struct Case
    {
        const char* name;
        Events events;
        Strings codes;
    };
    const std::vector<Case> cases = {
        {"framed", Framed("123"), {"123"}},
        {"enter", WithEnter("45"), {"45"}},
        {"lone enter", Chord({KEY_ENTER}), {}},
        {"shift ignored", Framed("A+A"), {"AA"}},
        {"last letters", Framed("XYZ"), {"XYZ"}},
        {"noise before the start", Join({Typed("77"), Framed("8")}), {"8"}},
        {"two in a row", Join({Framed("1"), WithEnter("2"), Framed("3")}), {"1", "2", "3"}},
        {"1023 kept", Framed(digits1023), {digits1023}},
        {"1024th dropped", Framed(digits1023 + "1"), {digits1023}},
        // Past 2048 presses without framing the keys so far are dropped.
        {"overlong", WithEnter(std::string(2100, '5')), {std::string(2100 - 2048, '5')}},
    };
    for (const Case& c : cases)
    {
        NBarcodeDecoder decoder;
        EXPECT_EQ(Decode(decoder, c.events), c.codes) << c.name;
        EXPECT_FALSE(decoder.IsStartReceived()) << c.name;
        EXPECT_FALSE(decoder.IsEndReceived()) << c.name;
    }
}

TEST(BarcodeDecoderTest, AStartedCodeEndsWhenTheInputPauses)
{
    NBarcodeDecoder decoder;
    const Events started = Join({Chord({KEY_LEFTCTRL, KEY_LEFTSHIFT, KEY_B}), Typed("78")});
    EXPECT_TRUE(Decode(decoder, started).empty());
    EXPECT_TRUE(decoder.IsStartReceived());
    ASSERT_TRUE(decoder.AssumeEnded());
    EXPECT_EQ(decoder.GetCode(), "78");
    EXPECT_FALSE(decoder.IsStartReceived());
    // Nothing started: a pause ends nothing, and the next scan is whole.
    EXPECT_FALSE(decoder.AssumeEnded());
    EXPECT_EQ(Decode(decoder, Framed("9")), (Strings{"9"}));
}

// The reader over a folder of the test's own: event devices are files or pipes,
// described as udev would describe them.
class BarcodeReaderTest : public PartTest
{
protected:
    // The pipes of this test cannot be grabbed; a scanner of the machine can.
    class Devices : public NInputDevices
    {
    public:
        Devices(BarcodeReaderTest* test, bool grabbable)
            : NInputDevices(test->mInput.string(), [test](const std::string& path) { return test->Describe(path); }),
              mGrabbable(grabbable)
        {
        }
        bool Grab(int fd, bool exclusive) const override { return mGrabbable || NInputDevices::Grab(fd, exclusive); }

    private:
        bool mGrabbable;
    };

    void SetUp() override
    {
        PartTest::SetUp();
        mInput = mFolder / "input";
        std::filesystem::create_directory(mInput);
    }

    ~BarcodeReaderTest() override
    {
        for (const auto& pipe : mPipes)
            close(pipe.second);
    }

    std::string Describe(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mLock);
        const auto name = mNames.find(path);
        if (name == mNames.end())
            return std::string();
        return "  looking at device '/devices/platform/usb/input/" + path + "':\n    KERNEL==\"" +
               std::filesystem::path(path).filename().string() +
               "\"\n    SUBSYSTEM==\"input\"\n\n  looking at parent device '/devices/platform/usb/input':\n"
               "    SUBSYSTEMS==\"input\"\n    ATTRS{name}==\"" +
               name->second + "\"\n    ATTRS{phys}==\"usb-0000:01:00.0-1.2/input0\"\n";
    }

    // A device named as udev would name it; a scanner is a pipe the test types into.
    void AddDevice(int number, const std::string& name, bool pipe)
    {
        const std::string path = (mInput / ("event" + std::to_string(number))).string();
        if (pipe)
        {
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
            // Held open for writing, so the reader sees no end of input.
            const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            mPipes[number] = fd;
        }
        else
        {
            std::ofstream(path, std::ios::binary) << std::string(24, '\0');
        }
        std::lock_guard<std::mutex> lock(mLock);
        mNames[path] = name;
    }

    void AddScanner(int number) { AddDevice(number, "Keyence Keyence Scanner", true); }

    // The scanner is unplugged: its node goes and its input ends.
    void Unplug(int number)
    {
        std::filesystem::remove(mInput / ("event" + std::to_string(number)));
        close(mPipes[number]);
        mPipes.erase(number);
    }

    void Type(int number, const Events& events)
    {
        const auto* bytes = reinterpret_cast<const char*>(events.data());
        const std::size_t size = events.size() * sizeof(input_event);
        ASSERT_EQ(write(mPipes.at(number), bytes, size), static_cast<ssize_t>(size));
    }

    NBarcodeReader* StartReader(bool grabbable = true)
    {
        auto* reader = Make<NBarcodeReader>("A", std::make_unique<Devices>(this, grabbable));
        mCodes = std::make_unique<ValueRecorder<NUIStringParam>>(reader->mBarcode);
        mHasReader = std::make_unique<ValueRecorder<NUIBoolParam>>(reader->mHasReader);
        reader->Resume();
        return reader;
    }

    bool CodesAre(const Strings& codes) const
    {
        return WaitFor([&] { return mCodes->Count() >= codes.size(); }) && mCodes->Values() == codes;
    }

    static bool LogHas(const std::string& text)
    {
        return WaitFor(
            [&text] { return ReadFile(NLog::GetLogFileName(NLog::LOG_BLOCKLESS)).find(text) != std::string::npos; });
    }

    std::unique_ptr<ValueRecorder<NUIStringParam>> mCodes;
    std::unique_ptr<ValueRecorder<NUIBoolParam>> mHasReader;
    std::filesystem::path mInput;
    std::mutex mLock;
    std::map<std::string, std::string> mNames;
    std::map<int, int> mPipes;
};

TEST_F(BarcodeReaderTest, FindsTheScannerAndPassesOnJobNumbers)
{
    // The numbers have a gap, as after a device in the middle was unplugged.
    AddDevice(0, "AT Translated Set 2 keyboard", false);
    AddScanner(2);
    NBarcodeReader* reader = StartReader();
    Type(2, Join({Framed("123"), WithEnter("45"), WithEnter("45"), Framed(std::string(33, '6')), Framed("A1+B2")}));
    // A repeated code is passed on again; one too long for a job number is not.
    EXPECT_TRUE(CodesAre({"123", "45", "45", "A1B2"}));
    EXPECT_TRUE(LogHas("Rejected barcode 666666666666666666666666666666666"));
    // A code whose end never comes is passed on once the scanner falls silent.
    Type(2, Join({Chord({KEY_LEFTCTRL, KEY_LEFTSHIFT, KEY_B}), Typed("9")}));
    EXPECT_TRUE(CodesAre({"123", "45", "45", "A1B2", "9"}));
    EXPECT_TRUE(LogHas("Keyence Scanner is device 2"));
    EXPECT_TRUE(reader->mHasReader.GetValue());
    // The framing is shown after the code is passed on.
    EXPECT_TRUE(WaitFor([reader] { return !reader->mStartReceived.GetValue(); }));
}

TEST_F(BarcodeReaderTest, GetNumEventsCountsTheEventDevices)
{
    NBarcodeReader* reader = Make<NBarcodeReader>("A", std::make_unique<Devices>(this, true));
    EXPECT_EQ(reader->GetNumEvents(), 0);
    AddDevice(0, "keyboard", false);
    AddDevice(7, "mouse", false);
    std::ofstream(mInput / "mouse0") << "";
    std::ofstream(mInput / "eventX") << "";
    EXPECT_EQ(reader->GetNumEvents(), 2);
    std::filesystem::remove_all(mInput);
    EXPECT_EQ(reader->GetNumEvents(), 0);
}

TEST_F(BarcodeReaderTest, AScannerThatCannotBeGrabbedIsLeftAlone)
{
    AddScanner(0);
    NBarcodeReader* reader = StartReader(false);
    Type(0, WithEnter("45"));
    EXPECT_TRUE(LogHas("Error grabbiing device"));
    EXPECT_TRUE(reader->mHasReader.GetValue());
    EXPECT_EQ(mCodes->Count(), 0u);
}

TEST_F(BarcodeReaderTest, ForceInitReleasesTheScannerAndFindsItAgain)
{
    AddScanner(0);
    NBarcodeReader* reader = StartReader();
    Type(0, WithEnter("1"));
    ASSERT_TRUE(CodesAre({"1"}));
    NPartCommand* command = reader->GetForceInitCommand();
    EXPECT_EQ(command->GetCommandId().GetId(), "COMMAND_FORCEINIT");
    command->Do(true);
    EXPECT_TRUE(WaitFor([&] { return mHasReader->Values() == std::vector<bool>{true, false, true}; }));
    Type(0, WithEnter("77"));
    EXPECT_TRUE(CodesAre({"1", "77"}));
}

TEST_F(BarcodeReaderTest, AScannerThatGoesAwayIsFoundWhenItComesBack)
{
    AddScanner(3);
    NBarcodeReader* reader = StartReader();
    Type(3, WithEnter("1"));
    ASSERT_TRUE(CodesAre({"1"}));
    Unplug(3);
    EXPECT_TRUE(WaitFor([&] { return !reader->mHasReader.GetValue(); }));
    EXPECT_TRUE(LogHas("Barcode reader device 3 is gone"));
    AddScanner(1);
    Type(1, WithEnter("88"));
    EXPECT_TRUE(CodesAre({"1", "88"}));
    EXPECT_TRUE(reader->mHasReader.GetValue());
}

} // namespace
