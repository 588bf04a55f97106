#pragma once
// The zip component: files are named one by one from a source folder and
// written into one archive at the end. Unlike the component it stands in
// for, every step reports whether it worked, and the archive is written
// whole or not at all (nothing is left at its path after a failure).
#include <string>
#include <vector>

namespace ziputil {

class ZipUtility {
public:
    // Folder in which the files named by the following AddFile calls lie.
    void SetFolder(const std::string& folder) { m_folder = folder; }
    // Work folder of the component; kept for the callers that set it.
    void SetTempFolder(const std::string& folder) { m_tempFolder = folder; }
    // Full path of the archive to be written.
    void SetZipPath(const std::string& path) { m_zipPath = path; }

    // Adds the file fileName of the current folder as nameInArchive. A name
    // that is already in the archive is kept as it is: the archive then holds
    // two entries of that name, each with its own data, one after the other.
    void AddFile(const std::string& fileName, const std::string& nameInArchive);

    // Writes the archive with every file added, in the order added. False
    // when nothing was added, a file cannot be read, the archive would need
    // the 64-bit extensions (an entry or the whole of 4 GiB, 65535 entries)
    // or cannot be written; error() then gives the system's error number.
    bool Write();
    int error() const { return m_error; }

    struct Entry {
        std::string sourcePath;
        std::string name;
    };
    const std::vector<Entry>& entries() const { return m_entries; }

private:
    std::string m_folder, m_tempFolder, m_zipPath;
    std::vector<Entry> m_entries;
    int m_error = 0;
};

}  // namespace ziputil
