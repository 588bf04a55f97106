/*
 * Packs a template's text items into single strings with ^^ between the fields, reads them back,
 * and works out the sheet values of a catalogue row. The parsers count fields from the end, so the
 * order and number of fields that TextObjData and MTextObjData write must stay in step with what
 * ParseTextItemData and ParseMTextItemData expect.
 */
#include "catalogue/template_format.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "dbops/text/numbers.h"

namespace folio {

namespace {

std::string number(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}
std::string point(const cad::Point3d& p) { return number("%.4f", p.x) + "," + number("%.4f", p.y); }

std::vector<std::string> splitFields(const std::string& s) {
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t at; (at = s.find("^^", from)) != std::string::npos; from = at + 2) out.push_back(s.substr(from, at - from));
    out.push_back(s.substr(from));
    return out;
}

// The whole string has to be a number: "3.5mm" stops at the "m" and gives false, though v already
// holds 3.5 by then.
bool toReal(const std::string& s, double& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return end && *end == '\0';
}
bool toInt(const std::string& s, int& v) {
    double d = 0;
    if (!toReal(s, d)) return false;
    v = static_cast<int>(d);
    return true;
}
bool toPoint(const std::string& s, cad::Point3d& p) {
    const size_t comma = s.find(',');
    return comma != std::string::npos && toReal(s.substr(0, comma), p.x) && toReal(s.substr(comma + 1), p.y);
}

// The leading fields joined back: the entity's own text.
std::string leading(const std::vector<std::string>& f, size_t numbers) {
    // Adding to i avoids an unsigned subtraction that would wrap for a short list. With 7 fields
    // and 5 numbers, fields 0 and 1 are joined.
    std::string t;
    for (size_t i = 0; i + numbers < f.size(); ++i) t += (i ? "^^" : "") + f[i];
    return t;
}

}  // namespace

std::string TextObjData(const TextItemData& d) {
    return d.text + "^^" + number("%.2f", d.height) + "^^" + std::to_string(d.hMode) + "^^" + std::to_string(d.vMode) +
           "^^" + point(d.alignment) + "^^" + point(d.position);
}

std::string MTextObjData(const MTextItemData& d) {
    return d.contents + "^^" + number("%.2f", d.height) + "^^" + std::to_string(d.attachment) + "^^" +
           point(d.location) + "^^" + number("%.4f", d.width);
}

bool ParseTextItemData(const std::string& objData, TextItemData& d) {
    const auto f = splitFields(objData);
    // Five number fields plus at least one for the text. The text is set before the numbers are
    // read, so on false d can be partly overwritten.
    if (f.size() < 6) return false;
    const size_t n = f.size();
    d.text = leading(f, 5);
    return toReal(f[n - 5], d.height) && toInt(f[n - 4], d.hMode) && toInt(f[n - 3], d.vMode) &&
           toPoint(f[n - 2], d.alignment) && toPoint(f[n - 1], d.position);
}

bool ParseMTextItemData(const std::string& objData, MTextItemData& d) {
    const auto f = splitFields(objData);
    if (f.size() < 5) return false;
    const size_t n = f.size();
    d.contents = leading(f, 4);
    return toReal(f[n - 4], d.height) && toInt(f[n - 3], d.attachment) && toPoint(f[n - 2], d.location) &&
           toReal(f[n - 1], d.width);
}

// 100.000 becomes 100, as the point stops the loop before the whole-number zeros. -0.0001 prints
// as -0.000, is cut to -0 and comes back as 0.
std::string TrimZeros(double value) {
    std::string s = number("%.3f", value);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

bool IsFilledSizeCell(const std::string& cell) { return !cell.empty() && cell != " "; }

// The row file is outside input: a number past int is held at its bound.
int SizeCellNumber(const std::string& cell) { return dbops::AtoiLike(cell); }

RowSheets SheetsOf(const RowFields& row) {
    // Indexed by size: a count of 6 in the A3 cell gives 6 * 0.25 = 1.5.
    static const double kA1[5] = {2, 1, 0.5, 0.25, 0.125};
    RowSheets s;
    for (int i = 0; i < 5; ++i)
        if (IsFilledSizeCell(row.sheets[i])) s.size = i;
    if (s.size >= 0) {
        s.count = SizeCellNumber(row.sheets[s.size]);
        s.a1 = s.count * kA1[s.size];
    }
    return s;
}

}  // namespace folio
