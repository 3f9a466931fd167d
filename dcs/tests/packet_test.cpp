/*
 * Exercises NDcsPacket from both ends: framing and sending records, receiving frames from a byte
 * stream, checking the CRC, splitting text into records and finding them by label. A frame starts
 * with FS, holds the record lines, then RS, the CRC record and GS. Sending needs something that
 * drains the output stream, and receiving takes one frame from the input stream and leaves what
 * follows for the next call. Records marked as binary pass through without trimming or splitting,
 * while the others are normalized.
 */
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DcsTestSupport.h"
#include "NDcsBinaryTrace.h"
#include "NDcsPacket.h"
#include "NDcsRecord.h"
#include "NInputStream.h"
#include "NLog.h"
#include "NObserver.h"
#include "NOutputStream.h"
#include "NStreamTransfer.h"
#include "NWUtilsException.h"

using namespace DcsTest;

namespace
{
// The frame the packet sends, as the transport takes it.
std::string Sent(const NDcsPacket& packet)
{
    // The drain must be running before SendPacket is called, because the send waits until its
    // bytes are taken and ends with ERR_SEND_TIMEOUT otherwise.
    auto output = std::make_shared<NUtils::NOutputStream>();
    StreamDrain transport(output);
    packet.SendPacket(output);
    return transport.Taken();
}

// CRC-16/XMODEM as Python's binascii computes it, for a second opinion.
unsigned int PythonCrc(const std::string& bytes)
{
    // The bytes travel in a file and not on the command line, where a NUL would end the text and
    // quotes would be changed by the shell. The folder has to outlive the child process that reads
    // it.
    TempFolder folder;
    folder.Write("data", bytes);
    const std::string command = "/usr/bin/python3 -c \"import binascii,sys; "
                                "print(binascii.crc_hqx(open(sys.argv[1],'rb').read(), 0))\" " +
                                folder.Path("data");
    FILE* pipe = popen(command.c_str(), "r");
    // 0x10000 is one above the largest 16-bit value, so a failed run can never match a computed
    // CRC.
    unsigned int crc = 0x10000;
    if (pipe != nullptr)
    {
        if (std::fscanf(pipe, "%u", &crc) != 1)
            crc = 0x10000;
        pclose(pipe);
    }
    return crc;
}

// Wakes the test when the stream's terminator arrives; runs with the stream's lock
// held, so it only signals.
class TerminatorWatch : public NObserver
{
public:
    // Counts the notifications and does not merely set a flag, so a caller can wait for a given
    // number of terminators.
    void UpdateObserver(NObservable*, void*) override
    {
        std::lock_guard<std::mutex> lock(mLock);
        ++mCount;
        mSignal.notify_all();
    }
    // Returns at once when the count was already reached, so a terminator that arrives before the
    // wait starts is not lost. After 20 seconds it gives up and returns false.
    bool WaitFor(int count)
    {
        std::unique_lock<std::mutex> lock(mLock);
        return mSignal.wait_for(lock, std::chrono::seconds(20), [&] { return mCount >= count; });
    }

private:
    std::mutex mLock;
    std::condition_variable mSignal;
    int mCount = 0;
};
} // namespace

TEST(PacketCrcTest, IsCrc16Xmodem)
{
    EXPECT_EQ(NDcsPacket::Crc16("123456789"), 0x31C3);
    // GetCRC takes the record text alone and adds the RS that the sum also covers. Callers must
    // not append RS themselves.
    EXPECT_EQ(NDcsPacket::GetCRC("JOB=1\r\n"), NDcsPacket::Crc16(std::string("JOB=1\r\n") + RS));
    // The NUL is added as a char because a string literal would end there. NUL and the bytes above
    // 0x7F catch code that stops at a zero or treats a char as signed.
    const std::string bytes = std::string("A=1\r\n") + '\0' + "\xFF\x80" + RS;
    EXPECT_EQ(NDcsPacket::Crc16(bytes), PythonCrc(bytes));
}

TEST(PacketSendTest, FramesTheRecordsWithTheirCrc)
{
    NDcsPacket packet;
    packet.addRecord(new NDcsRecord("JOB=123"));
    // A record without a label writes no line at all, not even an empty one, so it does not enter
    // the CRC either.
    packet.addRecord(new NDcsRecord("=ignored"));
    packet.addRecord(new NDcsRecord("DO=B"));
    const std::string records = "JOB=123\r\nDO=B\r\n";
    EXPECT_EQ(packet.toString(), records);
    const std::string frame = Sent(packet);
    EXPECT_EQ(frame, Frame(records));
    // Here the CRC comes from Python, so the comparison does not rest on NDcsPacket's own
    // calculation.
    EXPECT_EQ(frame, Frame(records, std::to_string(PythonCrc(records + RS))));

    EXPECT_EQ(Sent(NDcsPacket()), Frame(""));
}

TEST(PacketSendTest, UndrainedOutputIsReportedAfterTheTimeOut)
{
    NDcsPacket packet;
    packet.addRecord(new NDcsRecord("JOB=1"));
    // No drain is attached to this stream, so the bytes are never taken. FAIL leaves the test,
    // which means any normal return of SendPacket counts as a failure.
    auto output = std::make_shared<NUtils::NOutputStream>();
    try
    {
        packet.SendPacket(output);
        FAIL() << "the send reported success";
    }
    catch (const NUtils::NWUtilsException& e)
    {
        EXPECT_EQ(e.GetMessage().GetId().GetId(), "ERR_SEND_TIMEOUT");
    }
}

TEST(PacketReceiveTest, DropsJunkAndChecksTheCrc)
{
    const std::string frame = Frame("A=1\r\n");
    NDcsPacket packet;
    packet.RecvPacket(StreamOf("junk" + frame));
    // The raw text begins at FS, so the bytes dropped before it do not show up there. GetText
    // further down is narrower still and holds the records without framing or CRC.
    EXPECT_EQ(packet.GetRawText(), frame);
    EXPECT_EQ(Lines(packet), (std::vector<std::string>{"A=1"}));
    EXPECT_EQ(packet.GetReceivedCRC(), NDcsPacket::GetCRC("A=1\r\n"));
    EXPECT_EQ(packet.GetText(), "A=1\r\n");
    EXPECT_TRUE(packet.IsValid());

    std::string damaged = frame;
    // Index 3 is the digit after FS, "A" and "=". The frame now says A=2 while its CRC still
    // belongs to A=1.
    damaged[3] = '2';
    NDcsPacket changed;
    changed.RecvPacket(StreamOf(damaged));
    EXPECT_FALSE(changed.IsValid());

    // Edits after receiving leave nothing to check.
    changed.addRecord(new NDcsRecord("B=2"));
    EXPECT_EQ(changed.GetReceivedCRC(), 0);
    EXPECT_TRUE(changed.IsValid());
}

TEST(PacketReceiveTest, StreamWithoutStartOfMessage)
{
    auto stream = StreamOf("no packet");
    NDcsPacket packet;
    // With no FS to be found the whole stream is used up before the exception is thrown, and the
    // packet stays without records.
    EXPECT_EQ(ThrownId([&] { packet.RecvPacket(stream); }), "NIoStream/IO_STREAM_EMPTY");
    EXPECT_TRUE(stream->IsEmpty());
    EXPECT_EQ(packet.GetRecordCount(), 0u);
}

// A CRC record that is there is always checked; only a packet without one passes
// unchecked.
TEST(PacketReceiveTest, CrcRecordMustBeAPlainNumber)
{
    const std::string records = "A=1\r\n";
    const std::string right = std::to_string(NDcsPacket::GetCRC(records));
    // The label may be lower case with blanks around it, but the value must be plain digits from 0
    // to 65535. 65536 would wrap to 0 in 16 bits, so it is refused as out of range. A plus sign, a
    // second value and a bare CRC label fail as well. The last row fails because the sum of an
    // empty packet still covers RS and is therefore not 0.
    const struct
    {
        std::string frame;
        bool valid;
    } cases[] = {
        {Frame(records, right), true},
        {std::string(1, FS) + records + RS + "crc = " + right + "\r\n" + GS, true},
        {std::string(1, FS) + records + GS, true},
        {Frame(records, "0"), false},
        {Frame(records, ""), false},
        {Frame(records, "ABCD"), false},
        {Frame(records, "-5"), false},
        {Frame(records, "+" + right), false},
        {Frame(records, "70000"), false},
        {Frame(records, "65536"), false},
        {Frame(records, right + ";1"), false},
        {std::string(1, FS) + records + RS + "CRC\r\n" + GS, false},
        {Frame("", "0"), false},
    };
    for (const auto& c : cases)
    {
        NDcsPacket packet;
        packet.RecvPacket(StreamOf(c.frame));
        EXPECT_EQ(packet.IsValid(), c.valid) << NLog::GetCStyleSafeString(c.frame);
    }
}

// A lab searches the log for errors: a matching CRC is a detail for debugging, only
// a mismatch is an error.
TEST(PacketReceiveTest, OnlyAMismatchedCrcIsLoggedAsAnError)
{
    const std::string records = "CRCLOG=1\r\n";
    const int right = NDcsPacket::GetCRC(records);
    // Stays within 16 bits, so 65535 is followed by 0. The packet is then refused for a mismatch
    // and not for an impossible number.
    const int wrong = (right + 1) % 65536;
    // Lines left by earlier runs could satisfy the searches below, so the test starts without a
    // log file.
    std::remove(NLog::GetLogFileName(NLog::LOG_DCS).c_str());
    // The mismatch comes second, so the line that the loop below waits for belongs to the later of
    // the two packets.
    for (const int crc : {right, wrong})
    {
        NDcsPacket packet;
        packet.RecvPacket(StreamOf(Frame(records, std::to_string(crc))));
        EXPECT_EQ(packet.IsValid(), crc == right);
    }
    const std::string mismatch = "CRC Recv " + std::to_string(wrong) + " vs Calc " + std::to_string(right);
    std::string log;
    // A log line may reach the file after the call that wrote it returned. The file is therefore
    // read again up to 300 times, 20 ms apart, which gives about six seconds.
    for (int i = 0; i < 300 && log.find(mismatch) == std::string::npos; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream in(NLog::GetLogFileName(NLog::LOG_DCS));
        log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Finds the first occurrence of the text, goes back to the start of its line, or to 0 on the
    // first line, and returns five characters from the next "[", such as "[ERR]". Text that is not
    // in the log gives "none".
    const auto tagOf = [&log](const std::string& text) {
        const std::size_t at = log.find(text);
        if (at == std::string::npos)
            return std::string("none");
        const std::size_t line = log.rfind('\n', at) == std::string::npos ? 0 : log.rfind('\n', at) + 1;
        const std::size_t tag = log.find('[', line);
        return log.substr(tag, 5);
    };
    EXPECT_EQ(tagOf(mismatch), "[ERR]") << log;
    EXPECT_EQ(tagOf("CRC Recv " + std::to_string(right) + " vs Calc " + std::to_string(right)), "[DBG]") << log;
    EXPECT_EQ(tagOf("Check Packet validity"), "[DBG]") << log;
}

TEST(PacketReceiveTest, BackToBackPacketsArriveOneByOne)
{
    const std::string first = Frame("JOB=1\r\n");
    const std::string second = Frame("JOB=2\r\nDO=L\r\n");
    const std::string third = Frame("JOB=3\r\n");
    // Only the first five bytes of the third frame are there, so it has no GS yet and must not be
    // touched by the two receives.
    auto stream = StreamOf(first + second + third.substr(0, 5));

    NDcsPacket one;
    one.RecvPacket(stream);
    EXPECT_EQ(one.GetRawText(), first);
    EXPECT_EQ(Lines(one), (std::vector<std::string>{"JOB=1"}));
    EXPECT_TRUE(one.IsValid());

    NDcsPacket two;
    two.RecvPacket(stream);
    EXPECT_EQ(two.GetRawText(), second);
    EXPECT_EQ(Lines(two), (std::vector<std::string>{"JOB=2", "DO=L"}));
    EXPECT_TRUE(two.IsValid());

    // Both receives stopped exactly behind the GS of their own frame, which leaves the five bytes
    // of the unfinished one waiting.
    EXPECT_EQ(NUtils::WaitingBytes(*stream), 5u);
}

TEST(PacketReceiveTest, PacketWrittenInSmallPiecesIsReceivedWhole)
{
    std::string records;
    for (int i = 0; i < 50; ++i)
        records += "REM=line " + std::to_string(i) + "\r\n";
    const std::string frame = Frame(records);
    const std::string next = Frame("JOB=2\r\n");

    auto stream = std::make_shared<NUtils::NInputStream>();
    // Terminator and observer are set up before the writing thread starts; otherwise the first GS
    // could pass without a notification.
    stream->SetTerminator(GS, true);
    TerminatorWatch watch;
    stream->AddObserver(&watch);
    std::thread link([&] {
        const std::string bytes = frame + next;
        // The step and the piece size are the same expression, so no byte is skipped or sent
        // twice. From 0 the pieces are 1, 2 and 4 bytes long, reaching 7, and the pattern then
        // repeats. The minimum cuts the last piece at the end of the data.
        for (std::size_t start = 0; start < bytes.size(); start += 1 + start % 7)
        {
            NUtils::PutIntoStream(*stream, bytes.data() + start,
                                  std::min<std::size_t>(1 + start % 7, bytes.size() - start));
            std::this_thread::yield();
        }
    });
    // One terminator means that the first frame is complete. The thread may still be writing the
    // second while the first is received.
    ASSERT_TRUE(watch.WaitFor(1));
    NDcsPacket packet;
    packet.RecvPacket(stream);
    // Joining first ensures that no notification reaches the observer after its removal, and that
    // the second frame is complete when it is read.
    link.join();
    stream->RemoveObserver(&watch);

    EXPECT_EQ(packet.GetRawText(), frame);
    EXPECT_EQ(packet.GetRecordCount(), 50u);
    EXPECT_TRUE(packet.IsValid());
    NDcsPacket following;
    following.RecvPacket(stream);
    EXPECT_TRUE(following.IsValid());
    EXPECT_EQ(Lines(following), (std::vector<std::string>{"JOB=2"}));
}

TEST(PacketDecodeTest, LineEndsAndBlanksDecodeAlike)
{
    // CR, LF and CRLF all end a line, and lines that are empty or blank are dropped. The last text
    // also lacks a final line end and still yields B=2.
    for (const std::string text : {"A=1\nB=2\n", "A=1\rB=2\r", "A=1\r\nB=2\r\n", "  A=1  \r\n\r\n\n   \n B=2"})
    {
        NDcsPacket packet;
        packet.DecodePacket(text);
        EXPECT_EQ(Lines(packet), (std::vector<std::string>{"A=1", "B=2"})) << NLog::GetCStyleSafeString(text);
        EXPECT_EQ(packet.GetRawText(), text);
    }
}

TEST(PacketDecodeTest, FindsRecordsByLabel)
{
    NDcsPacket packet;
    // findRecord looks at all records behind the given one and ignores case and blanks in the
    // label. findNextRecord looks only at the record directly behind and needs the label as
    // stored: from R=1, "R" finds R=2 but "r" finds nothing, and from R=2 the next record is A=3,
    // so the result is null.
    packet.DecodePacket("DBL=18\r\nR=1\r\nR=2\r\nA=3\r\nR=4\r\n");
    NDcsRecord* dbl = packet.findRecord("dbl");
    ASSERT_NE(dbl, nullptr);
    EXPECT_EQ(dbl->ToString(), "DBL=18");
    NDcsRecord* r1 = packet.findRecord(" r ", dbl);
    ASSERT_NE(r1, nullptr);
    EXPECT_EQ(r1->ToString(), "R=1");
    EXPECT_EQ(packet.findNextRecord("R", r1), packet.GetRecord(2));
    EXPECT_EQ(packet.findNextRecord("r", r1), nullptr);
    EXPECT_EQ(packet.findNextRecord("R", packet.GetRecord(2)), nullptr);
    EXPECT_EQ(packet.findRecord("R", packet.GetRecord(3))->ToString(), "R=4");
    EXPECT_EQ(packet.findRecord("R", packet.GetRecord(4)), nullptr);

    // A start record that is not in the packet gives null; the search does not fall back to the
    // beginning.
    NDcsRecord stranger("R=9");
    EXPECT_EQ(packet.findRecord("R", &stranger), nullptr);
    EXPECT_EQ(packet.findNextRecord("R", &stranger), nullptr);

    packet.RemoveRecord(r1);
    // Removing a record that the packet does not hold changes nothing. It lives on the stack here,
    // so the packet must not delete it.
    packet.RemoveRecord(&stranger);
    packet.addRecordFront(new NDcsRecord("JOB=7"));
    EXPECT_EQ(Lines(packet), (std::vector<std::string>{"JOB=7", "DBL=18", "R=2", "A=3", "R=4"}));
}

// The binary texts carry blanks (also first and last), ",", ";", "=" and NUL
// bytes as data; the records around them keep the usual syntax.
TEST(PacketBinaryTraceTest, BinaryTextsTravelUnchanged)
{
    // Each value is stored low byte first: 0x2C20 becomes blank and comma, 0x003D becomes "=" and
    // NUL, and 0x203B becomes ";" and blank. The six bytes thus contain every character that would
    // be cut or trimmed in ordinary text.
    const std::vector<short> radii{0x2C20, 0x003D, 0x203B};
    const std::string radiusText = Bytes(NDcsBinaryTrace::ConvertToBinaryData(radii, 2));
    ASSERT_EQ(radiusText, std::string(" ,=\0; ", 6));
    const std::string angleText = Bytes(NDcsBinaryTrace::ConvertToBinaryData({0x2020, 0x2C2C, 0x3B3B}, 4));

    NDcsPacket packet;
    packet.addRecord(new NDcsRecord(" job = 12 "));
    // The first value of a format record tells how the records behind it are coded. 2 and 4
    // announce binary data here and 1 announces text, so each format record must come directly
    // before its data.
    packet.addRecord(new NDcsRecord("TRCFMT=2;3;U;R;F"));
    packet.addRecord(new NDcsRecord("R=" + radiusText, true));
    packet.addRecord(new NDcsRecord("TRCFMT=4;3;U;L;F"));
    packet.addRecord(new NDcsRecord("R=" + radiusText, true));
    packet.addRecord(new NDcsRecord("A=" + angleText, true));
    packet.addRecord(new NDcsRecord("TRCFMT=1;3;E;B;F"));
    packet.addRecord(new NDcsRecord("R=2500, 2510 ;2520 "));
    const std::string frame = Sent(packet);

    NDcsPacket received;
    received.RecvPacket(StreamOf(frame));
    ASSERT_TRUE(received.IsValid());
    ASSERT_EQ(received.GetRecordCount(), 8u);
    EXPECT_EQ(received.GetRecord(0)->ToString(), "JOB=12");
    // Positions 2 and 4 are the two R records. Both hold the same bytes, although they follow
    // different format numbers.
    for (const std::size_t binary : {2u, 4u})
    {
        EXPECT_EQ(received.GetRecord(binary)->GetBinaryValue(), radiusText);
        NDcsBinaryTrace decoder;
        EXPECT_EQ(decoder.Decode(received.GetRecord(binary)->GetBinaryValue(), 2, 3),
                  (std::vector<double>{0x2C20, 0x003D, 0x203B}));
    }
    EXPECT_EQ(received.GetRecord(5)->GetBinaryValue(), angleText);
    EXPECT_EQ(received.GetRecord(7)->GetValueCount(), 3u);
    EXPECT_EQ(received.GetRecord(7)->ToString(), "R=2500;2510;2520");

    // Passing the packet on sends the very same bytes.
    EXPECT_EQ(Sent(received), frame);
}

TEST(PacketBinaryTraceTest, OnlyRecordsDirectlyAfterABinaryFormatAreBinary)
{
    NDcsPacket packet;
    // The first S follows its format directly and stays one value, blanks included. JOB ends that
    // effect, so the second S is split at the semicolon. A format of "?" announces nothing binary,
    // and R is split too.
    packet.DecodePacket("SHLFFMT=3;2;E;R;F\r\nS= a;b \r\nJOB=1\r\nS= c;d \r\nTRCFMT=?;2;E;R;F\r\nR= e;f \r\n");
    ASSERT_EQ(packet.GetRecordCount(), 6u);
    EXPECT_EQ(packet.GetRecord(1)->GetValueCount(), 1u);
    EXPECT_EQ(packet.GetRecord(1)->GetValue(0)->Get(), " a;b ");
    EXPECT_EQ(packet.GetRecord(3)->GetValueCount(), 2u);
    EXPECT_EQ(packet.GetRecord(5)->GetValueCount(), 2u);
}
