#include "sheetguard_binding.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdint>

#include "module.h"

namespace sigil {

namespace {

void* g_library = nullptr;
std::vector<sheetguard::FileRightsRecord*> g_rights;

template <class F>
F exportOf(const char* name) {
    return reinterpret_cast<F>(FindSheetguardExport(name));
}

// x of corner 0, x of corner 2, y of corner 0, y of corner 2, toward zero.
void rectOf(const std::vector<cad::Point3d>& corners, int32_t (&r)[4]) {
    r[0] = static_cast<int32_t>(std::trunc(corners[0].x));
    r[1] = static_cast<int32_t>(std::trunc(corners[2].x));
    r[2] = static_cast<int32_t>(std::trunc(corners[0].y));
    r[3] = static_cast<int32_t>(std::trunc(corners[2].y));
}

}  // namespace

void* LoadSheetguard() {
    if (g_library) return g_library;
    if (State().fileNamePos == 0) return nullptr;  // no folder: no full path to load from
    g_library = ::dlopen(BesideModule(kSheetguardFile).c_str(), RTLD_NOW | RTLD_LOCAL);
    return g_library;
}

void FreeSheetguard() {
    for (auto* r : g_rights) delete r;
    g_rights.clear();
    if (g_library) ::dlclose(g_library);
    g_library = nullptr;
}

void* FindSheetguardExport(const char* name) { return g_library ? ::dlsym(g_library, name) : nullptr; }

std::vector<sheetguard::FileRightsRecord*>& RightsList() { return g_rights; }

void CallGetCADString(std::string& result, const std::string& templateName) {
    if (auto fn = exportOf<GetCADString_t>("GetCADString")) fn(result, templateName);
}

void CallGetIntersectionRect(const std::vector<cad::Point3d>& first, std::vector<cad::Point3d>& second) {
    auto fn = exportOf<GetIntersectionRect_t>("GetIntersectionRect");
    if (!fn || first.size() < 4 || second.size() < 4) return;
    int32_t a[4], b[4], r[4] = {0, 0, 0, 0};
    rectOf(first, a);
    rectOf(second, b);
    fn(b, a, r);
    second[0] = {static_cast<double>(r[0]), static_cast<double>(r[2]), 0};
    second[1] = {static_cast<double>(r[1]), static_cast<double>(r[2]), 0};
    second[2] = {static_cast<double>(r[1]), static_cast<double>(r[3]), 0};
    second[3] = {static_cast<double>(r[0]), static_cast<double>(r[3]), 0};
}

}  // namespace sigil
