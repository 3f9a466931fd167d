#pragma once

#include <optional>
#include <string>

// The steps of the program's start-up that decide something: where it works, how
// many start-ups in a row never finished, the recovery of a setup that keeps failing,
// and the number the command-line test mode reads. Everything is relative to the
// working folder the process is in.
namespace VelquoStartup
{
// The counter of start-ups that did not finish the machine start-up state; that
// state deletes it. The doubled slash is how the state names the file too.
extern const char* const kStartupLog;
// Start-ups in a row, from this count on, move the setup aside.
constexpr long kRecoveryCount = 4;
// The install folder the program always works in when started below it.
extern const char* const kInstallFolder;

// The folder to change to: the install folder when the current folder lies anywhere
// below a path holding "opt/kestova/velquo", else none.
std::optional<std::string> WorkingFolderFor(const std::string& currentFolder);

// Reads the counter (a missing file gives 0, otherwise its number plus one, text
// that is no number counting as 0), writes the new value back and returns it.
long CountStartup();

// Moves "setup" to "setup_Error" and starts a new "setup" holding only the copy of
// "machine.xml", so that the machine keeps its serial number and identity while every
// other setting goes back to its factory value. An "setup_Error" left by an earlier
// recovery is kept under the first free name "setup_Error_N". Returns false, with a
// line on standard output, when a step failed; the live setup is never replaced by
// an older copy.
bool RecoverSetup();

// The whole number of the command-line test mode: optional blanks around an
// optionally signed decimal number that fits a long, and nothing else.
std::optional<long> ParseWholeNumber(const std::string& line);
} // namespace VelquoStartup

// Writes the number and an end of line: the progress marks of the panel assembly.
void DebugPrint(int n);
