#pragma once

// The program Velquo as the tests run it: in a working folder of its own made from
// the install template, with the machine in simulation, its output read line by line.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace velquotest
{
namespace fs = std::filesystem;

// A fresh working folder with the factory set and "SimulationMode" on.
class WorkingFolder
{
public:
    WorkingFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "vqx-velquo-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no temporary folder");
        mPath = pattern;
        fs::copy(fs::path(VQX_SOURCE_DIR) / "install", mPath, fs::copy_options::recursive);
        fs::create_directories(mPath / "logs");
        Write("setup/machine.xml", MachineXml("true"));
    }

    ~WorkingFolder()
    {
        std::error_code ignored;
        fs::remove_all(mPath, ignored);
    }

    static std::string MachineXml(const std::string& simulation, const std::string& serial = "0000")
    {
        return "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<root><hardware><SimulationMode valid=\"yes\" empty=\"no\">" +
               simulation + "</SimulationMode><SerialNumber valid=\"yes\" empty=\"no\">" + serial +
               "</SerialNumber></hardware></root>\n";
    }

    void Write(const std::string& name, const std::string& content) const
    {
        fs::create_directories((mPath / name).parent_path());
        std::ofstream(mPath / name, std::ios::binary) << content;
    }

    std::string Read(const std::string& name) const
    {
        std::ifstream in(mPath / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    bool Exists(const std::string& name) const { return fs::exists(mPath / name); }
    const fs::path& Path() const { return mPath; }

private:
    fs::path mPath;
};

// Velquo started in the folder with the given arguments; its standard input is a
// pipe the test writes to, its standard output is read by the test.
class Velquo
{
public:
    Velquo(const WorkingFolder& folder, const std::vector<std::string>& args)
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        mInput = fds[1];
        setenv("LIBCAMERA_LOG_LEVELS", "*:ERROR", 0);
        const fs::path previous = fs::current_path();
        fs::current_path(folder.Path());
        std::vector<std::string> argv{VQX_VELQUO};
        argv.insert(argv.end(), args.begin(), args.end());
        mProcess = std::make_unique<vqxtest::ChildProcess>(argv, true, fds[0]);
        fs::current_path(previous);
        close(fds[0]);
    }

    ~Velquo()
    {
        mProcess.reset();
        CloseInput();
    }

    void Type(const std::string& text) { (void)!write(mInput, text.data(), text.size()); }
    void CloseInput()
    {
        if (mInput >= 0)
            close(mInput);
        mInput = -1;
    }

    // The next line holding the text, skipping others (kept in Output); nothing when
    // the program ended or printed none in time.
    std::optional<std::string> WaitFor(const std::string& text,
                                       std::chrono::milliseconds limit = std::chrono::seconds(120))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;)
        {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            auto line = mProcess->ReadLine(left);
            if (!line)
                return std::nullopt;
            mOutput += *line + "\n";
            if (line->find(text) != std::string::npos)
                return line;
        }
    }

    // The exit code once the program has ended (-1 for a signal), reading the rest
    // of its output into Output.
    int Finish(std::chrono::milliseconds limit = std::chrono::seconds(120))
    {
        while (WaitFor("\n", limit))
        {
        }
        const auto status = mProcess->WaitFor(limit);
        if (!status)
            return -2;
        return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    }

    void Signal(int signal) { mProcess->Kill(signal); }
    const std::string& Output() const { return mOutput; }

private:
    std::unique_ptr<vqxtest::ChildProcess> mProcess;
    int mInput = -1;
    std::string mOutput;
};
} // namespace velquotest
