#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "NWLanguageDefinition.h"

// Texts of the binary trace coder.
class NDcsBinaryTrace_Language : public NUtils::NWLanguageDefinition
{
public:
    NDcsBinaryTrace_Language();
    void DefineText() override;
};

// Codes lists of 16-bit trace values (radii and angles in hundredths) as the binary
// texts of the trace formats 2 (absolute), 3 (differential) and 4 (packed), and
// reads them back.
//
// A 16-bit item is four nibbles: low byte then high byte, each high nibble first.
// Coded bytes that could be taken for framing or line ends travel escaped (ESC,
// then the byte OR 0x80).
//
// The decoders read only the unescaped data they are given, and refuse counts
// above the job model's point cap before allocating: the texts come from outside.
class NDcsBinaryTrace
{
public:
    static constexpr int FORMAT_ABSOLUTE = 2;
    static constexpr int FORMAT_DIFFERENTIAL = 3;
    static constexpr int FORMAT_PACKED = 4;

    // Reads the value of one item and moves the position past the bytes it used up.
    // Throws "ERR_BINARY_TRACE_TRUNCATED" when the item reaches past end.
    using UnpackFunction = unsigned short (*)(const unsigned char** position, const unsigned char* end);

    NDcsBinaryTrace();
    virtual ~NDcsBinaryTrace();

    NDcsBinaryTrace(const NDcsBinaryTrace&) = delete;
    NDcsBinaryTrace& operator=(const NDcsBinaryTrace&) = delete;

    static bool IsBinaryFormat(int format);

    // The next 1, 2 or 4 nibbles as a 16-bit value (1 and 2 sign-extended); any
    // other count gives 0 and reads nothing. The nibble count grows in every case.
    unsigned Unpack(int nibbles);

    // Decodes count values of a binary text (escaped, ending at its first CR or LF)
    // in the given format; an unknown format or a count of 0 or less gives none.
    // Throws "ERR_BINARY_TRACE_TOO_MANY_VALUES", "ERR_BINARY_TRACE_TRUNCATED" or
    // "ERR_BINARY_TRACE_CORRUPT".
    std::vector<double> Decode(const std::string& text, int format, int count);

    // The extractors fill entries 0 to count-1 of output, which already holds them,
    // from length bytes of unescaped data.
    // Packed items with mode switches; the values wrap on 16 bits (0 to 65535).
    void ExtractPackedBinaryData(std::vector<double>* output, const unsigned char* data, std::size_t length, int count);
    // One 16-bit item per value. Read on its own rather than by the packed reader,
    // for which the absolute value 0x8000 (an angle of 327.68 degrees) is a switch.
    void ExtractAbsoluteBinaryData(std::vector<double>* output, const unsigned char* data, std::size_t length,
                                   int count);
    // A 16-bit item, then per value a signed step byte, or 0x80 and the value as an
    // item; steps are added without wrapping.
    void ExtractDifferentialBinaryData(std::vector<double>* output, const unsigned char* data, std::size_t length,
                                       int count);

    // Packed reading of the value at index in the 8-bit and in the 4-bit mode. False
    // when the item read was a switch to another width instead of a value.
    bool ExtractValueByte(unsigned& width, unsigned short& step, int index);
    bool ExtractValueNibble(unsigned& width, unsigned short& step, int index);

    // The coded and escaped bytes of the values. Throws NUtils::NWException
    // "Unable to convert trace data to appropriate format" for another format, and
    // "ERR_BINARY_TRACE_VALUE" when a packed trace would need 0x8000 as an item.
    static std::vector<unsigned char> ConvertToBinaryData(std::vector<short> values, int format);

    static std::vector<unsigned char> Escape(const std::vector<unsigned char>& coded);
    // Up to the first unescaped CR or LF. Throws "ERR_BINARY_TRACE_CORRUPT" for an
    // escape without its byte.
    static std::vector<unsigned char> Unescape(const std::string& text);

    static unsigned short EvenUnpack1Nibble(const unsigned char** position, const unsigned char* end);
    static unsigned short EvenUnpack2Nibble(const unsigned char** position, const unsigned char* end);
    static unsigned short EvenUnpack4Nibble(const unsigned char** position, const unsigned char* end);
    static unsigned short OddUnpack1Nibble(const unsigned char** position, const unsigned char* end);
    static unsigned short OddUnpack2Nibble(const unsigned char** position, const unsigned char* end);
    static unsigned short OddUnpack4Nibble(const unsigned char** position, const unsigned char* end);

private:
    void Start(std::vector<double>* output, const unsigned char* data, std::size_t length, int count);
    // Stores the value at index and gives the step from the value before it.
    unsigned short Store(int index, unsigned short value);

    const unsigned char* mData;
    const unsigned char* mEnd;
    int mNibble;
    std::vector<double>* mOutput;
    std::map<int, UnpackFunction> mEvenUnpack;
    std::map<int, UnpackFunction> mOddUnpack;
};
