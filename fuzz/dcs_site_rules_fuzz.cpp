// A site-rule file from outside: loaded as "setup/DCSInterpreter.xml" by the
// interpreter and applied to a job packet.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "NDcsInterpreter.h"
#include "NDcsPacket.h"
#include "NLog.h"

namespace
{
// The interpreter reads below the working folder: a fresh one for the run, entered
// for each input only, so that the fuzzer's own relative paths keep working.
std::filesystem::path RulesFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vqx-fuzz-rules-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort();
    std::filesystem::create_directory(std::filesystem::path(pattern) / "setup");
    return pattern;
}

const char* const JOB = "JOB=1\nDO=B\nDO=R\nSEGHT=20;21\nOCHT=18;18\nSPH=-1.25;-1.5\nCYL=0\nLIND=1.5;1.6\n"
                        "TRCFMT=1;4;E;B;F\nR=2500;2500;2500;2500\n";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::filesystem::path folder = RulesFolder();
    NLog::mMinLogLevel = -1;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    {
        std::ofstream file(NDcsInterpreter::FILE_PATH, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::filesystem::remove(std::string(NDcsInterpreter::FILE_PATH) + ".tmp");
    {
        NDcsInterpreter interpreter;
        NDcsPacket packet;
        packet.DecodePacket(JOB);
        interpreter.ApplyInterpreter(&packet);
        packet.toString();
    }
    std::filesystem::current_path(previous);
    return 0;
}
