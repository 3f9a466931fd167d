/*
 * Moves a DCS message between framed bytes on a stream, a job file and an ordered list of owned
 * records. RecvPacket cuts one frame from the stream, keeps it as raw text and hands the cleaned
 * lines to DecodePacket; ReadPacket enters at the same decoder. SendPacket renders the records
 * anew through ToFrame with a freshly computed CRC, so a received CRC is not passed on. IsValid
 * works on the raw text, while WritePacket saves either that text or the records. Failed sends,
 * failed writes and refused paths end in exceptions.
 */
#include "NDcsPacket.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "NDcsBinaryTrace.h"
#include "NDcsJobFilePath.h"
#include "NFileReader.h"
#include "NFileWriter.h"
#include "NLog.h"
#include "NPathText.h"
#include "NSemaphoreLock.h"
#include "NSetupFileReplace.h"
#include "NStreamTransfer.h"
#include "NThread.h"
#include "NWClassID.h"
#include "NWUtilsException.h"

NDcsPacket_Language::NDcsPacket_Language() : NWLanguageDefinition("NDcs", "NDcsPacket") {}

void NDcsPacket_Language::DefineText()
{
    SetText("ERR_SEND_TIMEOUT", "The DCS packet could not be sent in time.");
    SetText("ERR_JOB_FILE_WRITE", "The job file %FILE% could not be written: %REASON%.");
    SetText("ERR_JOB_FILE_PATH", "The job file path leads out of its folder.");
}

namespace
{
const std::size_t LOG_PIECE = 2000;

// Precomputes what eight shifts do to each possible top byte. For byte 1 the start value 0x0100
// reaches 0x8000 after seven shifts, and the eighth shifts the bit out and leaves 0x1021. Bits
// above the sixteenth pile up in the wider integer, but only bit 15 is tested and the cast drops
// the rest.
std::array<unsigned short, 256> MakeCrcTable()
{
    std::array<unsigned short, 256> table{};
    for (unsigned int byte = 0; byte < 256; ++byte)
    {
        unsigned int crc = byte << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1;
        table[byte] = static_cast<unsigned short>(crc);
    }
    return table;
}

NUtils::NWClassID PacketOwner()
{
    NDcsPacket_Language texts;
    texts.LoadText();
    return NUtils::NWClassID("NDcs", "NDcsPacket");
}

// The value of a CRC record: a plain decimal number from 0 to 65535, else -1.
int CrcValue(const NDcsRecord& record)
{
    if (record.GetValueCount() != 1)
        return -1;
    const std::string& text = record.GetValue(0)->Get();
    if (text.empty())
        return -1;
    long value = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
        // Checking after each digit keeps the value small, so a digit string of any length cannot
        // overflow. "65535" passes, "65536" fails at its last digit, and "00123" gives 123.
        if (value > 0xFFFF)
            return -1;
    }
    return static_cast<int>(value);
}
} // namespace

NDcsPacket::NDcsPacket()
    : NDcsParser(this, 1), mLog("NDcsPacket"), mTexts(PacketOwner()), mReceivedCRC(0), mCRCReceived(false)
{
}

NDcsPacket::~NDcsPacket() = default;

// A received CRC no longer fits once the records change, so it is dropped and IsValid then treats
// the packet as one that came without a CRC. The raw text still holds what was received.
void NDcsPacket::addRecord(NDcsRecord* record)
{
    mRecords.emplace_back(record);
    mReceivedCRC = 0;
    mCRCReceived = false;
    mText = toString();
}

void NDcsPacket::addRecordFront(NDcsRecord* record)
{
    mRecords.emplace(mRecords.begin(), record);
    mReceivedCRC = 0;
    mCRCReceived = false;
    mText = toString();
}

void NDcsPacket::RemoveRecord(NDcsRecord* record)
{
    for (auto it = mRecords.begin(); it != mRecords.end(); ++it)
    {
        if (it->get() == record)
        {
            // Erasing destroys the record, so the caller's pointer dangles from here on. The
            // iterator is invalid too, hence the immediate return.
            mRecords.erase(it);
            return;
        }
    }
}

// Passing each hit back as the start walks through records that share a label.
NDcsRecord* NDcsPacket::findRecord(const std::string& label, const NDcsRecord* after) const
{
    std::size_t start = 0;
    if (after != nullptr)
    {
        while (start < mRecords.size() && mRecords[start].get() != after)
            ++start;
        // An unknown start gives null instead of a search from the top, which could return a
        // record the caller has already seen.
        if (start == mRecords.size())
            return nullptr;
        ++start;
    }
    const std::string wanted = NDcsLabel::Normalize(label);
    for (std::size_t i = start; i < mRecords.size(); ++i)
    {
        if (mRecords[i]->GetLabel()->Get() == wanted)
            return mRecords[i].get();
    }
    return nullptr;
}

NDcsRecord* NDcsPacket::findNextRecord(const std::string& label, const NDcsRecord* after) const
{
    // Written as i + 1 < size because size - 1 would wrap round to a huge number for an empty
    // packet.
    for (std::size_t i = 0; i + 1 < mRecords.size(); ++i)
    {
        if (mRecords[i].get() == after)
            return mRecords[i + 1]->GetLabel()->Get() == label ? mRecords[i + 1].get() : nullptr;
    }
    return nullptr;
}

std::string NDcsPacket::toString() const
{
    std::string text;
    for (const auto& record : mRecords)
    {
        const std::string line = record->ToString();
        if (!line.empty())
        {
            text += line;
            text += mEOL;
        }
    }
    return text;
}

// The start value lets a text be summed in parts: the CRC of "ab" equals that of "b" started with
// the CRC of "a".
unsigned short NDcsPacket::Crc16(const std::string& text, unsigned short crc)
{
    static const std::array<unsigned short, 256> table = MakeCrcTable();
    for (const char c : text)
        crc = static_cast<unsigned short>((crc << 8) ^ table[((crc >> 8) ^ static_cast<unsigned char>(c)) & 0xFF]);
    return crc;
}

unsigned short NDcsPacket::GetCRC(const std::string& text)
{
    // The RS goes in as a second part, so callers pass the text without it.
    return Crc16(std::string(1, mCRC), Crc16(text));
}

bool NDcsPacket::IsValid() const
{
    if (mText.empty())
        return false;
    if (!mCRCReceived)
    {
        NLog::Log(&mLog, NLog::LOG_DCS, NLog::LOG_ERROR, "No CRC Received");
        return true;
    }
    NLog::Log(&mLog, NLog::LOG_DCS, NLog::LOG_DEBUG, "Check Packet validity");
    if (mReceivedCRC < 0)
    {
        NLog::Log(&mLog, NLog::LOG_DCS, NLog::LOG_ERROR, "CRC record holds no number from 0 to 65535");
        return false;
    }
    // The sum covers the bytes as they arrived; text rendered from the records may differ from
    // them in blanks or skipped lines. Cutting after the first FS and before the last RS leaves
    // just the record lines, and GetCRC adds the RS again.
    std::string body = mRawText;
    const std::size_t start = body.find(mStartOfMessage);
    if (start != std::string::npos)
        body.erase(0, start + 1);
    const std::size_t end = body.rfind(mCRC);
    if (end != std::string::npos)
        body.erase(end);
    const unsigned short calculated = GetCRC(body);
    // Every packet is checked: only a mismatch is an error a lab should find in the log.
    const bool valid = calculated == mReceivedCRC;
    NLog::Log(&mLog, NLog::LOG_DCS, valid ? NLog::LOG_DEBUG : NLog::LOG_ERROR, "CRC Recv %d vs Calc %d", mReceivedCRC,
              calculated);
    return valid;
}

void NDcsPacket::DecodePacket(const std::string& text)
{
    // RecvPacket has already stored the whole frame here, and replacing it with the cleaned text
    // would take away the FS and RS that IsValid looks for.
    if (mRawText.empty())
        mRawText = text;
    std::string radiusLabel;
    std::string angleLabel;
    bool binaryTrace = false;
    std::size_t start = 0;
    while (start < text.size())
    {
        // CR LF ends a line at the CR and leaves an empty line before the LF, which is skipped
        // below.
        std::size_t end = text.find_first_of(mEOL, start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const std::string trimmed = Trim(line);
        if (trimmed.empty())
            continue;
        // The binary state lasts over consecutive radius and angle lines. The first line with
        // another label ends it and is decoded as an ordinary record.
        if (binaryTrace)
        {
            const std::string label = NDcsLabel::Normalize(trimmed.substr(0, trimmed.find('=')));
            if (label == radiusLabel || label == angleLabel)
            {
                // Blanks at the end of the line are coded data.
                mRecords.push_back(std::make_unique<NDcsRecord>(TrimFront(line), true));
                continue;
            }
            binaryTrace = false;
        }
        auto record = std::make_unique<NDcsRecord>(trimmed);
        const std::string& label = record->GetLabel()->Get();
        if (label == "CRC")
        {
            // The CRC line does not become a record, so neither ToFrame nor the record form of a
            // job file repeats it. With several such lines the last one counts.
            mCRCReceived = true;
            mReceivedCRC = CrcValue(*record);
            continue;
        }
        if (GetTraceLabels(label, &radiusLabel, &angleLabel))
            binaryTrace = record->HasValue(0) && NDcsBinaryTrace::IsBinaryFormat(record->GetValue(0)->GetInt());
        mRecords.push_back(std::move(record));
    }
}

void NDcsPacket::RecvPacket(std::shared_ptr<NUtils::NInputStream> input)
{
    std::string raw;
    {
        // The lock spans search and read, so the position found still fits the bytes taken;
        // decoding needs no lock and runs after it.
        NSemaphoreLock lock(*input);
        while (input->Front() != mStartOfMessage)
            input->PopFront();
        // Through the first end of message, or all that waits when none came.
        const std::size_t end = input->Find(mEndOfMessage);
        // The position counts from the FS now at the front. With a GS at index 41 and 60 bytes
        // waiting, 42 are taken and 18 stay queued.
        raw.resize(end < input->GetSize() ? end + 1 : input->GetSize());
        input->Read(raw.data(), raw.size());
    }
    mRawText = raw;
    DecodePacket(RemoveSpecialChars(raw));
    mText = toString();
    LogLong("RecvPacket", NLog::GetCStyleSafeString(mText));
}

std::string NDcsPacket::ToFrame() const
{
    const std::string records = toString();
    std::string frame(1, mStartOfMessage);
    frame += records;
    // GetCRC counts an RS that is not in the records text, so exactly one must stand here for the
    // sum to match the frame.
    frame += mCRC;
    frame += "CRC=" + std::to_string(GetCRC(records)) + mEOL;
    frame += mEndOfMessage;
    return frame;
}

void NDcsPacket::SendPacket(std::shared_ptr<NUtils::NOutputStream> output) const
{
    std::printf("GetCRC()\n");
    const std::string frame = ToFrame();
    LogLong("SendPacket ", NLog::GetCStyleSafeString(frame));

    std::printf("Send Packet at %llu\n", static_cast<unsigned long long>(NThread::GetTickMs()));
    NUtils::PutIntoStream(*output, frame.data(), frame.size());

    // The transport empties the stream as it sends; the stream's drained handle
    // ends the wait as soon as it took the last byte.
    const std::uint64_t startMs = NThread::GetTickMs();
    bool drained = false;
    // A wait may end early, so each round gets only the time left: after 4000 ms the next may last
    // 6000 ms. The loop condition keeps that unsigned difference above zero.
    for (std::uint64_t waited = 0; !drained && waited < SEND_DRAIN_TIMEOUT_MS; waited = NThread::GetTickMs() - startMs)
        drained = NUtils::WaitForDrain(*output, static_cast<int>(SEND_DRAIN_TIMEOUT_MS - waited));
    std::printf("End Send Packet at %llu\n", static_cast<unsigned long long>(NThread::GetTickMs()));
    if (!drained)
    {
        NLog::Log(&mLog, NLog::LOG_DCS, NLog::LOG_ERROR, "Packet not sent within %u ms", SEND_DRAIN_TIMEOUT_MS);
        throw NUtils::NWUtilsException(&mTexts, "ERR_SEND_TIMEOUT");
    }
}

std::string NDcsPacket::CheckedPath(const std::string& path) const
{
    // Backslashes are converted before the check, so that "a\..\b" is seen as "a/../b" and
    // refused.
    const std::string file = NToForwardSlashes(path);
    if (NDcsJobFilePath::HasParentComponent(file))
    {
        NLog::Log(&mLog, NLog::LOG_DCS, NLog::LOG_ERROR, "Job file path refused: %s",
                  NLog::GetCStyleSafeString(file).c_str());
        throw NUtils::NWUtilsException(&mTexts, "ERR_JOB_FILE_PATH");
    }
    return file;
}

void NDcsPacket::WritePacket(const std::string& path, bool raw) const
{
    const std::string file = CheckedPath(path);
    std::string content;
    if (raw)
    {
        content = mRawText;
    }
    else
    {
        for (const auto& record : mRecords)
        {
            content += record->GetRawLine();
            content += '\n';
        }
    }
    // Two writers of one job (two devices, or a device and the download) would
    // write into the same copy: one write with its commit at a time.
    static std::mutex writing;
    const std::lock_guard<std::mutex> oneAtATime(writing);
    const std::string copy = file + ".tmp";
    NFileWriter writer(copy, NFileWriter::MODE_WRITE);
    std::string error;
    int reason = 0;
    if (!writer.Open())
    {
        // The reason is saved at once because later calls may overwrite errno.
        reason = errno;
        error = "Unable to open " + copy;
    }
    else
    {
        bool written = writer.Write(content);
        reason = errno;
        // Most of a small file reaches the disk only at the close: a full disk shows there.
        if (!writer.Close() && written)
        {
            written = false;
            reason = errno;
        }
        if (!written)
            error = "Unable to write " + copy;
    }
    if (!error.empty())
        error += std::string(": ") + std::strerror(reason);
    else if (!NSetupFileReplace::Commit(file, error))
        reason = errno;
    if (!error.empty())
    {
        // Removing the copy may change errno, but the exception uses the reason saved before.
        unlink(copy.c_str());
        NLog::Log(&mLog, NLog::LOG_DCS, NLog::LOG_ERROR, "Job file not written: %s",
                  NLog::GetCStyleSafeString(error).c_str());
        NUtils::NWStringVar variables("FILE", file);
        variables.Set("REASON", std::strerror(reason));
        throw NUtils::NWException(NUtils::NWStringID(&mTexts.GetOwner(), "ERR_JOB_FILE_WRITE"), variables);
    }
}

// Compares the message's identifier and not its wording, so the answer does not depend on the
// displayed text.
bool NDcsPacket::IsJobFileWriteFailure(const NUtils::NWException& e)
{
    static const NUtils::NWClassID owner = PacketOwner();
    return e.GetMessage().GetId().ToString() == NUtils::NWStringID(&owner, "ERR_JOB_FILE_WRITE").ToString();
}

// Records are appended to those already held, so a fresh packet is needed to get the file's
// records alone. A file that cannot be opened leaves the packet unchanged without an exception.
void NDcsPacket::ReadPacket(const std::string& path)
{
    const std::string file = CheckedPath(path);
    if (!NFileReader::FileExists(file.c_str()))
        return;
    NFileReader reader(file, NFileReader::MODE_BINARY);
    if (!reader.Open())
    {
        std::printf("Unable to read\n");
        return;
    }
    const std::string text = reader.ToString();
    if (text.empty())
        return;
    DecodePacket(text);
    mText = toString();
}

void NDcsPacket::LogLong(const char* title, const std::string& text) const
{
    // A log line holds about 2 kB; longer texts go in pieces.
    if (text.size() < LOG_PIECE)
    {
        NLog::Log(&mLog, NLog::LOG_DCS, NLog::LOG_INFO, "%s\n%s", title, text.c_str());
        return;
    }
    NLog::Log(&mLog, NLog::LOG_DCS, NLog::LOG_INFO, "%s", title);
    // A text of 4500 characters is logged as pieces of 2000, 2000 and 500 after its title.
    for (std::size_t start = 0; start < text.size(); start += LOG_PIECE)
        NLog::Log(&mLog, NLog::LOG_DCS, NLog::LOG_INFO, "%s", text.substr(start, LOG_PIECE).c_str());
}
