/*
 * Turns log calls from any thread into lines in a bounded memory queue, which one writer thread
 * empties into the category files. Log hands its arguments to Queue, which filters, formats and
 * stores the line under mQueueSema. Execute repeats about once a second: TakeQueue moves the lines
 * into mPass, and WriteLog appends them, so callers do not wait for the disk. The first accepted
 * line creates the singleton and starts its thread; the destructor raises mNeedToTerminate and
 * waits for mHasTerminated before the members go away.
 */
#include "NLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>

#include "NSemaphoreLock.h"

namespace
{
// Guards the creation of the singleton when several threads log for the first time at once.
std::mutex gCreateLock;

// The levels fall into bands tested from the most important down: 3 fails the first two tests and
// gives "[USR]". Anything above 6 counts as debug.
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

// Appends the time stamp "MM/DD/YYYY hh:mm:ss.mmm" in local time. The part down to
// the second is kept per thread, so that most lines need no calendar conversion.
void AppendTimeStamp(std::string& line)
{
    thread_local time_t cachedSecond = -1;
    thread_local char cachedText[32] = {};
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Lines of the same thread within one second reuse the text. Being per thread, the cache needs
    // no lock.
    if (now.tv_sec != cachedSecond)
    {
        std::tm local{};
        localtime_r(&now.tv_sec, &local);
        std::snprintf(cachedText, sizeof(cachedText), "%02u/%02u/%04u %02u:%02u:%02u",
                      static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday),
                      static_cast<unsigned>(local.tm_year + 1900), static_cast<unsigned>(local.tm_hour),
                      static_cast<unsigned>(local.tm_min), static_cast<unsigned>(local.tm_sec));
        cachedSecond = now.tv_sec;
    }
    char milliseconds[8];
    // The milliseconds are padded to three digits: 7,000,000 ns gives ".007".
    std::snprintf(milliseconds, sizeof(milliseconds), ".%03u", static_cast<unsigned>(now.tv_nsec / 1000000) % 1000u);
    line += cachedText;
    line += milliseconds;
}

// Time stamp, blank, tag, blank, source name, ": ", text, new line.
std::string FormatLine(int level, const std::string& sourceName, const char* text, std::size_t textSize)
{
    std::string line;
    // Room for the whole line in one allocation: 23 characters of time stamp, 7 for the tag and
    // its two blanks, 2 for ": " and 1 for the new line.
    line.reserve(23 + 7 + sourceName.size() + 2 + textSize + 1);
    AppendTimeStamp(line);
    line += ' ';
    line += LevelTag(level);
    line += ' ';
    line += sourceName;
    line += ": ";
    line.append(text, textSize);
    line += '\n';
    return line;
}
} // namespace

std::atomic<NLog*> NLog::mInstance{nullptr};
std::atomic<int> NLog::mMinLogLevel{7};
std::atomic<bool> NLog::mNeedToTerminate{false};
std::atomic<bool> NLog::mHasTerminated{false};
const char* NLog::mLogPath = "logs/";
// Indexed by LOG_CATEGORY, as is the size table below, so the order of both must follow the enum.
const char* NLog::mLogFileName[LOG_CATEGORY_COUNT] = {
    "init",  "cycle",      "params",     "comm",        "sys",       "dcs",      "tpl",
    "ui",    "automation", "throughput", "tools",       "blockless", "registry", "test screen",
    "robot", "machine",    "io",         "calibration", "pvt_sender"};
// In units of 1000 bytes; the entry of 60 belongs to the "tools" file.
int NLog::mLogMaxSize[LOG_CATEGORY_COUNT] = {512, 512, 512, 512, 512, 512, 512, 512, 512, 512,
                                             60,  512, 512, 512, 512, 512, 512, 512, 512};
std::atomic<std::size_t> NLog::mMaxQueuedBytes{16u << 20};

NLog::NLog()
    : NThread(this, 1, "Log system"), mQueueSema("Log sema", 1, 1), mQueue(), mQueuedBytes(0), mDropping(false),
      mDropped(), mTaken(), mPass()
{
}

NLog::~NLog()
{
    // The writer may be in its one-second sleep, so this wait can last about that long. It is
    // needed because the writer uses the queue and its semaphore until it reports its end.
    mNeedToTerminate = true;
    while (!mHasTerminated)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The exchange needs a variable it can overwrite, and clears the pointer only if it still
    // names this object.
    NLog* self = this;
    mInstance.compare_exchange_strong(self, nullptr);
}

NLog* NLog::GetInstance()
{
    NLog* log = mInstance.load();
    if (log != nullptr)
        return log;
    std::lock_guard<std::mutex> lock(gCreateLock);
    // Looked up again under the lock, since another thread may have created the log between the
    // first look and here.
    log = mInstance.load();
    if (log == nullptr)
    {
        log = new NLog();
        // Both flags are reset before Resume; one left set by an earlier instance would end the
        // new writer in its first pass.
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

void NLog::Queue(const std::string& sourceName, LOG_CATEGORY category, LOG_LEVEL level, const char* format,
                 va_list args)
{
    // Tested before GetInstance and before formatting, so a rejected line costs little and a late
    // call during shutdown does not create a new log. Despite its name, mMinLogLevel is the
    // highest number let through: 4 passes levels 0 to 4.
    if (mNeedToTerminate || level > mMinLogLevel)
        return;
    // A line of an unknown category would stay queued for ever: no pass writes it.
    if (category < 0 || category >= LOG_CATEGORY_COUNT)
        return;
    NLog* log = GetInstance();

    // Formatted once, into a buffer of the thread's own, then copied into a line of
    // exactly its size.
    thread_local char text[kBufferSize];
    // vsnprintf returns the length the full text would have had, not what it stored. A text of
    // 3000 characters is stored as 2046 plus the NUL, so the size is capped at 2046; a formatting
    // error gives an empty text.
    const int formatted = std::vsnprintf(text, kBufferSize - 1, format, args);
    const std::size_t textSize =
        formatted < 0 ? 0 : std::min(static_cast<std::size_t>(formatted), static_cast<std::size_t>(kBufferSize - 2));
    std::string line = FormatLine(level, sourceName, text, textSize);

    const std::size_t cost = line.size() + sizeof(NLogRecord);
    NSemaphoreLock lock(log->mQueueSema);
    // Once dropping has begun, even a line that would fit is refused. With 16,777,000 bytes
    // queued, a cost of 300 passes the bound of 16,777,216, and a following line of cost 100 is
    // dropped as well, so the lost lines form one gap where the notice can stand.
    if (log->mDropping || log->mQueuedBytes + cost > mMaxQueuedBytes)
    {
        log->mDropping = true;
        ++log->mDropped[category];
        return;
    }
    log->mQueuedBytes += cost;
    log->mQueue.push_back(NLogRecord{category, std::move(line)});
}

void NLog::Execute()
{
    mkdir(mLogPath, 0775);
    for (;;)
    {
        const bool taken = TakeQueue();
        for (int category = 0; category < LOG_CATEGORY_COUNT; ++category)
        {
            // Checked before each category, so a stop ends the pass here and its remaining lines
            // are not written.
            if (mNeedToTerminate)
            {
                mHasTerminated = true;
                return;
            }
            if (taken)
                WriteLog(static_cast<LOG_CATEGORY>(category));
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

bool NLog::TakeQueue()
{
    unsigned long dropped[LOG_CATEGORY_COUNT];
    {
        NSemaphoreLock lock(mQueueSema);
        // mTaken was cleared by the previous pass, so the swap leaves an empty queue and lets the
        // two vectors reuse their memory in turn. The lines are sorted after the lock is released,
        // which keeps callers waiting only briefly.
        mTaken.swap(mQueue);
        mQueuedBytes = 0;
        mDropping = false;
        // Counts are copied and zeroed under the same lock as the swap, so a drop is reported once
        // and belongs to the queue just taken.
        std::copy(std::begin(mDropped), std::end(mDropped), std::begin(dropped));
        std::fill(std::begin(mDropped), std::end(mDropped), 0ul);
    }
    bool any = !mTaken.empty();
    for (const NLogRecord& record : mTaken)
        mPass[record.mCategory] += record.mLine;
    mTaken.clear();
    for (int category = 0; category < LOG_CATEGORY_COUNT; ++category)
    {
        if (dropped[category] == 0)
            continue;
        // After the lines queued before the first drop, before any queued after.
        char text[96];
        const int size =
            std::snprintf(text, sizeof(text), "%lu lines dropped: the log queue was full", dropped[category]);
        mPass[category] += FormatLine(LOG_WARNING, "Log system", text, static_cast<std::size_t>(size));
        any = true;
    }
    return any;
}

void NLog::WriteLog(LOG_CATEGORY category)
{
    const std::string fileName = GetLogFileName(category);

    // Opening for append creates a missing file, so every category's file exists
    // from the first pass with queued lines on.
    int fd = open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0)
    {
        struct stat info
        {
        };
        const bool sized = fstat(fd, &info) == 0;
        close(fd);
        // The division drops the remainder: with a limit of 60, a file of 60,999 bytes stays and
        // one of 61,000 is moved. The check comes before the append, so a file can pass its limit
        // by one pass of lines.
        if (sized && info.st_size / 1000 > mLogMaxSize[category])
        {
            const std::string older = std::string(mLogPath) + mLogFileName[category] + "0.log";
            // One older file is kept per category, such as "logs/tools0.log"; the next move
            // replaces it. The open further down then starts a new file under the usual name.
            std::remove(older.c_str());
            std::rename(fileName.c_str(), older.c_str());
        }
    }

    std::string& lines = mPass[category];
    if (lines.empty())
        return;
    fd = open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0)
    {
        std::size_t done = 0;
        while (done < lines.size())
        {
            // write may take only part of the bytes, so the loop goes on from where it stopped,
            // and a call interrupted by a signal is repeated.
            const ssize_t written = write(fd, lines.data() + done, lines.size() - done);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
            {
                // Prints the first line not fully written, from the point reached, and gives up
                // the rest. The lines are cleared below even after a failure, so a full disk does
                // not make them pile up in memory.
                const std::size_t end = lines.find('\n', done);
                std::printf("Unable to write %s",
                            lines.substr(done, end == std::string::npos ? end : end + 1 - done).c_str());
                break;
            }
            done += static_cast<std::size_t>(written);
        }
        close(fd);
    }
    // A flood's pass must not keep its memory for good.
    if (lines.capacity() > (1u << 20))
        std::string().swap(lines);
    else
        lines.clear();
}

std::string NLog::GetLogFileName(LOG_CATEGORY category)
{
    // Checked before the name table is indexed with the value.
    if (category < 0 || category >= LOG_CATEGORY_COUNT)
        throw NUtils::NWException("Unknown log category " + std::to_string(static_cast<int>(category)) + ".");
    return std::string(mLogPath) + mLogFileName[category] + ".log";
}

std::string NLog::GetCStyleSafeString(std::string text, bool /*keep*/)
{
    std::string safe;
    safe.reserve(text.size());
    // Printable runs go in whole: a received job is thousands of them between
    // its line ends.
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // Unsigned, because a byte of 0x80 or more could be negative as char and the shift below
        // would then index outside DIGITS.
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte < 0x7F)
            continue;
        // Adds the printable run that ends before this byte; the next run starts after it. For
        // "a", line feed, "b" the result is "a<0A>b".
        safe.append(text, run, i - run);
        run = i + 1;
        // Binary trace records are mostly such bytes: no formatter per byte.
        static const char DIGITS[] = "0123456789ABCDEF";
        const char hex[4] = {'<', DIGITS[byte >> 4], DIGITS[byte & 0x0F], '>'};
        safe.append(hex, sizeof(hex));
    }
    // Adds the last run. When the text ended with a replaced byte, run equals the size and nothing
    // is added.
    safe.append(text, run, std::string::npos);
    return safe;
}
