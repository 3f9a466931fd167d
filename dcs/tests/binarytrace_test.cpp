/*
 * Checks the coding of 16-bit trace values as binary text, and the way back, in the absolute,
 * differential and packed formats. ConvertToBinaryData codes the values and escapes control bytes;
 * Decode reverses both steps and needs the format and the number of values from its caller. Fixed
 * byte examples pin the layout, and generated traces show that the two directions agree. Cut or
 * unsuitable input has to end in a named error or an empty result.
 */
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DcsTestSupport.h"
#include "NDcsBinaryTrace.h"

using DcsTest::Bytes;
using DcsTest::ThrownId;

namespace
{
using Coded = std::vector<unsigned char>;

const int FORMATS[] = {NDcsBinaryTrace::FORMAT_ABSOLUTE, NDcsBinaryTrace::FORMAT_DIFFERENTIAL,
                       NDcsBinaryTrace::FORMAT_PACKED};
// The bytes that may not stand unescaped in the text, among them LF, CR and the framing bytes 0x1C
// to 0x1E. 0x1B is the escape sign itself, so it has to be escaped as well.
const unsigned char ESCAPED[] = {0x06, 0x0A, 0x0D, 0x11, 0x13, 0x15, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E};

std::string Text(const std::vector<short>& values, int format)
{
    return Bytes(NDcsBinaryTrace::ConvertToBinaryData(values, format));
}

std::vector<double> Decode(const std::string& text, int format, int count)
{
    NDcsBinaryTrace trace;
    return trace.Decode(text, format, count);
}

// Decoded values compared on 16 bits: the differential reader adds its steps
// without wrapping.
void ExpectSameValues(const std::vector<short>& values, const std::vector<double>& decoded, int format)
{
    // The sizes must agree before the loop, which indexes decoded by the size of values. A failed
    // ASSERT leaves this helper but not the test that called it.
    ASSERT_EQ(decoded.size(), values.size()) << "format " << format;
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        // The cast goes through long long because converting a double outside the range of
        // uint16_t directly is undefined. A decoded 32768 and an expected -32768 both become
        // 0x8000.
        ASSERT_EQ(static_cast<std::uint16_t>(static_cast<long long>(decoded[i])), static_cast<std::uint16_t>(values[i]))
            << "format " << format << " value " << i << " of " << values.size();
    }
}

// A trace whose steps take every size: steady runs (nibbles), small changes
// (bytes), jumps that need an absolute value, and the borders between them.
std::vector<short> MixedTrace(int count)
{
    // Steps around the limits of the codes: 7 and 8 for a nibble, 126 to 129 for a byte. As a
    // byte, -128 would be 0x80, which the differential format uses to announce a full value.
    const int borders[] = {0,    1,   -1,   7,   -7,   8,   -8,   126,  -126,  127,
                           -127, 128, -128, 129, -129, 255, -256, 1000, -1000, 32767};
    // The fixed seed repeats the same trace on each run, and a shorter trace is the beginning of a
    // longer one.
    std::mt19937 random(12345);
    std::vector<short> values;
    int value = 2500;
    int step = 0;
    while (static_cast<int>(values.size()) < count)
    {
        const int kind = static_cast<int>(random() % 4);
        const int run = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < run && static_cast<int>(values.size()) < count; ++i)
        {
            // Here the step itself drifts by -7 to 7, so its change fits a nibble; the other kinds
            // pick a new step for each value.
            if (kind == 0)
                step += static_cast<int>(random() % 15) - 7;
            else if (kind == 1)
                step = static_cast<int>(random() % 253) - 126;
            else if (kind == 2)
                step = borders[random() % (sizeof(borders) / sizeof(borders[0]))];
            else
                step = static_cast<int>(random() % 65536) - 32768;
            // The cast wraps the sum into 16 bits: 32767 + 1 becomes -32768.
            value = static_cast<short>(value + step);
            // 0x8000 cannot travel as a packed item; its own test covers it.
            if (value == -32768)
                value = -32767;
            values.push_back(static_cast<short>(value));
        }
    }
    return values;
}
} // namespace

TEST(BinaryTraceTest, CodesTheKnownByteExamples)
{
    EXPECT_EQ(NDcsBinaryTrace::ConvertToBinaryData({2500, 2510}, 2), (Coded{0xC4, 0x09, 0xCE, 0x09}));
    // 2500 is 0x09C4, sent low byte first. The step 12 is 0x0C and the step -112 is 0x90. The step
    // 500 does not fit a byte, so 0x80 announces the full value 0x0B54, which is 2900.
    EXPECT_EQ(NDcsBinaryTrace::ConvertToBinaryData({2500, 2512, 2400, 2900}, 3),
              (Coded{0xC4, 0x09, 0x0C, 0x90, 0x80, 0x54, 0x0B}));
    // 0x8000, sent as 0x00 0x80, switches to byte steps, here 12. Then 0x80 switches to nibbles,
    // which hold the change of the step: the last two steps are 12 again, so two zero nibbles fill
    // one byte.
    EXPECT_EQ(NDcsBinaryTrace::ConvertToBinaryData({2500, 2512, 2524, 2536}, 4),
              (Coded{0xC4, 0x09, 0x00, 0x80, 0x0C, 0x80, 0x00}));
    // The step byte 0x0A goes escaped.
    EXPECT_EQ(NDcsBinaryTrace::ConvertToBinaryData({2500, 2510}, 4), (Coded{0xC4, 0x09, 0x00, 0x80, 0x1B, 0x8A}));
    // A single value has no step, so the formats give the same bytes.
    for (const int format : FORMATS)
        EXPECT_EQ(NDcsBinaryTrace::ConvertToBinaryData({2500}, format), (Coded{0xC4, 0x09})) << format;
    EXPECT_TRUE(NDcsBinaryTrace::ConvertToBinaryData({}, 3).empty());
}

TEST(BinaryTraceTest, DecodesTheKnownByteExamples)
{
    EXPECT_EQ(Decode(Bytes({0xC4, 0x09, 0xCE, 0x09}), 2, 2), (std::vector<double>{2500, 2510}));
    EXPECT_EQ(Decode(Bytes({0xC4, 0x09, 0x0C, 0x90, 0x80, 0x54, 0x0B}), 3, 4),
              (std::vector<double>{2500, 2512, 2400, 2900}));
    EXPECT_EQ(Decode(Bytes({0xC4, 0x09, 0x00, 0x80, 0x0C, 0x80, 0x00}), 4, 4),
              (std::vector<double>{2500, 2512, 2524, 2536}));
    // The line end closes the data.
    EXPECT_EQ(Decode(Bytes({0xC4, 0x09, 0x00, 0x80, 0x1B, 0x8A, 0x0D, 0xFF}), 4, 2), (std::vector<double>{2500, 2510}));
    // Nibble mode straight from the start counts from 0: switch to bytes, to
    // nibbles, then the change 3.
    EXPECT_EQ(Decode(Bytes({0x00, 0x80, 0x80, 0x30}), 4, 1), (std::vector<double>{3}));
}

TEST(BinaryTraceTest, EscapesExactlyTheControlBytes)
{
    for (unsigned int byte = 0; byte < 256; ++byte)
    {
        bool special = false;
        for (const unsigned char escaped : ESCAPED)
            special = special || escaped == byte;
        // An escaped byte becomes 0x1B and the byte with its top bit set: 0x0A gives 0x1B 0x8A.
        // The listed bytes are all below 0x80, so setting the bit loses nothing.
        const Coded expected =
            special ? Coded{0x1B, static_cast<unsigned char>(byte | 0x80)} : Coded{static_cast<unsigned char>(byte)};
        const Coded escaped = NDcsBinaryTrace::Escape({static_cast<unsigned char>(byte)});
        EXPECT_EQ(escaped, expected) << byte;
        EXPECT_EQ(NDcsBinaryTrace::Unescape(Bytes(escaped)), (Coded{static_cast<unsigned char>(byte)})) << byte;
    }
    // A bare line end closes the data, so 0x42 is dropped. In the next two cases the escape sign
    // has no partner, being last or standing before the line end, and that is an error.
    EXPECT_EQ(NDcsBinaryTrace::Unescape(Bytes({0x41, 0x0A, 0x42})), (Coded{0x41}));
    EXPECT_EQ(ThrownId([] {
                  NDcsBinaryTrace::Unescape(Bytes({0x41, 0x1B}));
              }),
              "NDcsBinaryTrace/ERR_BINARY_TRACE_CORRUPT");
    EXPECT_EQ(ThrownId([] {
                  NDcsBinaryTrace::Unescape(Bytes({0x41, 0x1B, 0x0D, 0x8D}));
              }),
              "NDcsBinaryTrace/ERR_BINARY_TRACE_CORRUPT");
}

TEST(BinaryTraceTest, RoundTripsTracesOfEverySize)
{
    // 10000 values still decode; RefusesOtherFormatsAndCounts shows that 10001 are refused.
    for (const int count : {1, 2, 400, 10000})
    {
        const std::vector<short> values = MixedTrace(count);
        for (const int format : FORMATS)
        {
            const std::string text = Text(values, format);
            // Escaping keeps line ends and framing bytes out of the text.
            EXPECT_EQ(text.find_first_of(std::string("\r\n\x1C\x1D\x1E\x1A", 6)), std::string::npos);
            ExpectSameValues(values, Decode(text, format, count), format);
        }
    }
}

TEST(BinaryTraceTest, EveryEscapedByteSurvivesInEveryFormat)
{
    std::vector<short> values;
    for (const unsigned char byte : ESCAPED)
    {
        // Both bytes of the value are the special one, as in 0x0A0A, so its absolute form needs
        // two escapes. The next value is higher by that same byte, here 10, so the byte also
        // appears as a differential step.
        values.push_back(static_cast<short>(byte | (byte << 8)));
        values.push_back(static_cast<short>(values.back() + static_cast<signed char>(byte)));
    }
    for (const int format : FORMATS)
        ExpectSameValues(values, Decode(Text(values, format), format, static_cast<int>(values.size())), format);
}

// 32768 is an angle of 327.68 degrees; the packed reader would take it for a switch.
TEST(BinaryTraceTest, ValueOf0x8000)
{
    // A first value is coded in full, and 0x8000 would then look like the packed switch to byte
    // steps, so that format refuses it. After 32700 it is reached by the step 32768 - 32700 = 68,
    // which fits a byte.
    const std::vector<short> values{-32768, 100, -32768};
    for (const int format : {2, 3})
        ExpectSameValues(values, Decode(Text(values, format), format, 3), format);
    // Reached by a step it travels in the packed format too.
    ExpectSameValues({32700, -32768, 32700}, Decode(Text({32700, -32768, 32700}, 4), 4, 3), 4);
    EXPECT_EQ(ThrownId([&] { Text(values, 4); }), "NDcsBinaryTrace/ERR_BINARY_TRACE_VALUE");
}

TEST(BinaryTraceTest, RefusesOtherFormatsAndCounts)
{
    // Caught by hand and not through ThrownId, because the message text is checked here.
    try
    {
        NDcsBinaryTrace::ConvertToBinaryData({1, 2}, 1);
        FAIL() << "format 1 was coded";
    }
    catch (const NUtils::NWException& e)
    {
        EXPECT_NE(e.ToString().find("Unable to convert trace data to appropriate format"), std::string::npos);
    }
    const std::string text = Text({2500, 2510}, 4);
    // Decoding is milder than coding: an unknown format, or a count of 0 or less, gives an empty
    // list and no error.
    EXPECT_TRUE(Decode(text, 1, 2).empty());
    EXPECT_TRUE(Decode(text, 4, 0).empty());
    EXPECT_TRUE(Decode(text, 4, -5).empty());
    // The text holds just two values, yet the error is the one for the count, so the limit is
    // checked before the data can run out.
    EXPECT_EQ(ThrownId([&] { Decode(text, 4, 10001); }), "NDcsBinaryTrace/ERR_BINARY_TRACE_TOO_MANY_VALUES");
    EXPECT_EQ(ThrownId([&] { Decode(text, 4, 2000000000); }), "NDcsBinaryTrace/ERR_BINARY_TRACE_TOO_MANY_VALUES");

    NDcsBinaryTrace trace;
    const auto data = NDcsBinaryTrace::Unescape(text);
    // The packed reader is called directly and takes data that is already unescaped. The list has
    // room for one value while two are asked for, so the second must throw and not be stored past
    // the end.
    std::vector<double> tooShort(1);
    EXPECT_THROW(trace.ExtractPackedBinaryData(&tooShort, data.data(), data.size(), 2), std::out_of_range);
}

// Every cut of a coded text ends in a clear error, never in a read past the data.
TEST(BinaryTraceTest, TruncatedTextsAreRefused)
{
    const std::vector<short> values = MixedTrace(400);
    for (const int format : FORMATS)
    {
        const std::string text = Text(values, format);
        // The full length is left out, since the whole text decodes. A cut just behind an escape
        // sign leaves it without a partner, which Unescape reports as corrupt, so two ids are
        // accepted.
        for (std::size_t length = 0; length < text.size(); ++length)
        {
            const std::string id = ThrownId([&] { Decode(text.substr(0, length), format, 400); });
            ASSERT_TRUE(id == "NDcsBinaryTrace/ERR_BINARY_TRACE_TRUNCATED" ||
                        id == "NDcsBinaryTrace/ERR_BINARY_TRACE_CORRUPT")
                << "format " << format << " cut at " << length << ": " << id;
        }
    }
}
