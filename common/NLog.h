#pragma once

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <string>
#include <vector>

#include "NLogSource.h"
#include "NSemaphore.h"
#include "NThread.h"

// The category log. Log formats a line on the caller's thread and queues it; the
// writer thread ("Log system") appends the queued lines once a second to one file
// per category under mLogPath, moving a file aside when it has grown past its limit.
//
// The queue holds at most mMaxQueuedBytes of lines. Once a line does not fit, lines
// are dropped and counted until the writer has taken the queue out; the writer then
// appends to each category that lost lines one line saying how many.
class NLog : public NThread
{
public:
    enum LOG_CATEGORY : int
    {
        LOG_INIT = 0,
        LOG_CYCLE = 1,
        LOG_PARAMS = 2,
        LOG_COMM = 3,
        LOG_SYS = 4,
        LOG_DCS = 5,
        LOG_TPL = 6,
        LOG_UI = 7,
        LOG_AUTOMATION = 8,
        LOG_THROUGHPUT = 9,
        LOG_TOOLS = 10,
        LOG_BLOCKLESS = 11,
        LOG_REGISTRY = 12,
        LOG_TEST_SCREEN = 13,
        LOG_ROBOT = 14,
        LOG_MACHINE = 15,
        LOG_IO = 16,
        LOG_CALIBRATION = 17,
        LOG_PVT_SENDER = 18
    };
    static constexpr int LOG_CATEGORY_COUNT = 19;

    // Smaller is more important. Tags: 0-1 "[ERR]", 2 "[WRN]", 3-4 "[USR]",
    // 5-6 "[SWD]", 7 "[DBG]".
    enum LOG_LEVEL : int
    {
        LOG_FATAL = 0,
        LOG_ERROR = 1,
        LOG_WARNING = 2,
        LOG_NOTICE = 3,
        LOG_INFO = 4,
        LOG_SW_INFO = 5,
        LOG_DETAIL = 6,
        LOG_DEBUG = 7
    };

    struct NLogRecord
    {
        int mCategory;
        std::string mLine;
    };

    ~NLog() override;

    static void Log(const NLogSource* source, LOG_CATEGORY category, LOG_LEVEL level, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    static void Log(std::string sourceName, LOG_CATEGORY category, LOG_LEVEL level, const char* format, ...)
        __attribute__((format(printf, 4, 5)));

    static NLog* GetInstance();

    void Execute() override;
    // Writes the lines of the category that the current pass took out of the queue.
    void WriteLog(LOG_CATEGORY category);

    static std::string GetLogFileName(LOG_CATEGORY category);

    // Every byte that is not a printable character becomes "<XX>" (upper-case hex).
    // The flag has no effect on the result.
    static std::string GetCStyleSafeString(std::string text, bool keep = true);

    static std::atomic<NLog*> mInstance;
    static std::atomic<int> mMinLogLevel;
    static std::atomic<bool> mNeedToTerminate;
    static std::atomic<bool> mHasTerminated;
    // Plain constants rather than strings: a component built during static set-up may log
    // before this file's own initialisers have run, and the writer then reads these.
    static const char* mLogPath;
    static const char* mLogFileName[LOG_CATEGORY_COUNT];
    static int mLogMaxSize[LOG_CATEGORY_COUNT];
    // Bound of the queue, in bytes of queued lines: far above any burst of normal
    // operation (a second of lines), low enough that a flood cannot exhaust memory.
    static std::atomic<std::size_t> mMaxQueuedBytes;

private:
    NLog();

    // Longest text of a line, cut there like a formatting buffer of 2048 bytes would.
    static constexpr int kBufferSize = 2048;

    static void Queue(const std::string& sourceName, LOG_CATEGORY category, LOG_LEVEL level, const char* format,
                      va_list args);
    // Takes the whole queue out under one lock and sorts its lines by category.
    bool TakeQueue();

    NSemaphore mQueueSema;
    std::vector<NLogRecord> mQueue;
    std::size_t mQueuedBytes;
    // Set from the first dropped line until the writer takes the queue out.
    bool mDropping;
    unsigned long mDropped[LOG_CATEGORY_COUNT];
    // The writer's own: the lines of the current pass, one text per category.
    std::vector<NLogRecord> mTaken;
    std::string mPass[LOG_CATEGORY_COUNT];
};
