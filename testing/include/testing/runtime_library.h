#pragma once
// A library bound at run time, as the deliverables bind each other: loaded by
// its path, its exports found by name.
#include <string>

namespace zt {

// dlopen with RTLD_NOW, so that an unresolved symbol fails the load and not a
// later call, and RTLD_LOCAL, so that its symbols serve no library loaded after
// it; dlclose when the object goes, which runs the library's unload-time
// teardown.
class RuntimeLibrary {
public:
    explicit RuntimeLibrary(const std::string& path);
    ~RuntimeLibrary();
    RuntimeLibrary(const RuntimeLibrary&) = delete;
    RuntimeLibrary& operator=(const RuntimeLibrary&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    const std::string& path() const { return path_; }
    // Why it did not load: the file and dlerror()'s text; empty when loaded.
    const std::string& error() const { return error_; }
    // For dlsym of one's own; nullptr when not loaded.
    void* handle() const { return handle_; }

    // The export `name`, or nullptr when the library lacks it or did not load.
    void* symbol(const char* name) const;
    template <class F>
    F find(const char* name) const {
        return reinterpret_cast<F>(symbol(name));
    }
    // The same, but throws std::runtime_error naming the file, the export and
    // dlerror()'s text when there is none.
    template <class F>
    F bind(const char* name) const {
        return reinterpret_cast<F>(require(name));
    }

private:
    void* require(const char* name) const;

    std::string path_;
    std::string error_;
    void* handle_ = nullptr;
};

}  // namespace zt
