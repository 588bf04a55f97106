#include "zip/zip_utility.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "win/files.h"

namespace ziputil {

namespace {

bool taken(const std::vector<ZipUtility::Entry>& entries, const std::string& name) {
    return std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return e.name == name; });
}

std::string numbered(const std::string& name, int n) {
    const auto dot = name.rfind('.');
    const std::string tag = " (" + std::to_string(n) + ")";
    if (dot == std::string::npos || dot == 0) return name + tag;
    return name.substr(0, dot) + tag + name.substr(dot);
}

int errorOf(zip_error_t* e) {
    const int sys = zip_error_code_system(e);
    return sys != 0 ? sys : zip_error_code_zip(e);
}

}  // namespace

std::string ZipUtility::AddFile(const std::string& fileName, const std::string& nameInArchive) {
    std::string folder = m_folder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::string name = nameInArchive;
    for (int n = 2; taken(m_entries, name); ++n) name = numbered(nameInArchive, n);
    m_entries.push_back({folder + fileName, name});
    return name;
}

bool ZipUtility::Write() {
    m_error = 0;
    // Each source is opened now, without blocking and only as a regular
    // file: libzip reads them when it closes the archive, and would wait on
    // a FIFO for ever and report a vanished one less plainly.
    std::vector<std::FILE*> sources;
    struct Sources {
        std::vector<std::FILE*>& files;
        ~Sources() {
            for (std::FILE* f : files)
                if (f) std::fclose(f);
        }
    } closer{sources};
    for (const Entry& e : m_entries) {
        win::InputFile in(e.sourcePath);
        std::FILE* f = in.ok() ? ::fdopen(in.fd(), "rb") : nullptr;
        if (!f) {
            m_error = errno ? errno : ENOENT;
            return false;
        }
        in.release();
        sources.push_back(f);
    }
    int openError = 0;
    ::zip_t* z = zip_open(m_zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &openError);
    if (!z) {
        zip_error_t e;
        zip_error_init_with_code(&e, openError);
        m_error = errorOf(&e);
        zip_error_fini(&e);
        return false;
    }
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        zip_source_t* src = zip_source_filep(z, sources[i], 0, -1);
        // The source owns the file from here on, whether it is added or freed.
        if (src) sources[i] = nullptr;
        if (!src || zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) {
            if (src) zip_source_free(src);
            m_error = errorOf(zip_get_error(z));
            zip_discard(z);
            return false;
        }
    }
    // libzip writes a temporary file beside the archive and renames it, so
    // a failed close leaves no half archive behind.
    if (zip_close(z) != 0) {
        m_error = errorOf(zip_get_error(z));
        zip_discard(z);
        std::remove(m_zipPath.c_str());
        return false;
    }
    // An archive without entries is not written at all by libzip.
    const int fd = ::open(m_zipPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        m_error = errno;
        return false;
    }
    ::fsync(fd);
    ::close(fd);
    return true;
}

}  // namespace ziputil
