// Stand-ins for the rights library in the error-report tests: with
// REPORT_EXPORT the report export leaves a marker in the temporary folder;
// without it the library has no report export at all.
#include <cstdlib>
#include <fstream>
#include <string>

#ifdef REPORT_EXPORT
extern "C" __attribute__((visibility("default"))) void ShowErrorRptDlg() {
    if (const char* dir = std::getenv("ZUNRO_TEMP_DIR")) std::ofstream(std::string(dir) + "/report-shown") << "shown\n";
}
#else
extern "C" __attribute__((visibility("default"))) int NoReportHere() { return 0; }
#endif
