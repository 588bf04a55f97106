#pragma once
// The administration program's template files (role rights, plans) in INI
// form, held in memory: sections with named entries and comments, read from
// and written to one file, reached by name or by position. Names are taken
// as they stand in the file; lookups fold only the Latin letters.
#include <string>
#include <string_view>
#include <vector>

namespace helm {

// One section's content: entry names, their values (value i belongs to name
// i) and the section's comments.
struct IniKey {
    std::vector<std::string> names;
    std::vector<std::string> values;
    std::vector<std::string> comments;
};

class CIniStore {
public:
    explicit CIniStore(std::string path = {});

    void SetPath(std::string path) { m_path = std::move(path); }
    const std::string& Path() const { return m_path; }

    // Adds the file's content to the store. A file written by an older
    // installation in GBK is read as well. false when the file cannot be read,
    // a line begins with a byte that is no printable ASCII character (what came
    // before stays), or the store then holds no section.
    bool ReadFile();
    // The same for the bytes of a file already read.
    bool ReadText(std::string_view bytes);
    // Replaces the file with the whole store, atomically; false when it
    // cannot be written.
    bool WriteFile() const;
    // The text WriteFile writes.
    std::string Text() const;
    void Erase();

    int KeyCount() const { return int(m_keys.size()); }
    // Appends a section, even when one of that name exists; its position, -1
    // for a name with a line break.
    int AddKeyName(std::string_view name);
    std::string KeyName(int key) const;
    // Positions of the first match; -1 when none.
    int FindKeyIndex(std::string_view name) const;
    int FindEntryIndex(int key, std::string_view entry) const;
    int EntryCount(int key) const;
    int EntryCount(std::string_view key) const;
    std::string EntryName(int key, int entry) const;
    std::string EntryName(std::string_view key, int entry) const;

    // Stores the value; a missing section or entry is appended when create
    // is true, else nothing is stored and the result is false. Every line the
    // file gets stays one line: a value, a name or a comment holding a line
    // break is refused (false, nothing stored), and so is an entry name that
    // would not read back as itself (holding ; # [ or =, or not beginning with
    // a printable ASCII character).
    bool SetValue(std::string_view key, std::string_view entry, std::string_view value, bool create = true);
    bool SetValueAt(int key, int entry, std::string_view value);
    bool SetValueI(std::string_view key, std::string_view entry, int value);
    bool SetValueF(std::string_view key, std::string_view entry, double value);
    bool SetValueFormat(std::string_view key, std::string_view entry, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    std::string GetValue(std::string_view key, std::string_view entry, std::string_view def = {}) const;
    std::string GetValueAt(int key, int entry, std::string_view def = {}) const;
    // The value read as atoi reads it; def when the entry is missing.
    int GetValueI(std::string_view key, std::string_view entry, int def = 0) const;
    // The value parsed by a scanf format; 0 when it is missing or empty, else
    // the number of fields parsed.
    int GetValueScan(std::string_view key, std::string_view entry, const char* format, ...) const
        __attribute__((format(scanf, 4, 5)));
    bool DeleteEntry(std::string_view key, std::string_view entry);
    bool DeleteKey(std::string_view key);

    bool AddHeaderComment(std::string_view text);
    int HeaderCommentCount() const { return int(m_headerComments.size()); }
    std::string HeaderCommentText(int pos) const;
    bool DeleteHeaderComment(int pos);

    int KeyCommentCount(int key) const;
    int KeyCommentCount(std::string_view key) const;
    bool AddKeyComment(int key, std::string_view text);
    bool AddKeyComment(std::string_view key, std::string_view text);
    std::string KeyCommentText(int key, int pos) const;
    std::string KeyCommentText(std::string_view key, int pos) const;
    bool DeleteKeyComment(int key, int pos);
    bool DeleteKeyComment(std::string_view key, int pos);
    bool DeleteKeyComments(int key);
    bool DeleteKeyComments(std::string_view key);

    // The name as lookups compare it.
    std::string NormalizeCase(std::string_view name) const;

    bool m_bCaseInsensitive = true;

private:
    bool Parse(std::string_view text);
    const IniKey* key(int pos) const;
    IniKey* key(int pos);

    std::string m_path;
    std::vector<IniKey> m_keys;
    std::vector<std::string> m_keyNames;
    std::vector<std::string> m_headerComments;
};

}  // namespace helm
