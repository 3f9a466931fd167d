// Rules that every generated message class follows, shown on the base values and
// buttons: what a write carries, how a read fills an object, and what it does
// with bytes it does not expect.
#include "wire_support.h"

#include "Actions_types.h"
#include "BaseTypes_types.h"
#include "Pages_types.h"

#include <gtest/gtest.h>
#include <thrift/protocol/TProtocolException.h>
#include <thrift/transport/TTransportException.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using apache::thrift::protocol::TProtocolException;
using namespace apache::thrift::protocol;
using namespace wire;

namespace
{

template <class T>
void expectInvalidData(const Bytes& bytes, T& msg)
{
    try
    {
        decodeInto(bytes, msg);
        FAIL() << "read accepted bytes without a required field";
    }
    catch (const TProtocolException& e)
    {
        EXPECT_EQ(TProtocolException::INVALID_DATA, e.getType());
    }
}

} // namespace

TEST(MessageFamily, DefaultBaseValuesWriteTheirValueOnly)
{
    EXPECT_EQ("0B 00 01 00 00 00 00 00", toHex(encode(UxString())));
    EXPECT_EQ("02 00 01 00 00", toHex(encode(UxBool())));
    EXPECT_EQ("08 00 01 00 00 00 00 00", toHex(encode(UxInteger())));
    EXPECT_EQ("0A 00 01 00 00 00 00 00 00 00 00 00", toHex(encode(UxLong())));
    EXPECT_EQ("04 00 01 00 00 00 00 00 00 00 00 00", toHex(encode(UxDouble())));

    UxString back = decode<UxString>(hex("0B 00 01 00 00 00 00 00"));
    EXPECT_EQ("", back.value);
    EXPECT_FALSE(back.__isset.value_URI);
}

TEST(MessageFamily, ValueUriIsWrittenWhenItsFlagIsSetEvenIfEmpty)
{
    UxBool flag;
    flag.__set_value_URI("");
    EXPECT_EQ("02 00 01 00 0B 00 02 00 00 00 00 00", toHex(encode(flag)));

    UxString text;
    text.value = "cyclemessage";
    text.__set_value_URI("amqp://system_CurrentPage_Value");
    UxString back = decode<UxString>(encode(text));
    EXPECT_EQ("cyclemessage", back.value);
    EXPECT_EQ("amqp://system_CurrentPage_Value", back.value_URI);
    EXPECT_TRUE(back.__isset.value_URI);
}

TEST(MessageFamily, NumbersComeBackBitForBit)
{
    const double doubles[] = {-0.0,
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::denorm_min(),
                              std::numeric_limits<double>::quiet_NaN(),
                              0.1};
    for (double d : doubles)
    {
        UxDouble in;
        in.value = d;
        double out = decode<UxDouble>(encode(in)).value;
        EXPECT_EQ(0, std::memcmp(&d, &out, sizeof d)) << d;
    }

    UxLong big;
    big.value = std::numeric_limits<int64_t>::max();
    EXPECT_EQ(std::numeric_limits<int64_t>::max(), decode<UxLong>(encode(big)).value);
    UxLong small;
    small.value = std::numeric_limits<int64_t>::min();
    EXPECT_EQ(std::numeric_limits<int64_t>::min(), decode<UxLong>(encode(small)).value);

    UxInteger i;
    i.value = std::numeric_limits<int32_t>::min();
    EXPECT_EQ("08 00 01 80 00 00 00 00", toHex(encode(i)));
}

TEST(MessageFamily, DefaultCommandWritesTypeAndItsFourPresetFields)
{
    EXPECT_EQ("08 00 01 00 00 00 00 "                                     // commandType CHANGE_PAGE
              "0C 00 02 02 00 01 00 00 "                                  // running false
              "0C 00 03 02 00 01 00 00 "                                  // disable false
              "0C 00 04 0B 00 01 00 00 00 00 00 "                         // label ""
              "0C 00 10 0B 00 01 00 00 00 08 62 67 2D 77 68 69 74 65 00 " // bgColor "bg-white"
              "00",
              toHex(encode(UxCommand())));
}

TEST(MessageFamily, SetterRaisesTheFlagEvenForTheZeroValue)
{
    UxCommand cmd;
    cmd.__set_hasStatusLight(false);
    EXPECT_EQ("1:i32 2:struct 3:struct 4:struct 14:bool 16:struct", layout(encode(cmd)));

    UxMultipleCommands row;
    EXPECT_EQ("1:list 2:i16", layout(encode(row)));
    EXPECT_EQ("UxMultipleCommands(commands=[], maxButtonsPerRow=0, aligned=<null>)", printed(row));
    row.__set_aligned(UxCommandAlignment::LEFT);
    EXPECT_EQ("1:list 2:i16 3:i32", layout(encode(row)));
}

TEST(MessageFamily, FlagsAreClearedOnlyByAssignmentOrSwapFromAnObjectWithoutThem)
{
    UxCommand cmd;
    cmd.__set_eventId("go");
    cmd.__set_eventId("");
    EXPECT_TRUE(cmd.__isset.eventId);

    UxCommand plain;
    UxCommand other = cmd;
    EXPECT_TRUE(other.__isset.eventId);
    other = plain;
    EXPECT_FALSE(other.__isset.eventId);

    swap(cmd, plain);
    EXPECT_FALSE(cmd.__isset.eventId);
    EXPECT_TRUE(plain.__isset.eventId);
}

TEST(MessageFamily, MissingRequiredFieldFailsAfterTheWholeStructIsRead)
{
    // A UxBool with value_URI but without value, followed by a byte that is not
    // part of the struct.
    Bytes bytes = craft([](TProtocol& p) {
        p.writeStructBegin("UxBool");
        p.writeFieldBegin("value_URI", T_STRING, 2);
        p.writeString("amqp://x");
        p.writeFieldEnd();
        p.writeFieldStop();
        p.writeStructEnd();
        p.writeByte(0x55);
    });
    auto buf = buffer(bytes);
    TBinaryProtocol proto(buf);
    UxBool flag;
    try
    {
        flag.read(&proto);
        FAIL() << "read accepted a UxBool without value";
    }
    catch (const TProtocolException& e)
    {
        EXPECT_EQ(TProtocolException::INVALID_DATA, e.getType());
    }
    EXPECT_EQ(1u, buf->available_read());
    EXPECT_EQ("amqp://x", flag.value_URI);
    EXPECT_TRUE(flag.__isset.value_URI);

    // Every optional field of a button present, commandType missing.
    UxCommand full;
    full.__set_newPageId("home");
    full.__set_eventId("e");
    full.__set_value_URI("amqp://v");
    full.__set_valueData(UxString());
    full.__set_iconNormal(UxString());
    full.__set_iconTouched(UxString());
    full.__set_iconDisabled(UxString());
    full.__set_iconRunning(UxString());
    full.__set_visible(UxBool());
    full.__set_hasStatusLight(true);
    full.__set_statusLightValue(UxBool());
    full.__set_allowRepetition(UxBool());
    UxCommand target;
    expectInvalidData(withoutField(encode(full), 1), target);
    EXPECT_EQ("home", target.newPageId);
}

TEST(MessageFamily, UnknownIdsAndWrongWireTypesAreSkipped)
{
    Bytes bytes = craft([](TProtocol& p) {
        p.writeStructBegin("UxCommand");
        p.writeFieldBegin("", T_LIST, 99); // unknown id, nested content
        p.writeListBegin(T_STRUCT, 1);
        UxString().write(&p);
        p.writeListEnd();
        p.writeFieldEnd();
        p.writeFieldBegin("newPageId", T_I32, 5); // a string field sent as i32
        p.writeI32(42);
        p.writeFieldEnd();
        p.writeFieldBegin("eventId", T_STRING, 6);
        p.writeString("after");
        p.writeFieldEnd();
        p.writeFieldBegin("commandType", T_I32, 1);
        p.writeI32(UxCommandType::SET_VALUE);
        p.writeFieldEnd();
        p.writeFieldStop();
        p.writeStructEnd();
    });
    UxCommand cmd;
    cmd.newPageId = "kept";
    EXPECT_EQ(0u, decodeInto(bytes, cmd));
    EXPECT_EQ(UxCommandType::SET_VALUE, cmd.commandType);
    EXPECT_EQ("after", cmd.eventId);
    EXPECT_TRUE(cmd.__isset.eventId);
    EXPECT_EQ("kept", cmd.newPageId);
    EXPECT_FALSE(cmd.__isset.newPageId);

    // A required field with the wrong wire type is skipped and then missing.
    UxCommand strict;
    expectInvalidData(withWrongType(encode(UxCommand()), 1), strict);
}

TEST(MessageFamily, ReadFillsWithoutResettingAndTheLastOccurrenceWins)
{
    UxCommand cmd;
    cmd.__set_eventId("earlier");
    cmd.label.value = "changed";
    // Only commandType on the wire: everything else stays, preset flags included.
    decodeInto(hex("08 00 01 00 00 00 02 00"), cmd);
    EXPECT_EQ(UxCommandType::SET_VALUE, cmd.commandType);
    EXPECT_EQ("earlier", cmd.eventId);
    EXPECT_TRUE(cmd.__isset.eventId);
    EXPECT_EQ("changed", cmd.label.value);
    EXPECT_TRUE(cmd.__isset.bgColor);

    UxString twice = decode<UxString>(hex("0B 00 01 00 00 00 01 61  0B 00 01 00 00 00 01 62  00"));
    EXPECT_EQ("b", twice.value);
}

TEST(MessageFamily, ReadingAListReplacesTheElements)
{
    UxMultipleCommands five;
    five.commands.resize(5);
    five.commands[0].__set_eventId("old");

    UxMultipleCommands two;
    two.commands.resize(2);
    two.commands[1].__set_newPageId("second");
    decodeInto(encode(two), five);
    ASSERT_EQ(2u, five.commands.size());
    EXPECT_FALSE(five.commands[0].__isset.eventId);
    EXPECT_EQ("second", five.commands[1].newPageId);
}

TEST(MessageFamily, EnumValuesWithoutNameAreKeptAndPrintedAsNumbers)
{
    UxCommand cmd = decode<UxCommand>(hex("08 00 01 00 00 00 09 00"));
    EXPECT_EQ(9, wire::rawNumber(cmd.commandType));
    EXPECT_EQ("00 00 00 09", toHex(field(encode(cmd), 1)));
    EXPECT_EQ("9", to_string(cmd.commandType));

    UxMultipleCommands row;
    row.__set_aligned(static_cast<UxCommandAlignment::type>(1));
    EXPECT_EQ("CENTER", to_string(row.aligned));
    std::ostringstream out;
    out << UxCommandType::INC_VALUE << ' ' << static_cast<UxCommandType::type>(-1);
    EXPECT_EQ("INC_VALUE -1", out.str());
    EXPECT_EQ(4u, _UxCommandType_VALUES_TO_NAMES.size());
}

TEST(MessageFamily, PrintShowsNamesValuesAndUnsetOptionals)
{
    EXPECT_EQ("UxString(value=, value_URI=<null>)", printed(UxString()));

    UxBool flag;
    flag.value = true;
    flag.__set_value_URI("amqp://x");
    EXPECT_EQ("UxBool(value=1, value_URI=amqp://x)", printed(flag));
    std::ostringstream viaOperator;
    viaOperator << flag;
    EXPECT_EQ(printed(flag), viaOperator.str());

    UxCommandList list;
    list.commands.resize(2);
    EXPECT_EQ(0u, printed(list).find("UxCommandList(commands=[UxCommand(commandType=CHANGE_PAGE, running=UxBool("
                                     "value=0, value_URI=<null>), "))
        << printed(list);
    EXPECT_NE(std::string::npos, printed(list).find("), UxCommand(commandType=CHANGE_PAGE"));
}

TEST(MessageFamily, CopiesHoldTheWholeTreeByValue)
{
    UxPageMenu menu;
    menu.button1.__set_newPageId("calibration");
    menu.__set_button9(UxCommand());

    UxPage page;
    page.__set_pageMenu(menu);
    menu.button1.newPageId = "changed afterwards";
    EXPECT_EQ("calibration", page.pageMenu.button1.newPageId);
    EXPECT_TRUE(page.pageMenu.__isset.button9);

    UxPage copy(page);
    page.pageMenu.button1.newPageId = "changed again";
    EXPECT_EQ("calibration", copy.pageMenu.button1.newPageId);
    EXPECT_EQ(encode(copy), encode(decode<UxPage>(encode(copy))));
}

namespace
{
// A page class of the application: it adds state of its own, but travels and
// prints as the page message it derives from.
class BoundPage : public UxPage
{
public:
    int observed = 7;
};
} // namespace

TEST(MessageFamily, DerivedObjectIsWrittenAsItsMessageClass)
{
    BoundPage derived;
    derived.id = "production";
    derived.__set_header(UxString());

    UxPage plain;
    plain.id = "production";
    plain.__set_header(UxString());

    const apache::thrift::TBase& asBase = derived;
    auto buf = buffer();
    TBinaryProtocol proto(buf);
    asBase.write(&proto);
    EXPECT_EQ(encode(plain), contents(*buf));
    EXPECT_EQ(0u, printed(derived).find("UxPage(id=production, "));
    EXPECT_NE(nullptr, dynamic_cast<const BoundPage*>(&asBase));
}

TEST(MessageFamily, MalformedBytesFailWithTheDependencysErrors)
{
    UxPage page;
    page.id = "home";
    page.__set_pageHome(UxPageHome());
    Bytes good = encode(page);

    // Every truncation of a valid page fails cleanly.
    for (size_t n = 0; n < good.size(); ++n)
    {
        UxPage target;
        EXPECT_THROW(decodeInto(Bytes(good.begin(), good.begin() + n), target), apache::thrift::TException)
            << "prefix of " << n << " bytes";
    }

    UxString text;
    try
    {
        decodeInto(hex("0B 00 01 FF FF FF FF 00"), text);
        FAIL() << "negative length accepted";
    }
    catch (const TProtocolException& e)
    {
        EXPECT_EQ(TProtocolException::NEGATIVE_SIZE, e.getType());
    }
}

TEST(MessageFamily, SizeLimitsOfTheProtocolStopHugeAnnouncedLengths)
{
    // Without limits the binary protocol allocates a string for its announced
    // length before it finds the bytes missing, and it takes a struct as possibly
    // empty, so it cannot bound a list of structs at all. A reader of untrusted
    // bytes therefore sets both limits, and such lengths fail before anything is
    // allocated.
    struct Case
    {
        const char* hex;
        std::function<void(TProtocol&)> read;
    };
    const Case cases[] = {
        {"0B 00 01 7F FF FF FF 00", [](TProtocol& p) { UxString().read(&p); }},
        {"0F 00 01 0C 7F FF FF FF 00", [](TProtocol& p) { UxMultipleCommands().read(&p); }},
    };
    for (const Case& c : cases)
    {
        auto buf = buffer(hex(c.hex));
        TBinaryProtocol limited(buf);
        limited.setStringSizeLimit(1 << 20);
        limited.setContainerSizeLimit(100000);
        try
        {
            c.read(limited);
            ADD_FAILURE() << "huge length accepted: " << c.hex;
        }
        catch (const TProtocolException& e)
        {
            EXPECT_EQ(TProtocolException::SIZE_LIMIT, e.getType()) << c.hex;
        }
    }
}
