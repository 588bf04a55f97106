#pragma once
// Debian's Python for the tests' independent readers (ezdxf, zipfile): a job
// goes to the warm server of the test run (testing/python_server.py, named by
// ZUNRO_TEST_PYTHON), which has ezdxf imported already, or to a fresh
// /usr/bin/python3 when no server answers there.
#include <string>
#include <vector>

namespace zt {

// The variable naming the server's socket.
inline constexpr const char* kTestPythonVariable = "ZUNRO_TEST_PYTHON";

// Runs `/usr/bin/python3 args...` (args: `-c CODE ...` or `SCRIPT ...`) in
// this process's working folder, with this environment where the NAME=VALUE
// entries of env replace or add values, and standard input empty. As
// RunProgram: returns the exit status (-1 when a signal ended the job or it
// could not be run), output and errors together in *out. Other options than
// -c are left to a fresh python3.
int RunPython(const std::vector<std::string>& args, std::string* out = nullptr,
              const std::vector<std::string>& env = {});

}  // namespace zt
