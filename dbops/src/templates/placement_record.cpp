// The placement record of a template file set: one line of four decimal
// numbers and two integers. Kept apart from the statements so that its fuzz
// target links nothing of the database.
#include <clocale>
#include <cstdio>

#include <locale.h>

#include "dbops/templates/placement_record.h"
#include "win/files.h"

namespace dbops {

namespace {

// The record's decimal point is '.', whatever locale the host program set.
class ClassicNumbers {
public:
    ClassicNumbers() {
        static const locale_t classic = newlocale(LC_ALL_MASK, "C", locale_t{});
        if (classic) previous_ = uselocale(classic);
    }
    ~ClassicNumbers() {
        if (previous_) uselocale(previous_);
    }
    ClassicNumbers(const ClassicNumbers&) = delete;
    ClassicNumbers& operator=(const ClassicNumbers&) = delete;

private:
    locale_t previous_ = locale_t{};
};

}  // namespace

int ScanPlacementRecord(std::string_view text, double (&box)[4], long& field5, long& field6) {
    // The record has always been read with this one format; the C library's
    // own scan keeps its rules for white space, signs, exponents, "inf" and
    // "nan". A NUL in the file ends the scan as any other non-number would.
    const size_t nul = text.find('\0');
    const std::string line(text.substr(0, nul));
    double b[4] = {0, 0, 0, 0};
    long f5 = 0, f6 = 0;
    const ClassicNumbers classic;
    const int n = std::sscanf(line.c_str(), "%lf %lf %lf %lf %ld %ld", &b[0], &b[1], &b[2], &b[3], &f5, &f6);
    // A file that goes on past the NUL did not end before the first field.
    if (n == EOF && nul != std::string_view::npos) return 0;
    for (int i = 0; i < 4 && i < n; ++i) box[i] = b[i];
    if (n >= 5) field5 = f5;
    if (n >= 6) field6 = f6;
    return n;
}

std::string FormatPlacementRecord(const double (&box)[4], long field5, long field6) {
    const ClassicNumbers classic;
    const int n = std::snprintf(nullptr, 0, "%lf %lf %lf %lf %ld %ld\n", box[0], box[1], box[2], box[3], field5, field6);
    std::string line(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0)
        std::snprintf(line.data(), line.size() + 1, "%lf %lf %lf %lf %ld %ld\n", box[0], box[1], box[2], box[3], field5,
                      field6);
    return line;
}

int ScanPlacementFile(const std::string& path, double (&box)[4], long& field5, long& field6) {
    const auto text = win::ReadRegularFile(path);
    if (!text) return -2;
    return ScanPlacementRecord(*text, box, field5, field6);
}

}  // namespace dbops
