#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "NDcsElement.h"
#include "NDcsParser.h"
#include "NDcsRecord.h"
#include "NInputStream.h"
#include "NLogSource.h"
#include "NOutputStream.h"
#include "NWException.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

// Texts of a DCS packet.
class NDcsPacket_Language : public NUtils::NWLanguageDefinition
{
public:
    NDcsPacket_Language();
    void DefineText() override;
};

// One DCS message: an ordered list of records with the text it was received or
// read as.
//
// On the wire: FS, each record line with CR LF, RS, "CRC=" and the decimal
// CRC-16/XMODEM of everything after the FS up to and including the RS, CR LF, GS.
// As a job file: the received frame unchanged (raw form), or each record's raw line
// with LF (record form).
//
// Radius and angle records directly after a trace format record of a binary format
// are binary trace records: their text after "=" is kept byte for byte up to the
// line end, through receiving, job files and sending.
class NDcsPacket : public NDcsParser, private NDcsElement
{
public:
    static constexpr unsigned int SEND_DRAIN_TIMEOUT_MS = 10000;

    NDcsPacket();
    ~NDcsPacket() override;

    // The packet takes the record. Forgets a received CRC.
    void addRecord(NDcsRecord* record);
    void addRecordFront(NDcsRecord* record);
    // Deletes the record when it is one of the packet's; the text and the received
    // CRC stay.
    void RemoveRecord(NDcsRecord* record);
    // The first record after `after` (from the start without it) whose label is the
    // text, blanks and case aside; null when there is none or `after` is not here.
    NDcsRecord* findRecord(const std::string& label, const NDcsRecord* after = nullptr) const;
    // The record directly after `after` when its label equals the text exactly.
    NDcsRecord* findNextRecord(const std::string& label, const NDcsRecord* after) const;
    std::size_t GetRecordCount() const { return mRecords.size(); }
    NDcsRecord* GetRecord(std::size_t index) const { return mRecords.at(index).get(); }

    // Each non-empty record line followed by CR LF.
    std::string toString() const;
    // The packet's bytes on the wire, from FS to GS.
    std::string ToFrame() const;
    // The CRC of the text followed by one RS.
    static unsigned short GetCRC(const std::string& text);
    // CRC-16/XMODEM: polynomial 0x1021, start 0, no reflection, no final XOR.
    static unsigned short Crc16(const std::string& text, unsigned short crc = 0);

    // False for a packet without record text or whose CRC record does not match
    // (a CRC record that is no number from 0 to 65535 never matches). A packet
    // without any CRC record counts as valid: hosts that send none rely on it.
    bool IsValid() const;

    // Appends the records of the lines of the text (CR, LF or both end a line);
    // "CRC" lines set the received CRC instead.
    void DecodePacket(const std::string& text);
    // Takes one packet from the stream: drops the bytes before its FS and takes
    // the bytes through the first GS (all waiting ones when no GS came); what
    // follows stays queued for the next packet. Throws the stream's
    // "IO_STREAM_EMPTY" when no FS is waiting.
    void RecvPacket(std::shared_ptr<NUtils::NInputStream> input);
    // Writes the frame into the stream and waits, up to SEND_DRAIN_TIMEOUT_MS,
    // until the transport has taken it. Throws NUtils::NWUtilsException
    // "ERR_SEND_TIMEOUT" when it did not.
    void SendPacket(std::shared_ptr<NUtils::NOutputStream> output) const;
    // Replaces the file ('\' counting as '/') through a copy, so that a failed
    // write leaves the previous file; writes of the program never overlap, so that
    // writers at once never tear it. Throws NUtils::NWUtilsException
    // "ERR_JOB_FILE_PATH" for a path with a ".." component and NUtils::NWException
    // "ERR_JOB_FILE_WRITE" (FILE the path, REASON the system's reason) when the file
    // could not be written completely.
    void WritePacket(const std::string& path, bool raw) const;
    // Whether the exception is WritePacket's "ERR_JOB_FILE_WRITE".
    static bool IsJobFileWriteFailure(const NUtils::NWException& e);
    // Decodes a job file in record form, NUL bytes included; a missing or empty
    // file leaves the packet as it is. Throws "ERR_JOB_FILE_PATH" as WritePacket.
    void ReadPacket(const std::string& path);

    const std::string& GetRawText() const { return mRawText; }
    const std::string& GetText() const { return mText; }
    // 0 also when no CRC record came.
    int GetReceivedCRC() const { return mReceivedCRC; }

private:
    // A path with a ".." component is refused.
    std::string CheckedPath(const std::string& path) const;
    void LogLong(const char* title, const std::string& text) const;

    NLogSource mLog;
    NUtils::NWLanguage mTexts;
    std::string mRawText;
    std::string mText;
    // -1 when the CRC record held no number from 0 to 65535.
    int mReceivedCRC;
    bool mCRCReceived;
    std::vector<std::unique_ptr<NDcsRecord>> mRecords;
};
