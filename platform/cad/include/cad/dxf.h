#pragma once
// DXF reading and writing.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>

#include "cad/object.h"

namespace cad {

class Database;

class DxfError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads DXF text of versions AC1009 to AC1032; a malformed file raises DxfError.
std::unique_ptr<Database> readDxf(std::string_view content);
// A file that cannot be opened raises DxfError with the reason alone.
std::unique_ptr<Database> readDxfFile(const std::string& path);
// Why an input file was refused, from the errno of its open: "not a regular
// file" for a FIFO, a device or a folder, else the system's words.
std::string inputRefusal(int error);

// Writes the database as its saveVersion gives (AC1015, AC1018, or AC1014
// without the layouts and classes that format has not) with code page ANSI_936.
std::string writeDxf(Database& db);
// The paper layouts a file of the database's saveVersion leaves out, by
// name: an R14 file has one paper space, the active layout's; the others'
// entities stay in the file as blocks without their layout.
std::vector<std::string> layoutsLeftOut(const Database& db);
// A file write names nothing: the database keeps its path, so a copy or an
// autosave elsewhere leaves relative references found beside the drawing.
// A save that renames the document sets the path itself.
void writeDxfFile(Database& db, const std::string& path);
// The same in two steps: the new file is written beside the old one, then
// beforeReplace decides whether it takes the old one's place. false, with the
// old file as it was, when the file cannot be written or beforeReplace declines.
bool writeDxfFile(Database& db, const std::string& path, const std::function<bool()>& beforeReplace);
// The same, and the digest of the text written (see dxfDigest).
bool writeDxfFile(Database& db, const std::string& path, const std::function<bool()>& beforeReplace,
                  std::uint64_t& digest);
// A digest of the text writeDxf makes of the database, without keeping the
// text: two states with one digest are one file.
std::uint64_t dxfDigest(Database& db);

// The text of a string group in the file: GBK, characters outside GBK as \U+XXXX.
std::string encodeDxfString(std::string_view utf8);
// The same appended to out.
void appendDxfString(std::string& out, std::string_view utf8);

// Where hooks write their groups.
class DxfSink {
public:
    explicit DxfSink(std::string& out, int version = 1015) : out_(out), version_(version) {}
    int version() const { return version_; }
    // Objects the file's version does not hold (an older format's file has no
    // layouts): the writer leaves them out, and a reference to one is not written.
    void omit(const std::unordered_set<Handle>* handles) { omitted_ = handles; }
    bool omits(Handle h) const { return omitted_ && omitted_->count(h); }
    void str(int code, std::string_view v);
    void real(int code, double v);
    void integer(int code, long long v);
    void handle(int code, Handle h);
    void point(int code, const Point3d& p, bool withZ = true);
    void group(const Group& g);  // as kept: strings encoded, other values as they are
    void encoded(int code, std::string_view fileText);  // a string already in the file's encoding

private:
    void code(int c);
    std::string& out_;
    int version_;
    const std::unordered_set<Handle>* omitted_ = nullptr;
};

// The one reader and the one writer of every modelled type, driven by its
// field table; the resbuf face builds and lists objects by them too.
namespace dxf {
// Fills o from the groups after its "0 TYPE" group.
void readObject(DbObject& o, std::span<const Group> groups, int version);
// Writes o from its "0 TYPE" group on.
void writeObject(const DbObject& o, DxfSink& out);
}  // namespace dxf

}  // namespace cad
