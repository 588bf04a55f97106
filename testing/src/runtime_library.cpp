/*
 * Opens a shared library and looks up its symbols; a failed load is kept as text and thrown when a
 * required symbol is asked for.
 */
#include "testing/runtime_library.h"

#include <dlfcn.h>

#include <stdexcept>

namespace zt {

namespace {

std::string lastDlError() {
    const char* e = dlerror();
    return e ? e : "no reason given";
}

}  // namespace

RuntimeLibrary::RuntimeLibrary(const std::string& path) : path_(path) {
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) error_ = "cannot load " + path + ": " + lastDlError();
}

RuntimeLibrary::~RuntimeLibrary() {
    if (handle_) dlclose(handle_);
}

void* RuntimeLibrary::symbol(const char* name) const {
    return handle_ ? dlsym(handle_, name) : nullptr;
}

void* RuntimeLibrary::require(const char* name) const {
    if (!handle_) throw std::runtime_error(error_);
    // Clears any earlier error, so the reason reported below belongs to this lookup.
    dlerror();
    if (void* p = dlsym(handle_, name)) return p;
    throw std::runtime_error(path_ + " does not export " + name + ": " + lastDlError());
}

}  // namespace zt
