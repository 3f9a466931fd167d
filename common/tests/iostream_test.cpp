/*
 * Checks the NUtils byte streams and the binary form in which parameters are written to them and
 * read back. Stream tests put bytes in singly, as blocks or as typed values and check their order,
 * the notifications at terminators, the limit, the poll handles and the errors on short input. For
 * parameters, Serialise writes one to an output stream and moves the bytes to an input stream,
 * from which ReadObject fills a second parameter. Append feeds raw bytes, Drain empties a stream
 * for comparison, and ThrownId turns an expected exception into its id.
 */
#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <poll.h>

#include "NAngleParam.h"
#include "NBoolParam.h"
#include "NDoubleParam.h"
#include "NInputStream.h"
#include "NIntParam.h"
#include "NListParam.h"
#include "NOutputStream.h"
#include "NStreamTransfer.h"
#include "NStringParam.h"
#include "NWUtilsException.h"
#include "ParamTestObserver.h"

using NUtils::NInputStream;
using NUtils::NOutputStream;
using NUtils::PutIntoStream;
using NUtils::TakeFromStream;
using NUtils::WaitForDrain;
using Bytes = std::vector<unsigned char>;

namespace
{
// Writes one byte per call, so terminator and guard are judged byte by byte; the block write is
// compared against this.
template <class Stream>
void Append(Stream& stream, const Bytes& bytes)
{
    for (unsigned char byte : bytes)
        stream.Write(static_cast<char>(byte));
}

// Takes the bytes out front first and leaves the stream empty, so a test can go on using the same
// stream.
template <class Stream>
Bytes Drain(Stream& stream)
{
    Bytes bytes;
    while (!stream.IsEmpty())
    {
        bytes.push_back(static_cast<unsigned char>(stream.Front()));
        stream.PopFront();
    }
    return bytes;
}

// The id of the exception a call throws, or "" when it throws none.
template <class Call>
std::string ThrownId(Call call)
{
    try
    {
        call();
    }
    catch (const NUtils::NWUtilsException& e)
    {
        // Only this exception type is turned into an id; another type passes through and fails the
        // test.
        return e.GetMessage().GetId().GetId();
    }
    return "";
}

// Writes a parameter and hands its bytes over as an input stream.
std::shared_ptr<NInputStream> Serialise(NParam& param, Bytes* written = nullptr)
{
    auto out = std::make_shared<NOutputStream>();
    param.WriteObject(out);
    // Draining lets the caller see the exact bytes through `written`, while the same bytes go on
    // into the input stream.
    const Bytes bytes = Drain(*out);
    if (written != nullptr)
        *written = bytes;
    auto in = std::make_shared<NInputStream>();
    Append(*in, bytes);
    return in;
}
} // namespace

// ---- stream ----

TEST(IoStreamTest, TerminatorWakesTheReaderUnlessGuarded)
{
    // A terminator notifies unless the byte right before it is the guard. So {0x1B, 0x1D} gives 0
    // notifications, but 1 once the guard is disabled. {0x1D, 0x1D} gives 2, because a terminator
    // does not guard the next one.
    const struct
    {
        const char* name;
        bool terminator;
        bool guard;
        Bytes bytes;
        int notifications;
    } cases[] = {
        {"plain byte then terminator", true, true, {0x41, 0x1D}, 1},
        {"guarded terminator", true, true, {0x1B, 0x1D}, 0},
        {"two terminators", true, true, {0x1D, 0x1D}, 2},
        {"guard disabled", true, false, {0x1B, 0x1D}, 1},
        {"terminator disabled", false, true, {0x41, 0x1D, 0x1D}, 0},
        {"guard byte alone", true, true, {0x1B, 0x1B}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        NInputStream stream;
        stream.SetTerminator(0x1D, c.terminator);
        stream.SetGuard(0x1B, c.guard);
        ParamTestObserver observer;
        stream.AddObserver(&observer);
        Append(stream, c.bytes);
        EXPECT_EQ(observer.Count(), c.notifications);
        // Guard and terminator bytes stay in the stream as data; nothing is filtered out.
        EXPECT_EQ(stream.GetSize(), c.bytes.size());
    }
}

TEST(IoStreamTest, ObserverGetsTheStreamAsSubjectAndData)
{
    NInputStream stream;
    stream.SetTerminator('\n', true);
    ParamTestObserver observer;
    stream.AddObserver(&observer);
    // The terminator lies inside the text, so the notification comes in the middle of this call,
    // and the NUL written at the end causes none.
    stream.WriteBinaryString("a\nb");
    ASSERT_EQ(observer.Count(), 1);
    EXPECT_EQ(observer.mSubjects[0], &stream);
    // The expected address is narrowed to int to match what the observer recorded, so with 64-bit
    // pointers only its low part is compared.
    EXPECT_EQ(observer.mData[0], static_cast<int>(reinterpret_cast<intptr_t>(static_cast<void*>(&stream))));
}

TEST(IoStreamTest, GuardCountsBytesWrittenBeforeConfiguration)
{
    NInputStream stream;
    // The stream remembers its last byte even while no guard is set, so this byte still guards the
    // terminator written after the configuration.
    stream.Write(0x1B);
    stream.SetTerminator(0x1D, true);
    stream.SetGuard(0x1B, true);
    ParamTestObserver observer;
    stream.AddObserver(&observer);
    stream.Write(0x1D);
    EXPECT_EQ(observer.Count(), 0);
}

TEST(IoStreamTest, BinaryStringRoundTrip)
{
    NInputStream stream;
    stream.WriteBinaryString("ABC");
    stream.WriteBinaryString("");
    // A text is stored as its bytes plus a closing NUL: 4 bytes for "ABC" and 1 for the empty
    // text.
    EXPECT_EQ(Drain(stream), (Bytes{0x41, 0x42, 0x43, 0x00, 0x00}));

    stream.WriteBinaryString("ABC");
    stream.WriteBinaryString("");
    EXPECT_EQ(stream.ReadBinaryString(), "ABC");
    EXPECT_EQ(stream.ReadBinaryString(), "");
    EXPECT_TRUE(stream.IsEmpty());
}

// A NUL inside a text would end it early on reading and shift what follows.
TEST(IoStreamTest, TextIsCutAtItsFirstNul)
{
    NInputStream stream;
    // Only "AB" and the closing NUL are stored and "CD" is dropped, so the next read starts
    // exactly at "next".
    stream.WriteBinaryString(std::string("AB\0CD", 5));
    stream.WriteBinaryString("next");
    EXPECT_EQ(stream.ReadBinaryString(), "AB");
    EXPECT_EQ(stream.ReadBinaryString(), "next");
    EXPECT_TRUE(stream.IsEmpty());
}

TEST(IoStreamTest, ReadingPastTheEndFails)
{
    NInputStream stream;
    EXPECT_EQ(ThrownId([&] { stream.ReadBinaryString(); }), "IO_STREAM_EMPTY");

    Append(stream, {0x41, 0x42});
    // No NUL follows the two bytes. The failed read has consumed them, so it cannot be repeated
    // once more bytes arrive.
    EXPECT_EQ(ThrownId([&] { stream.ReadBinaryString(); }), "IO_STREAM_EMPTY");
    EXPECT_TRUE(stream.IsEmpty());

    Append(stream, {0x01, 0x02, 0x03});
    // Three bytes are one short of an integer. They are consumed before the error, which is why
    // Front fails next.
    EXPECT_EQ(ThrownId([&] { stream.ReadInt32(); }), "IO_STREAM_EMPTY");
    EXPECT_EQ(ThrownId([&] { stream.Front(); }), "IO_STREAM_EMPTY");
    // Unlike Front, PopFront on an empty stream does nothing and does not throw.
    stream.PopFront();
    EXPECT_TRUE(stream.IsEmpty());
}

TEST(IoStreamTest, ErrorsCarryTheirEnglishTexts)
{
    NInputStream stream;
    try
    {
        stream.ReadByte();
        FAIL() << "no exception";
    }
    catch (const NUtils::NWUtilsException& e)
    {
        EXPECT_EQ(e.ToString(), "NUtils_NIoStream_IO_STREAM_EMPTY : Try to read into an empty IO stream.");
    }
    // A flag byte is either 0x00 or 0xFF, so 0x01 is out of range. It is taken from the stream all
    // the same.
    stream.Write(0x01);
    try
    {
        stream.ReadFlag();
        FAIL() << "no exception";
    }
    catch (const NUtils::NWUtilsException& e)
    {
        EXPECT_EQ(e.ToString(), "NUtils_NIoStream_IO_STREAM_OUT_OF_RANGE : Try to read outside the IO stream range.");
    }
    EXPECT_TRUE(stream.IsEmpty());
}

TEST(IoStreamTest, FlagsAndNumbersAreLittleEndian)
{
    NOutputStream stream;
    stream.WriteFlag(true);
    stream.WriteFlag(false);
    stream.WriteInt32(-2);
    stream.WriteDouble(1.0);
    // -2 is 0xFFFFFFFE and 1.0 is 0x3FF0000000000000, both written lowest byte first. With the two
    // flags that makes 1 + 1 + 4 + 8 = 14 bytes.
    EXPECT_EQ(Drain(stream), (Bytes{0xFF, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));

    stream.WriteFlag(true);
    stream.WriteFlag(false);
    // Written as a difference because 2147483648 does not fit an int, so the lowest value cannot
    // be given as one literal.
    stream.WriteInt32(-2147483647 - 1);
    stream.WriteDouble(-0.1);
    EXPECT_TRUE(stream.ReadFlag());
    EXPECT_FALSE(stream.ReadFlag());
    EXPECT_EQ(stream.ReadInt32(), -2147483647 - 1);
    // Exact comparison is right here, since the bits of the double travel unchanged.
    EXPECT_EQ(stream.ReadDouble(), -0.1);
}

TEST(IoStreamTest, ToStringStreamMovesEverything)
{
    NInputStream stream;
    std::istringstream text("old content");
    // Even an empty stream replaces the old text.
    stream.ToStringStream(&text);
    EXPECT_EQ(text.str(), "");

    std::string word;
    // This read fails on the empty text and leaves the string stream in an error state.
    // ToStringStream has to clear it, or the later read into word would fail too.
    text >> word;
    stream.WriteBinaryString("packet");
    stream.ToStringStream(&text);
    EXPECT_TRUE(stream.IsEmpty());
    EXPECT_EQ(text.str(), std::string("packet\0", 7));
    text >> word;
    // NUL is not white space, so the extraction takes all 7 bytes.
    EXPECT_EQ(word, std::string("packet\0", 7));
}

TEST(IoStreamTest, LockKeepsTwoAppendingThreadsApart)
{
    NInputStream stream;
    constexpr int perThread = 5000;
    auto append = [&stream](char byte) {
        for (int i = 0; i < perThread; ++i)
        {
            stream.P();
            stream.Write(byte);
            stream.V();
        }
    };
    std::thread first(append, 'a');
    std::thread second(append, 'b');
    first.join();
    second.join();
    // Both threads have ended by now. An append lost between them would leave fewer than the 10000
    // bytes written.
    EXPECT_EQ(stream.GetSize(), 2u * perThread);
}

// Records how many bytes the stream held at each notification.
class SizeAtNotification : public NObserver
{
public:
    void UpdateObserver(NObservable*, void* data) override
    {
        // A cast from void* adjusts no address, so the data handed to observers must have started
        // as an NIoStream pointer.
        mSizes.push_back(static_cast<NUtils::NIoStream*>(data)->GetSize());
    }
    std::vector<std::size_t> mSizes;
};

// Feeds the same bytes to two streams, one by one and as a block, and compares the sizes seen at
// each notification. For {0x41, 0x1D, 0x42, 0x43, 0x1D} these are 2 and 5. A block write must
// therefore notify at each terminator with only the bytes up to it stored, not once at the end.
TEST(IoStreamTest, BlockWriteNotifiesAtTheSameBytesAsByteWiseWrites)
{
    const struct
    {
        const char* name;
        bool terminator;
        bool guard;
        Bytes before;
        Bytes block;
    } cases[] = {
        {"terminators inside and at the end", true, true, {}, {0x41, 0x1D, 0x42, 0x43, 0x1D}},
        {"guarded terminator inside", true, true, {}, {0x1B, 0x1D, 0x1D, 0x1B}},
        {"guard at the end of the earlier write", true, true, {0x41, 0x1B}, {0x1D, 0x1D}},
        {"terminator first after a plain byte", true, true, {0x41}, {0x1D}},
        {"guard disabled", true, false, {0x1B}, {0x1D, 0x1B, 0x1D}},
        {"terminator disabled", false, true, {}, {0x1D, 0x41, 0x1D}},
        {"empty block", true, true, {0x1D}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        NInputStream byteWise;
        NInputStream blockWise;
        SizeAtNotification byteSizes;
        SizeAtNotification blockSizes;
        for (auto* stream : {&byteWise, &blockWise})
        {
            stream->SetTerminator(0x1D, c.terminator);
            stream->SetGuard(0x1B, c.guard);
            // Written before the observers are attached, so only the block itself is measured.
            Append(*stream, c.before);
        }
        byteWise.AddObserver(&byteSizes);
        blockWise.AddObserver(&blockSizes);
        Append(byteWise, c.block);
        // The data pointer of an empty vector may be null, so a block of size 0 must be accepted
        // whatever its pointer is.
        blockWise.Write(reinterpret_cast<const char*>(c.block.data()), c.block.size());
        EXPECT_EQ(blockSizes.mSizes, byteSizes.mSizes);
        EXPECT_EQ(Drain(blockWise), Drain(byteWise));
    }
}

// Blocks of odd sizes in and out, long enough for the consumed front to be reclaimed
// several times while bytes still wait.
TEST(IoStreamTest, BlockReadsAndWritesKeepTheOrderOfTheBytes)
{
    NInputStream stream;
    std::string expected;
    std::string taken;
    unsigned next = 0;
    for (int round = 0; round < 400; ++round)
    {
        // Blocks are 1 to 3000 bytes long and reads ask for 1 to 2500, so more goes in than comes
        // out on average and bytes pile up.
        std::string block(1 + (round * 7919) % 3000, '\0');
        // Successive bytes differ by 31 and repeat only after 256, so a lost, doubled or swapped
        // byte shows up in the comparison.
        for (char& byte : block)
            byte = static_cast<char>(next++ * 31 + 7);
        stream.Write(block.data(), block.size());
        expected += block;
        char buffer[2500];
        // Read may return less than asked: round 1 writes 1920 bytes and asks for 2230. Its result
        // is the length to append, and the buffer is filled before append runs.
        taken.append(buffer, stream.Read(buffer, 1 + (round * 104729) % sizeof buffer));
        if (round % 50 == 49)
            taken.push_back(stream.ReadByte());
    }
    std::string rest(stream.GetSize(), '\0');
    // Asks for 10 bytes more than wait; the result must be the number really taken.
    EXPECT_EQ(stream.Read(rest.data(), rest.size() + 10), rest.size());
    taken += rest;
    // A plain truth check with the sizes as message, so that a failure does not print both very
    // long strings.
    EXPECT_TRUE(taken == expected) << taken.size() << " bytes of " << expected.size();
    EXPECT_TRUE(stream.IsEmpty());
    char byte = 0;
    // A block read from an empty stream returns 0, whereas ReadByte throws.
    EXPECT_EQ(stream.Read(&byte, 1), 0u);
}

TEST(IoStreamTest, WakeUpHandleIsReadableWhileBytesWait)
{
    auto readable = [](int fd) {
        pollfd watched{fd, POLLIN, 0};
        // Zero timeout: poll reports the present state and does not wait.
        return poll(&watched, 1, 0) == 1;
    };
    NOutputStream stream;
    // Written before the handle is asked for, so a new handle has to start out matching the
    // stream's state instead of waiting for the next write.
    stream.Write('x');
    const int handle = stream.GetWakeUpHandle();
    ASSERT_GE(handle, 0);
    EXPECT_EQ(stream.GetWakeUpHandle(), handle);
    EXPECT_TRUE(readable(handle)) << "bytes written before the handle existed";
    stream.PopFront();
    EXPECT_FALSE(readable(handle));
    char buffer[4];
    stream.Write("abc", 3);
    EXPECT_TRUE(readable(handle));
    // Two of three bytes are taken, so the handle must stay readable; it changes only when the
    // last byte goes.
    EXPECT_EQ(stream.Read(buffer, 2), 2u);
    EXPECT_TRUE(readable(handle)) << "one byte still waits";
    EXPECT_EQ(stream.Read(buffer, 2), 1u);
    EXPECT_FALSE(readable(handle));
    stream.WriteInt32(5);
    EXPECT_TRUE(readable(handle));
}

// Positions count from the front of what still waits, past bytes already taken.
// A stream's limit counts the bytes waiting: what fits is taken, bytes that would
// pass it are refused together with everything waiting, and bytes read make room.
TEST(IoStreamTest, LimitRefusesBytesThatWouldPassItAndDropsTheWaitingOnes)
{
    struct Case
    {
        const char* name;
        std::size_t limit;
        std::size_t waiting;
        std::size_t read;
        std::size_t put;
        bool taken;
        std::size_t left;
    };
    // Limit 0 means no limit. With 60 bytes waiting, 40 more reach 100 and are taken, while 41 are
    // refused and the 60 are lost too. In the wrap-around case 10 + (SIZE_MAX - 5) overflows to 4,
    // which would seem to fit if the check simply added the sizes.
    const std::vector<Case> cases{
        {"no limit", 0, 5000, 0, 1 << 20, true, 5000 + (1 << 20)},
        {"up to the limit", 100, 60, 0, 40, true, 100},
        {"one byte past it", 100, 60, 0, 41, false, 0},
        {"one write larger than the limit", 100, 0, 0, 101, false, 0},
        {"a size that would wrap around", 100, 10, 0, SIZE_MAX - 5, false, 0},
        {"read bytes make room", 100, 100, 50, 50, true, 100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NInputStream stream;
        stream.SetLimit(c.limit);
        const std::string before(c.waiting, 'w');
        ASSERT_TRUE(PutIntoStream(stream, before.data(), before.size()));
        std::string taken(c.read, '\0');
        ASSERT_EQ(TakeFromStream(stream, taken.data(), taken.size()), c.read);
        // The refusal looks at the size only: the bytes are not read.
        const std::string put(std::min<std::size_t>(c.put, 1 << 20), 'p');
        // The true size is passed with a buffer cut to 1 MiB, since SIZE_MAX - 5 bytes cannot be
        // allocated. This holds only as long as a refused write leaves the buffer alone.
        EXPECT_EQ(PutIntoStream(stream, put.data(), c.put), c.taken);
        EXPECT_EQ(NUtils::WaitingBytes(stream), c.left);
    }
}

TEST(IoStreamTest, FindAndHoldsLookAtTheWaitingBytesOnly)
{
    NInputStream stream;
    // For a byte that is not there, Find returns the number of waiting bytes, which is 0 for an
    // empty stream.
    EXPECT_EQ(stream.Find('x'), 0u);
    EXPECT_FALSE(stream.Holds('x'));
    stream.Write("x-ab-", 5);
    stream.PopFront();
    // After the first byte is taken "-ab-" waits: '-' is at 0, 'b' at 2, and the missing 'x' gives
    // 4.
    EXPECT_EQ(stream.Find('-'), 0u);
    EXPECT_EQ(stream.Find('b'), 2u);
    EXPECT_EQ(stream.Find('x'), 4u) << "taken already";
    EXPECT_FALSE(stream.Holds('x'));
    EXPECT_TRUE(stream.Holds('a'));
}

TEST(IoStreamTest, DrainedHandleIsReadableWhileNoByteWaits)
{
    auto readable = [](int fd) {
        pollfd watched{fd, POLLIN, 0};
        return poll(&watched, 1, 0) == 1;
    };
    NOutputStream stream;
    stream.Write('x');
    const int handle = stream.GetDrainedHandle();
    ASSERT_GE(handle, 0);
    // The two handles show opposite states, so they have to be separate descriptors.
    EXPECT_NE(handle, stream.GetWakeUpHandle());
    EXPECT_EQ(stream.GetDrainedHandle(), handle);
    EXPECT_FALSE(readable(handle)) << "a byte written before the handle existed";
    stream.PopFront();
    EXPECT_TRUE(readable(handle));
    char buffer[4];
    stream.Write("abc", 3);
    EXPECT_FALSE(readable(handle));
    EXPECT_EQ(stream.Read(buffer, 2), 2u);
    EXPECT_FALSE(readable(handle)) << "one byte still waits";
    EXPECT_EQ(stream.Read(buffer, 2), 1u);
    EXPECT_TRUE(readable(handle));
    EXPECT_TRUE(readable(handle)) << "looking does not take the state";
    // Writes two bytes, the letter and its closing NUL. ReadBinaryString takes both, which makes
    // the handle readable again.
    stream.WriteBinaryString("t");
    EXPECT_FALSE(readable(handle));
    EXPECT_EQ(stream.ReadBinaryString(), "t");
    EXPECT_TRUE(readable(handle));
}

// The wait ends when a transport takes the last byte, and reports bytes nobody
// took once its time is up.
TEST(IoStreamTest, WaitForDrainFollowsTheTransport)
{
    NOutputStream stream;
    // Nothing waits, so the result is true even with no time allowed.
    EXPECT_TRUE(WaitForDrain(stream, 0));
    PutIntoStream(stream, "abc", 3);
    // No thread is reading yet, so this wait must run out and return false with the bytes still
    // there.
    EXPECT_FALSE(WaitForDrain(stream, 20));
    std::thread transport([&stream] {
        char buffer[2];
        // Takes single bytes until the stream is empty. All three were put in before the thread
        // starts, so it cannot stop too early.
        while (TakeFromStream(stream, buffer, 1) == 1)
            ;
    });
    EXPECT_TRUE(WaitForDrain(stream, 10000));
    transport.join();
    EXPECT_TRUE(stream.IsEmpty());
}

// ---- binary forms of the parameters ----

TEST(ParamBinaryFormTest, IntegerFormIsByteExact)
{
    NIntParam p;
    p.Init(5, 0, 10, "N");
    Bytes bytes;
    Serialise(p, &bytes);
    // The order is type code 1, three flags, the name with its NUL, then minimum 0, maximum 10,
    // value 5 and default 5 as four-byte integers. That is 4 + 3 + 2 + 16 = 25 bytes.
    EXPECT_EQ(bytes, (Bytes{0x01, 0x00, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x4E, 0x00, 0x00, 0x00, 0x00, 0x00,
                            0x0A, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00}));
}

TEST(ParamBinaryFormTest, EveryKindWritesItsFields)
{
    NBoolParam boolean;
    // For a bool, Init leaves the default alone: the value is written as 0xFF and the default as
    // 0x00. The double's Init sets both, so 1.0 appears twice in its bytes.
    boolean.Init(true, "B");
    NDoubleParam real;
    real.Init(1.0, 0.0, 2.0, "D");
    NStringParam text;
    text.Init("v", "S");
    text.SetDefaultValueAsString("");
    NListParam list;
    list.SetName("L");
    list.AddItem(new NListItem("a", "", 4, true, nullptr));
    list.AddItem(new NListItem("b", "", 6, true, nullptr));
    // Selects the second item. The form holds its position, 1, and neither the id 6 nor the items.
    list.GoToID(6, NListParam::CHANGE_SELECTED);
    // Never initialised: its second flag is 0xFF where the others have 0x00, and its name is
    // written as "(none)".
    NStringParam unset;

    const struct
    {
        const char* name;
        NParam* param;
        Bytes bytes;
    } cases[] = {
        {"bool", &boolean, {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0xFF, 'B', 0x00, 0xFF, 0x00}},
        {"double", &real, {0x02, 0x00, 0x00, 0x00, 0xFF, 0x00, 0xFF, 'D',  0x00, //
                           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,       // minimum 0
                           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40,       // maximum 2
                           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F,       // value 1
                           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F}},     // default 1
        {"string",
         &text,
         {0x03, 0x00, 0x00, 0x00, 0xFF, 0x00, 0xFF, 'S', 0x00, 0x20, 0x00, 0x00, 0x00, 'v', 0x00, 0x00}},
        {"unset string", &unset, {0x03, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, '(',  'n',  'o',
                                  'n',  'e',  ')',  0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"list", &list, {0x04, 0x00, 0x00, 0x00, 0xFF, 0x00, 0xFF, 'L', 0x00, 0x01, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes bytes;
        Serialise(*c.param, &bytes);
        EXPECT_EQ(bytes, c.bytes);
    }
}

TEST(ParamBinaryFormTest, AngleDefaultTravelsInRadians)
{
    NAngleParam angle;
    angle.InitAngle(NAngle(0.5), NAngle(-1.0), NAngle(1.0), "A");
    // The text is in degrees while the value is kept in radians, about 1.57. That lies above the
    // maximum of 1.0 and is still kept as the default.
    angle.SetDefaultValueAsString("90");
    auto in = Serialise(angle);
    NAngleParam copy;
    copy.ReadObject(in);
    EXPECT_EQ(copy.GetType(), NParam::PARAM_ANGLE);
    EXPECT_EQ(copy.GetValue(), 0.5);
    EXPECT_EQ(copy.GetMinValue(), -1.0);
    EXPECT_EQ(copy.GetMaxValue(), 1.0);
    EXPECT_EQ(copy.GetDefaultValue(), angle.GetDefaultValue());
    EXPECT_DOUBLE_EQ(copy.GetDefaultValue(), NAngle::DegreesToRadians(90.0));
}

TEST(ParamBinaryFormTest, ReadingStoresFieldsSilently)
{
    NIntParam source;
    source.Init(5, 0, 10, "N");
    // 12 is above the maximum of 10, so the source becomes invalid but keeps its value 5. Both
    // facts must arrive in the target, which then shows "?".
    source.SetValue(12);
    NIntParam target;
    NIntParam partner;
    // The link and the observer are there to catch side effects: had ReadObject gone through the
    // normal setters, the partner would be filled and the observer called.
    target.LinkWith(&partner, true);
    ParamTestObserver observer;
    target.AddObserver(&observer);

    target.ReadObject(Serialise(source));
    EXPECT_EQ(target.GetName(), "N");
    EXPECT_FALSE(target.IsValid());
    EXPECT_FALSE(target.IsEmpty());
    EXPECT_EQ(target.GetMaxValue(), 10);
    EXPECT_EQ(target.GetValue(), 5);
    EXPECT_EQ(target.ToString(), "?");
    EXPECT_EQ(observer.Count(), 0);
    EXPECT_FALSE(target.IsSet());
    EXPECT_TRUE(partner.IsEmpty());
}

TEST(ParamBinaryFormTest, EveryKindRoundTrips)
{
    NBoolParam boolSource;
    // Set before Init on purpose: the default must survive Init(false) and differ from the value,
    // so that mixing up the two fields would show.
    boolSource.SetDefaultValueAsString("yes");
    boolSource.Init(false, "B");
    NBoolParam boolTarget;
    boolTarget.ReadObject(Serialise(boolSource));
    EXPECT_EQ(boolTarget.GetName(), "B");
    EXPECT_FALSE(boolTarget.GetValue());
    EXPECT_TRUE(boolTarget.GetDefaultValue());

    NDoubleParam doubleSource;
    doubleSource.Init(-0.25, -1.0, 1.0, "D");
    NDoubleParam doubleTarget;
    doubleTarget.ReadObject(Serialise(doubleSource));
    EXPECT_EQ(doubleTarget.GetValue(), -0.25);
    EXPECT_TRUE(doubleTarget.IsValid());

    NStringParam stringSource;
    stringSource.Init("default", "S");
    // Init gave value and default the same text; this changes only the value, so the two can be
    // told apart after reading.
    stringSource.SetValue("value");
    NStringParam stringTarget;
    stringTarget.ReadObject(Serialise(stringSource));
    EXPECT_EQ(stringTarget.GetValue(), "value");
    EXPECT_EQ(stringTarget.GetDefaultValue(), "default");
    EXPECT_TRUE(stringTarget.IsValid());
}

TEST(ParamBinaryFormTest, ListIndexIsReadWithoutMovingTheSelection)
{
    NListParam source;
    source.AddItem(new NListItem("a", "", 1, true, nullptr));
    source.AddItem(new NListItem("b", "", 2, true, nullptr));
    source.GoToID(2, NListParam::CHANGE_SELECTED);
    NListParam target;
    target.AddItem(new NListItem("a", "", 1, true, nullptr));
    target.AddItem(new NListItem("b", "", 2, true, nullptr));
    ParamTestObserver observer;
    target.AddObserver(&observer);
    target.ReadObject(Serialise(source));
    EXPECT_EQ(target.GetSelectedIndex(), 1);
    // Index 1 was read, yet the id is still that of the first item. The two disagree because
    // reading stores the index without selecting that item.
    EXPECT_EQ(target.GetId(), 1);
    EXPECT_EQ(observer.Count(), 0);
}

TEST(ParamBinaryFormTest, ForeignTypeCodeIsTakenOver)
{
    NIntParam source;
    source.Init(3, 0, 9, "N");
    auto in = Serialise(source);
    NDoubleParam target;
    // After the name, the integer form has four numbers of 4 bytes, 16 in all. The double reads 8
    // at a time, so two reads use them up and the third finds nothing.
    EXPECT_EQ(ThrownId([&] { target.ReadObject(in); }), "IO_STREAM_EMPTY");
    EXPECT_EQ(target.GetType(), NParam::PARAM_INT);
    EXPECT_EQ(target.GetName(), "N");
    EXPECT_TRUE(in->IsEmpty());
}

TEST(ParamBinaryFormTest, FailureKeepsWhatWasReadBeforeIt)
{
    const struct
    {
        const char* name;
        Bytes bytes;
        const char* id;
        bool nameRead;
    } cases[] = {
        {"cut after the name", {0x01, 0, 0, 0, 0xFF, 0x00, 0xFF, 'X', 0x00, 0x02, 0x00}, "IO_STREAM_EMPTY", true},
        {"bad flag byte", {0x01, 0, 0, 0, 0xFF, 0x01, 0xFF, 'X', 0x00}, "IO_STREAM_OUT_OF_RANGE", false},
        {"name without end", {0x01, 0, 0, 0, 0xFF, 0x00, 0xFF, 'X'}, "IO_STREAM_EMPTY", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        NIntParam target;
        // Old values that differ from the input, so each check shows whether a field was
        // overwritten before the failure.
        target.Init(4, -5, 5, "Old");
        auto in = std::make_shared<NInputStream>();
        Append(*in, c.bytes);
        EXPECT_EQ(ThrownId([&] { target.ReadObject(in); }), c.id);
        EXPECT_EQ(target.GetName(), c.nameRead ? "X" : "Old");
        EXPECT_EQ(target.GetMaxValue(), 5);
        EXPECT_EQ(target.GetValue(), 4);
    }
}
