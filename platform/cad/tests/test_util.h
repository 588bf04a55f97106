#pragma once
// Small helpers of the CAD tests: a private temp folder, files, ezdxf.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "cad/editor.h"
#include "testing/fixtures.h"
#include "testing/python.h"

namespace cadtest {

inline std::string tempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zunro-cad.XXXXXX").string();
    char* d = ::mkdtemp(tmpl.data());
    return d ? std::string(d) : std::string();
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// What a shell command prints; its exit status in *status when asked.
inline std::string commandOutput(const std::string& cmd, int* status = nullptr) {
    std::string out;
    int rc = -1;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        rc = ::pclose(p);
    }
    if (status) *status = rc;
    return out;
}

// Output of the ezdxf check script on a file (JSON).
inline std::string ezdxfCheck(const std::string& path) {
    std::string out;
    zt::RunPython({zt::SourcePath("platform/cad/tests") + "/ezdxf_check.py", path}, &out);
    return out;
}

// An editor with one new drawing; its temporary files and registry lie in a
// folder of the test's own.
class NewDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = tempDir();
        ::setenv("ZUNRO_TEMP_DIR", dir.c_str(), 1);
        ::setenv("ZUNRO_REGISTRY_DIR", dir.c_str(), 1);
        ASSERT_EQ(ed.newDocument(), cad::RTNORM);
    }
    std::string dir;
    cad::Editor ed;
};

}  // namespace cadtest
