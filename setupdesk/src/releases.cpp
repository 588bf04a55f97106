/*
 * Keeps the table of five supported CAD releases and looks up which of them is installed. A caller
 * turns a code into a table row with ReleaseOfCode and hands that row to FindAcadRelease, which
 * follows CurVer to the version key and reads the folder and product name there. The path helpers
 * then build file names below the folders found.
 */
#include "releases.h"

#include "dbops/text/trims.h"
#include "win/registry.h"

namespace setupdesk {

namespace reg = win::reg;

namespace {
// The last three rows name the same two module files and differ in key, name and, for 162, menu
// kind.
const AcadRelease kReleases[] = {
    {14, "SOFTWARE\\Autodesk\\AutoCAD\\R14.0", false, "AutoCAD R14", MenuKind::Profile, Scheme::ApplicationFolder,
     "FolioArx.so", "Sigil.so"},
    {15, "Software\\Autodesk\\AutoCAD\\R15.0", false, "AutoCAD 2000", MenuKind::Profile, Scheme::ApplicationFolder,
     "FolioArx2000.so", "Sigil2000.so"},
    {16, "Software\\Autodesk\\AutoCAD\\R16.0", true, "AutoCAD 2004", MenuKind::Profile, Scheme::DemandLoad,
     "FolioArx2004.so", "Sigil2004.so"},
    {161, "Software\\Autodesk\\AutoCAD\\R16.1", true, "AutoCAD 2005", MenuKind::Profile, Scheme::DemandLoad,
     "FolioArx2004.so", "Sigil2004.so"},
    {162, "Software\\Autodesk\\AutoCAD\\R16.2", true, "AutoCAD 2006", MenuKind::Cui, Scheme::DemandLoad,
     "FolioArx2004.so", "Sigil2004.so"},
};
}  // namespace

const int kReleaseCodes[5] = {14, 15, 16, 161, 162};

const AcadRelease* ReleaseOfCode(int code) {
    for (const auto& r : kReleases)
        if (r.code == code) return &r;
    return nullptr;
}

// out is filled only after every lookup has succeeded, so a false answer leaves it untouched.
bool FindAcadRelease(const AcadRelease& release, FoundRelease& out) {
    auto hive = release.curVerInCurrentUser ? reg::Hive::CurrentUser : reg::Hive::LocalMachine;
    auto cur = reg::QueryString(hive, release.releaseKey, "CurVer");
    if (!cur) return false;
    std::string vk = std::string(release.releaseKey) + "\\" + *cur;
    if (!reg::KeyExists(reg::Hive::LocalMachine, vk)) return false;
    auto location = reg::QueryString(reg::Hive::LocalMachine, vk, "AcadLocation");
    if (!location) return false;
    auto product = reg::QueryString(reg::Hive::LocalMachine, vk, "ProductName");
    if (!product) return false;
    out.versionKey = vk;
    out.acadFolder = *location;
    out.productName = dbops::TrimWhiteSpace(*product);
    return true;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/' || folder.back() == '\\') return folder + name;
    return folder + "/" + name;
}

std::string BinPath(const std::string& installFolder, const std::string& file) {
    // Joining "bin/" first keeps the closing slash: "/opt/z" with no file gives "/opt/z/bin/".
    std::string bin = JoinPath(installFolder, "bin/");
    return bin + file;
}

}  // namespace setupdesk
