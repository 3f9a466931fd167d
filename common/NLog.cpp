#include "NLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "NSemaphoreLock.h"
#include "NSystemTime.h"

namespace
{
// Guards the creation of the singleton when several threads log for the first time at once.
std::mutex gCreateLock;

const char* LevelTag(int level)
{
    if (level <= 1)
        return "[ERR]";
    if (level == 2)
        return "[WRN]";
    if (level <= 4)
        return "[USR]";
    if (level <= 6)
        return "[SWD]";
    return "[DBG]";
}
} // namespace

std::atomic<NLog*> NLog::mInstance{nullptr};
std::atomic<int> NLog::mMinLogLevel{7};
std::atomic<bool> NLog::mNeedToTerminate{false};
std::atomic<bool> NLog::mHasTerminated{false};
const char* NLog::mLogPath = "logs/";
const char* NLog::mLogFileName[LOG_CATEGORY_COUNT] = {
    "init", "cycle",     "params",   "comm",        "sys",   "dcs",     "tpl",
    "ui",   "automation", "throughput", "tools",     "blockless", "registry", "test screen",
    "robot", "machine",  "io",       "calibration", "pvt_sender"};
int NLog::mLogMaxSize[LOG_CATEGORY_COUNT] = {512, 512, 512, 512, 512, 512, 512, 512, 512, 512,
                                              60,  512, 512, 512, 512, 512, 512, 512, 512};

NLog::NLog()
    : NThread(this, 1, "Log system"),
      mQueueSema("Log sema", 1, 1),
      mBufferSema("Log buffer sema", 1, 1),
      mBuffer(new char[kBufferSize]),
      mQueue()
{
}

NLog::~NLog()
{
    mNeedToTerminate = true;
    while (!mHasTerminated)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    NLog* self = this;
    mInstance.compare_exchange_strong(self, nullptr);
}

NLog* NLog::GetInstance()
{
    NLog* log = mInstance.load();
    if (log != nullptr)
        return log;
    std::lock_guard<std::mutex> lock(gCreateLock);
    log = mInstance.load();
    if (log == nullptr)
    {
        log = new NLog();
        mNeedToTerminate = false;
        mHasTerminated = false;
        mInstance = log;
        log->Resume();
    }
    return log;
}

void NLog::Log(const NLogSource* source, LOG_CATEGORY category, LOG_LEVEL level, const char* format, ...)
{
    if (source == nullptr)
        return;
    va_list args;
    va_start(args, format);
    Queue(source->GetName(), category, level, format, args);
    va_end(args);
}

void NLog::Log(std::string sourceName, LOG_CATEGORY category, LOG_LEVEL level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Queue(sourceName, category, level, format, args);
    va_end(args);
}

void NLog::Queue(const std::string& sourceName, LOG_CATEGORY category, LOG_LEVEL level,
                 const char* format, va_list args)
{
    if (mNeedToTerminate || level > mMinLogLevel)
        return;
    // A line of an unknown category would stay queued for ever: no pass writes it.
    if (category < 0 || category >= LOG_CATEGORY_COUNT)
        return;
    NLog* log = GetInstance();

    const std::unique_ptr<NSystemTime> now(NSystemTime::GetCurrentTimes());
    std::string line = now->ToString(false);
    line += ' ';
    line += LevelTag(level);
    line += ' ';
    line += sourceName;
    line += ": ";

    {
        NSemaphoreLock lock(log->mBufferSema);
        std::vsnprintf(log->mBuffer.get(), kBufferSize - 1, format, args);
        line += log->mBuffer.get();
    }
    line += '\n';

    NSemaphoreLock lock(log->mQueueSema);
    log->mQueue.push_back(NLogRecord{category, std::move(line)});
}

void NLog::Execute()
{
    mkdir(mLogPath, 0775);
    for (;;)
    {
        for (int category = 0; category < LOG_CATEGORY_COUNT; ++category)
        {
            if (mNeedToTerminate)
            {
                mHasTerminated = true;
                return;
            }
            WriteLog(static_cast<LOG_CATEGORY>(category));
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

void NLog::WriteLog(LOG_CATEGORY category)
{
    {
        NSemaphoreLock lock(mQueueSema);
        if (mQueue.empty())
            return;
    }

    const std::string fileName = GetLogFileName(category);

    // Opening for append creates a missing file, so every category's file exists
    // from the first pass with queued lines on.
    int fd = open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0)
    {
        struct stat info{};
        const bool sized = fstat(fd, &info) == 0;
        close(fd);
        if (sized && info.st_size / 1000 > mLogMaxSize[category])
        {
            const std::string older = std::string(mLogPath) + mLogFileName[category] + "0.log";
            std::remove(older.c_str());
            std::rename(fileName.c_str(), older.c_str());
        }
    }

    fd = -1;
    std::size_t position = 0;
    for (;;)
    {
        std::string line;
        {
            NSemaphoreLock lock(mQueueSema);
            if (position >= mQueue.size())
                break;
            if (mQueue[position].mCategory != category)
            {
                ++position;
                continue;
            }
            line = mQueue[position].mLine;
        }

        if (fd < 0)
            fd = open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0)
        {
            const ssize_t written = write(fd, line.data(), line.size());
            if (written < static_cast<ssize_t>(line.size()))
                std::printf("Unable to write %s", line.c_str());
        }

        // Only this thread removes entries, so the entry is still at this position.
        NSemaphoreLock lock(mQueueSema);
        mQueue.erase(mQueue.begin() + static_cast<std::ptrdiff_t>(position));
    }
    if (fd >= 0)
        close(fd);
}

std::string NLog::GetLogFileName(LOG_CATEGORY category)
{
    if (category < 0 || category >= LOG_CATEGORY_COUNT)
        throw NUtils::NWException("Unknown log category " + std::to_string(static_cast<int>(category)) + ".");
    return std::string(mLogPath) + mLogFileName[category] + ".log";
}

std::string NLog::GetCStyleSafeString(std::string text, bool /*keep*/)
{
    std::string safe;
    safe.reserve(text.size());
    for (const char c : text)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F)
        {
            safe += c;
        }
        else
        {
            char hex[5];
            std::snprintf(hex, sizeof(hex), "<%02X>", byte);
            safe += hex;
        }
    }
    return safe;
}
