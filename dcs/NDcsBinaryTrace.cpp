/*
 * Turns lists of 16-bit trace values into compact nibble-coded bytes and back. Coding starts in
 * ConvertToBinaryData, where one of three coders writes through a NibbleWriter and Escape then
 * replaces the bytes that may not travel as they are. Decode goes the other way: Unescape first,
 * then the extractor for the format, which pulls items with Unpack. The extractors share one read
 * cursor (mData, mEnd, mNibble) and mOutput, so Start must set these before anything is read, and
 * an object can work on only one trace at a time. Bad data or values end in an exception.
 */
#include "NDcsBinaryTrace.h"

#include <cstdio>

#include "NShape.h"
#include "NWClassID.h"
#include "NWException.h"
#include "NWStringID.h"
#include "NWStringVar.h"

NDcsBinaryTrace_Language::NDcsBinaryTrace_Language() : NWLanguageDefinition("NDcs", "NDcsBinaryTrace") {}

// The ids here must match those passed to Fail, and the placeholder COUNT must match the variable
// set in CheckCount.
void NDcsBinaryTrace_Language::DefineText()
{
    SetText("ERR_BINARY_TRACE_TRUNCATED", "The binary trace data ends before all its values are read.");
    SetText("ERR_BINARY_TRACE_CORRUPT", "The binary trace data holds an escape character without its byte.");
    SetText("ERR_BINARY_TRACE_TOO_MANY_VALUES",
            "The binary trace announces %COUNT% values; a trace holds at most 10000.");
    SetText("ERR_BINARY_TRACE_VALUE", "The value 32768 cannot be sent in the packed binary trace format.");
}

namespace
{
const unsigned short MODE_SWITCH_16 = 0x8000;
const unsigned short BYTE_TO_NIBBLES = 0xFF80; // the byte 0x80, sign-extended
const unsigned short BYTE_TO_ITEMS = 0xFF81;   // the byte 0x81, sign-extended
const unsigned short NIBBLE_TO_BYTES = 0xFFF8; // the nibble 8, sign-extended
const unsigned char DIFFERENTIAL_ITEM = 0x80;
const unsigned char ESC = 0x1B;

[[noreturn]] void Fail(const char* id, const NUtils::NWStringVar& variables = NUtils::NWStringVar())
{
    NDcsBinaryTrace_Language texts;
    texts.LoadText();
    // Static because its address goes into the string id, which leaves this function inside the
    // exception.
    static const NUtils::NWClassID owner("NDcs", "NDcsBinaryTrace");
    throw NUtils::NWException(NUtils::NWStringID(&owner, id), variables);
}

void Need(const unsigned char* position, const unsigned char* end, long bytes)
{
    // Compares the distance left instead of computing position + bytes, which could point beyond
    // the buffer. With 1 byte left and 2 wanted, it throws.
    if (end - position < bytes)
        Fail("ERR_BINARY_TRACE_TRUNCATED");
}

void CheckCount(int count)
{
    // Only the upper limit is checked; the callers return early on a count of 0 or less.
    if (count > NJob::NShape::MAX_POINTS)
    {
        NUtils::NWStringVar variables;
        variables.SetInteger("COUNT", count);
        Fail("ERR_BINARY_TRACE_TOO_MANY_VALUES", variables);
    }
}

// Widens a 4-bit signed number: 0x7 stays 7, while 0xF becomes 0xFFFF, which is -1 in 16 bits.
unsigned short SignExtendNibble(unsigned nibble)
{
    return static_cast<unsigned short>((nibble & 0x8) != 0 ? (nibble | 0xFFF0) : nibble);
}

// The same for 8 bits: 0x9C becomes 0xFF9C, or -100. The switch constants above are kept in this
// widened form so they can be compared directly.
unsigned short SignExtendByte(unsigned byte)
{
    return static_cast<unsigned short>((byte & 0x80) != 0 ? (byte | 0xFF00) : byte);
}

// The list must hold CR, LF and ESC, since Unescape stops at the first two and treats the third as
// a prefix. Every listed byte is below 0x80, which lets the top bit mark the escaped form and be
// dropped again.
bool NeedsEscape(unsigned char byte)
{
    switch (byte)
    {
    case 0x06:
    case 0x0A:
    case 0x0D:
    case 0x11:
    case 0x13:
    case 0x15:
    case 0x1A:
    case 0x1B:
    case 0x1C:
    case 0x1D:
    case 0x1E:
        return true;
    default:
        return false;
    }
}

// Appends nibbles, high half of each byte first; an odd count leaves the low half
// of the last byte 0.
class NibbleWriter
{
public:
    explicit NibbleWriter(std::vector<unsigned char>& bytes) : mBytes(bytes) {}

    // mHalf tells that the low half of the last byte is still free. The mask lets callers pass
    // negative numbers cast to unsigned: -1 is written as 0xF.
    void Nibble(unsigned nibble)
    {
        if (mHalf)
            mBytes.back() = static_cast<unsigned char>(mBytes.back() | (nibble & 0xF));
        else
            mBytes.push_back(static_cast<unsigned char>((nibble & 0xF) << 4));
        mHalf = !mHalf;
    }
    // Need not start on a byte boundary: after the nibble 0xA, the byte 0x12 gives A1 20, with the
    // last low half still open.
    void Byte(unsigned byte)
    {
        Nibble(byte >> 4);
        Nibble(byte);
    }
    // Low byte first, so 0x1234 is written as 34 12.
    void Item(unsigned short value)
    {
        Byte(value & 0xFF);
        Byte(value >> 8);
    }
    // The packed reader takes 0x8000 for a switch to bytes.
    void PackedItem(unsigned short value)
    {
        // Concerns only values sent as whole items. The same value can still go as a step: after
        // 32700, -32768 is the step byte 68.
        if (value == MODE_SWITCH_16)
            Fail("ERR_BINARY_TRACE_VALUE");
        Item(value);
    }

private:
    std::vector<unsigned char>& mBytes;
    bool mHalf = false;
};

// Keeps the bit pattern, so -1 goes out as 0xFFFF. There are no switches in this format, so plain
// Item is enough even for 0x8000.
void CodeAbsolute(const std::vector<short>& values, NibbleWriter& out)
{
    for (const short value : values)
        out.Item(static_cast<unsigned short>(value));
}

// For 100, 150, 1000 this writes the item 100, the step byte 50, then the marker 0x80 and the item
// 1000.
void CodeDifferential(const std::vector<short>& values, NibbleWriter& out)
{
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        const unsigned short value = static_cast<unsigned short>(values[i]);
        const short step = static_cast<short>(value - static_cast<unsigned short>(i > 0 ? values[i - 1] : 0));
        if (i == 0)
        {
            out.Item(value);
        }
        else if (step >= -127 && step <= 127)
        {
            // The range stops at -127 because the byte of -128 is 0x80, the marker for a whole
            // item.
            out.Byte(static_cast<unsigned char>(step));
        }
        else
        {
            out.Byte(DIFFERENTIAL_ITEM);
            out.Item(value);
        }
    }
}

// Moves between three widths: whole items (16), steps (8) and changes of the step (4). For 100,
// 110, 121, 133 it writes the item 100, the switch 0x8000, the byte 10, the switch byte 0x80, then
// the nibbles 1 and 1, as the steps are 10, 11, 12. In bytes that is 64 00 00 80 0A 80 11.
// ExtractPackedBinaryData follows the same states, so both must change together.
void CodePacked(const std::vector<short>& values, NibbleWriter& out)
{
    unsigned width = 16;
    unsigned short previous = 0;
    short previousStep = 0;
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        const unsigned short value = static_cast<unsigned short>(values[i]);
        const short step = static_cast<short>(value - previous);
        const short change = static_cast<short>(step - previousStep);
        // 0x80 and 0x81 are switches, and so is the nibble 8.
        const bool stepFitsByte = step >= -126 && step <= 127;
        // -8 is left out because its low four bits are the switch nibble 8; in the same way, -128
        // and -127 are missing from the byte range.
        const bool changeFitsNibble = change >= -7 && change <= 7;
        if (i == 0)
        {
            out.PackedItem(value);
        }
        else if (width == 16)
        {
            // Nibbles cannot be reached directly from items. A small step first goes to byte mode,
            // and the next value may then narrow further.
            if (stepFitsByte)
            {
                // Written with Item, since PackedItem refuses exactly this value.
                out.Item(MODE_SWITCH_16);
                out.Byte(static_cast<unsigned char>(step));
                width = 8;
            }
            else
            {
                out.PackedItem(value);
            }
        }
        else if (width == 8)
        {
            if (!stepFitsByte)
            {
                out.Byte(BYTE_TO_ITEMS & 0xFF);
                out.PackedItem(value);
                width = 16;
            }
            else if (changeFitsNibble)
            {
                out.Byte(BYTE_TO_NIBBLES & 0xFF);
                out.Nibble(static_cast<unsigned>(change));
                width = 4;
            }
            else
            {
                out.Byte(static_cast<unsigned char>(step));
            }
        }
        else if (changeFitsNibble)
        {
            out.Nibble(static_cast<unsigned>(change));
        }
        else
        {
            out.Nibble(NIBBLE_TO_BYTES & 0xF);
            if (stepFitsByte)
            {
                out.Byte(static_cast<unsigned char>(step));
                width = 8;
            }
            else
            {
                // The nibble 8 leads only to byte mode, so a second switch is needed to get from
                // there to whole items.
                out.Byte(BYTE_TO_ITEMS & 0xFF);
                out.PackedItem(value);
                width = 16;
            }
        }
        // Updated in every width, because the reader also keeps the last step however it was sent.
        // For the first value the step is the value itself, counted from 0, on both sides.
        previousStep = step;
        previous = value;
    }
}
} // namespace

NDcsBinaryTrace::NDcsBinaryTrace() : mData(nullptr), mEnd(nullptr), mNibble(0), mOutput(nullptr)
{
    // The even readers serve when the next nibble is the high half of the current byte, the odd
    // ones when it is the low half. The key is the number of nibbles to read.
    mEvenUnpack[1] = &EvenUnpack1Nibble;
    mEvenUnpack[2] = &EvenUnpack2Nibble;
    mEvenUnpack[4] = &EvenUnpack4Nibble;
    mOddUnpack[1] = &OddUnpack1Nibble;
    mOddUnpack[2] = &OddUnpack2Nibble;
    mOddUnpack[4] = &OddUnpack4Nibble;
}

NDcsBinaryTrace::~NDcsBinaryTrace() = default;

bool NDcsBinaryTrace::IsBinaryFormat(int format)
{
    // Decode relies on this test: its last branch takes whatever remains to be packed.
    return format == FORMAT_ABSOLUTE || format == FORMAT_DIFFERENTIAL || format == FORMAT_PACKED;
}

// The parity of mNibble picks the reader, and the reader moves mData. For counts of 1, 2 and 4,
// mData stays mNibble / 2 bytes from the start: reading 2 nibbles at nibble 3 takes the low half
// of byte 1 and the high half of byte 2, and leaves the cursor in byte 2.
unsigned NDcsBinaryTrace::Unpack(int nibbles)
{
    const std::map<int, UnpackFunction>& functions = (mNibble % 2 == 0) ? mEvenUnpack : mOddUnpack;
    unsigned value = 0;
    const auto found = functions.find(nibbles);
    if (found != functions.end())
        value = found->second(&mData, mEnd);
    mNibble += nibbles;
    return value;
}

std::vector<double> NDcsBinaryTrace::Decode(const std::string& text, int format, int count)
{
    if (count <= 0 || !IsBinaryFormat(format))
        return {};
    CheckCount(count);
    // The cursor points into this local buffer without owning it, so the buffer has to live until
    // the extractor is done.
    const std::vector<unsigned char> data = Unescape(text);
    std::vector<double> values(static_cast<std::size_t>(count));
    if (format == FORMAT_ABSOLUTE)
        ExtractAbsoluteBinaryData(&values, data.data(), data.size(), count);
    else if (format == FORMAT_DIFFERENTIAL)
        ExtractDifferentialBinaryData(&values, data.data(), data.size(), count);
    else
        ExtractPackedBinaryData(&values, data.data(), data.size(), count);
    return values;
}

void NDcsBinaryTrace::Start(std::vector<double>* output, const unsigned char* data, std::size_t length, int count)
{
    // Checked here as well as in Decode, because the extractors can be called directly.
    CheckCount(count);
    mData = data;
    mEnd = data + length;
    mNibble = 0;
    mOutput = output;
}

// Returns the step wrapped to 16 bits: going from 65535 to 2 gives 3. The first value counts from
// 0, as in CodePacked.
unsigned short NDcsBinaryTrace::Store(int index, unsigned short value)
{
    const unsigned short previous =
        index > 0 ? static_cast<unsigned short>(mOutput->at(static_cast<std::size_t>(index - 1))) : 0;
    mOutput->at(static_cast<std::size_t>(index)) = value;
    return static_cast<unsigned short>(value - previous);
}

void NDcsBinaryTrace::ExtractPackedBinaryData(std::vector<double>* output, const unsigned char* data,
                                              std::size_t length, int count)
{
    if (count <= 0)
        return;
    Start(output, data, length, count);
    // Width and step carry over from one value to the next. A switch changes the width but fills
    // no entry, so the inner loop reads on for the same index.
    unsigned width = 16;
    unsigned short step = 0;
    for (int index = 0; index < count; ++index)
    {
        // Each pass reads an item, so corrupt data runs into its end rather than looping.
        for (;;)
        {
            if (width == 16)
            {
                const unsigned short item = static_cast<unsigned short>(Unpack(4));
                if (item == MODE_SWITCH_16)
                {
                    width = 8;
                    continue;
                }
                step = Store(index, item);
                break;
            }
            if (width == 8 ? ExtractValueByte(width, step, index) : ExtractValueNibble(width, step, index))
                break;
        }
    }
}

bool NDcsBinaryTrace::ExtractValueByte(unsigned& width, unsigned short& step, int index)
{
    const unsigned short delta = static_cast<unsigned short>(Unpack(2));
    // Unpack has sign-extended the byte, so the comparison is with 0xFF80 and not 0x80.
    if (delta == BYTE_TO_NIBBLES)
    {
        width = 4;
        return false;
    }
    if (delta == BYTE_TO_ITEMS)
    {
        width = 16;
        return false;
    }
    const unsigned short previous =
        index > 0 ? static_cast<unsigned short>(mOutput->at(static_cast<std::size_t>(index - 1))) : 0;
    // Store hands the delta back as the step, from which a later nibble continues.
    step = Store(index, static_cast<unsigned short>(previous + delta));
    return true;
}

// A nibble changes the step, not the value: with the last value 110 and step 10, the nibble 1
// gives step 11 and value 121.
bool NDcsBinaryTrace::ExtractValueNibble(unsigned& width, unsigned short& step, int index)
{
    const unsigned short change = static_cast<unsigned short>(Unpack(1));
    if (change == NIBBLE_TO_BYTES)
    {
        // Goes back one width only; a switch byte 0x81 may follow to reach whole items.
        width = 8;
        return false;
    }
    step = static_cast<unsigned short>(step + change);
    const unsigned short previous =
        index > 0 ? static_cast<unsigned short>(mOutput->at(static_cast<std::size_t>(index - 1))) : 0;
    // The result of Store is not needed, as it equals the step already computed.
    Store(index, static_cast<unsigned short>(previous + step));
    return true;
}

void NDcsBinaryTrace::ExtractAbsoluteBinaryData(std::vector<double>* output, const unsigned char* data,
                                                std::size_t length, int count)
{
    if (count <= 0)
        return;
    Start(output, data, length, count);
    // The items come back unsigned, so a value coded from -1 reads as 65535.
    for (int index = 0; index < count; ++index)
        mOutput->at(static_cast<std::size_t>(index)) = Unpack(4);
}

void NDcsBinaryTrace::ExtractDifferentialBinaryData(std::vector<double>* output, const unsigned char* data,
                                                    std::size_t length, int count)
{
    if (count <= 0)
        return;
    Start(output, data, length, count);
    mOutput->at(0) = Unpack(4);
    for (int index = 1; index < count; ++index)
    {
        const unsigned short delta = static_cast<unsigned short>(Unpack(2));
        double& value = mOutput->at(static_cast<std::size_t>(index));
        // The mask undoes the sign extension to find the marker. The byte 0x81 is no switch in
        // this format but the step -127.
        if ((delta & 0xFF) == DIFFERENTIAL_ITEM)
            value = Unpack(4);
        else
            value = mOutput->at(static_cast<std::size_t>(index - 1)) + static_cast<short>(delta);
    }
}

std::vector<unsigned char> NDcsBinaryTrace::ConvertToBinaryData(std::vector<short> values, int format)
{
    // Also serves as the format check: a null kind means none of the three formats.
    const char* kind = format == FORMAT_ABSOLUTE       ? "abs binary for "
                       : format == FORMAT_DIFFERENTIAL ? "differential binary for "
                       : format == FORMAT_PACKED       ? "packed binary for "
                                                       : nullptr;
    if (kind == nullptr)
        throw NUtils::NWException(std::string("Unable to convert trace data to appropriate format"));
    std::printf("Convert Trace Data from Integers to %s%zu\n", kind, values.size());

    // Packed data takes at most 7 nibbles a value (switch nibble, 0x81, item).
    std::vector<unsigned char> coded;
    coded.reserve(values.size() * 4 + 2);
    NibbleWriter out(coded);
    if (format == FORMAT_ABSOLUTE)
        CodeAbsolute(values, out);
    else if (format == FORMAT_DIFFERENTIAL)
        CodeDifferential(values, out);
    else
        CodePacked(values, out);
    std::printf("nbr_bytes_packed from omapackdata = %zu now add escape where needed\n", coded.size());

    // Escaping comes last, over finished bytes, since the nibble writer still alters its last
    // byte. The spare half byte after an odd number of nibbles is not marked; the reader stops by
    // its count, which therefore has to travel along with the data.
    std::vector<unsigned char> escaped = Escape(coded);
    std::printf("Converted trace data into binary data of length = %zu\n", escaped.size());
    return escaped;
}

std::vector<unsigned char> NDcsBinaryTrace::Escape(const std::vector<unsigned char>& coded)
{
    std::vector<unsigned char> escaped;
    // Room for the worst case, in which each byte needs an escape.
    escaped.reserve(coded.size() * 2);
    for (const unsigned char byte : coded)
    {
        if (NeedsEscape(byte))
        {
            escaped.push_back(ESC);
            // 0x0A becomes 1B 8A. The second byte is at least 0x80, so it cannot itself be taken
            // for a line end or another escape.
            escaped.push_back(static_cast<unsigned char>(byte | 0x80));
        }
        else
        {
            escaped.push_back(byte);
        }
    }
    return escaped;
}

std::vector<unsigned char> NDcsBinaryTrace::Unescape(const std::string& text)
{
    std::vector<unsigned char> data;
    data.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        // Tested on the raw byte, before any escape is undone, so a coded 0x0A that arrives as 1B
        // 8A does not end the data.
        if (byte == '\r' || byte == '\n')
            break;
        if (byte != ESC)
        {
            data.push_back(byte);
            continue;
        }
        if (i + 1 >= text.size() || text[i + 1] == '\r' || text[i + 1] == '\n')
            Fail("ERR_BINARY_TRACE_CORRUPT");
        // The increment steps over the escaped byte, so it is not read a second time as data.
        data.push_back(static_cast<unsigned char>(text[++i] & 0x7F));
    }
    return data;
}

unsigned short NDcsBinaryTrace::EvenUnpack1Nibble(const unsigned char** position, const unsigned char* end)
{
    Need(*position, end, 1);
    // The position stays, because the low half of this byte is still to be read.
    return SignExtendNibble((*position)[0] >> 4);
}

unsigned short NDcsBinaryTrace::EvenUnpack2Nibble(const unsigned char** position, const unsigned char* end)
{
    Need(*position, end, 1);
    const unsigned short value = SignExtendByte((*position)[0]);
    *position += 1;
    return value;
}

unsigned short NDcsBinaryTrace::EvenUnpack4Nibble(const unsigned char** position, const unsigned char* end)
{
    Need(*position, end, 2);
    // Low byte first, as Item writes it: 34 12 gives 0x1234.
    const unsigned short value = static_cast<unsigned short>((*position)[0] | ((*position)[1] << 8));
    *position += 2;
    return value;
}

// Takes the low half left over by an earlier read, which finishes the byte.
unsigned short NDcsBinaryTrace::OddUnpack1Nibble(const unsigned char** position, const unsigned char* end)
{
    Need(*position, end, 1);
    const unsigned short value = SignExtendNibble((*position)[0] & 0xF);
    *position += 1;
    return value;
}

// Touches two bytes but moves by one, since the low half of the second is still unread. From A1 20
// it gives 0x12.
unsigned short NDcsBinaryTrace::OddUnpack2Nibble(const unsigned char** position, const unsigned char* end)
{
    Need(*position, end, 2);
    const unsigned short value = SignExtendByte((((*position)[0] & 0xF) << 4) | ((*position)[1] >> 4));
    *position += 1;
    return value;
}

// The item is spread over three bytes: in x3 41 2y the low byte is 34 and the high byte 12, giving
// 0x1234. The position moves by two, onto the byte whose low half y comes next.
unsigned short NDcsBinaryTrace::OddUnpack4Nibble(const unsigned char** position, const unsigned char* end)
{
    Need(*position, end, 3);
    const unsigned low = (((*position)[0] & 0xF) << 4) | ((*position)[1] >> 4);
    const unsigned high = (((*position)[1] & 0xF) << 4) | ((*position)[2] >> 4);
    *position += 2;
    return static_cast<unsigned short>(low | (high << 8));
}
