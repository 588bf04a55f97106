#pragma once
// A program's crash report: on a fatal signal a folder under the user's temp
// folder receives the signal and a backtrace, then the signal takes its
// ordinary course.
#include <string>

namespace ui {

// The folder that receives one sub-folder per crash: <temp folder><appName>-crash/.
std::string CrashReportRoot(const std::string& appName);
// Installs the handler for SIGSEGV, SIGABRT, SIGBUS, SIGFPE and SIGILL; true
// when installed, false when the folder's name is too long or a signal refused
// the handler.
bool InstallCrashHandler(const std::string& appName);

}  // namespace ui
