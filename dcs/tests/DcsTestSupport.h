#pragma once

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "NDcsPacket.h"
#include "NInputStream.h"
#include "NIoStream.h"
#include "NStreamTransfer.h"
#include "NWException.h"

namespace DcsTest
{
const char FS = 0x1C;
const char GS = 0x1D;
const char RS = 0x1E;

// "Class/ID" of the NWException the action throws; empty when it throws none.
inline std::string ThrownId(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const NUtils::NWException& e)
    {
        const NUtils::NWStringID& id = e.GetMessage().GetId();
        return id.GetClassName() + "/" + id.GetId();
    }
    return "";
}

inline std::string Bytes(const std::vector<unsigned char>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A packet as a lab host frames it: FS, the record lines (each ended by CR LF),
// RS, the CRC record, GS.
inline std::string Frame(const std::string& records, const std::string& crcText)
{
    return std::string(1, FS) + records + RS + "CRC=" + crcText + "\r\n" + GS;
}

inline std::string Frame(const std::string& records)
{
    return Frame(records, std::to_string(NDcsPacket::GetCRC(records)));
}

// The frame of the record lines, each followed by CR LF.
inline std::string FrameOf(const std::vector<std::string>& lines)
{
    std::string records;
    for (const std::string& line : lines)
        records += line + "\r\n";
    return Frame(records);
}

inline std::shared_ptr<NUtils::NInputStream> StreamOf(const std::string& bytes)
{
    auto stream = std::make_shared<NUtils::NInputStream>();
    NUtils::PutIntoStream(*stream, bytes.data(), bytes.size());
    return stream;
}

// The packet receives the frame from a link.
inline NDcsPacket* Receive(NDcsPacket& packet, const std::string& frame)
{
    packet.RecvPacket(StreamOf(frame));
    return &packet;
}

// The records' regenerated lines, in order.
inline std::vector<std::string> Lines(const NDcsPacket& packet)
{
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < packet.GetRecordCount(); ++i)
        lines.push_back(packet.GetRecord(i)->ToString());
    return lines;
}

// The transport side of an output stream: a thread that takes every byte written
// into the stream, as a link does when it sends, and keeps them.
class StreamDrain
{
public:
    explicit StreamDrain(std::shared_ptr<NUtils::NIoStream> stream)
        : mStream(std::move(stream)), mThread([this] { Run(); })
    {
    }
    ~StreamDrain()
    {
        mStop = true;
        mThread.join();
    }
    StreamDrain(const StreamDrain&) = delete;
    StreamDrain& operator=(const StreamDrain&) = delete;

    std::string Taken()
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mTaken;
    }

private:
    void Run()
    {
        char buffer[256];
        while (!mStop)
        {
            {
                // Taking and keeping are one step for Taken: the sender may see its
                // stream drained, and ask, before this thread has kept the bytes.
                std::lock_guard<std::mutex> lock(mLock);
                const std::size_t count = NUtils::TakeFromStream(*mStream, buffer, sizeof(buffer));
                mTaken.append(buffer, count);
                if (count != 0)
                    continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::shared_ptr<NUtils::NIoStream> mStream;
    std::mutex mLock;
    std::string mTaken;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

// A fresh folder, removed with everything in it at the end of the scope.
class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vqx-dcs-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        mPath = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string Path(const std::string& name) const { return (mPath / name).string(); }
    const std::filesystem::path& Folder() const { return mPath; }

    void Write(const std::string& name, const std::string& content) const
    {
        std::ofstream out(Path(name), std::ios::binary);
        out << content;
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path mPath;
};
} // namespace DcsTest
