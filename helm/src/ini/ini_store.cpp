/*
 * Holds an INI file in memory as sections, called keys here, with their entries and comments, and
 * writes it back as text. Parse fills the store through the same Add and Set functions that
 * callers use, so their checks also apply to what is read. Sections and entries are found by a
 * linear search that gives -1 when nothing matches, and functions that take a position treat -1 as
 * out of range, which lets the variants by name forward the search result unchecked. m_keys and
 * m_keyNames run in parallel, as do the names and values of a key, and have to change together.
 */
#include "ini/ini_store.h"

#include <cstdarg>
#include <cstdio>

#include "dbops/text/numbers.h"
#include "win/files.h"
#include "win/gbk.h"

namespace helm {

namespace {

bool inRange(int pos, size_t size) { return pos >= 0 && static_cast<size_t>(pos) < size; }

template <class V>
std::string at(const V& v, int pos, std::string_view def = {}) {
    return inRange(pos, v.size()) ? v[size_t(pos)] : std::string(def);
}

template <class V>
bool eraseAt(V& v, int pos) {
    if (!inRange(pos, v.size())) return false;
    v.erase(v.begin() + pos);
    return true;
}

bool hasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// An entry name that reads back as itself: the file's marks (; # [ =) would
// make it a comment, a section or the end of the name, and a line must begin
// with a printable ASCII character.
bool writableEntryName(std::string_view name) {
    if (hasLineBreak(name) || name.find_first_of(";#[=") != std::string_view::npos) return false;
    // An empty name is treated as a space and passes: its line then begins with "=", which Parse
    // reads back as an empty name.
    const unsigned char first = name.empty() ? ' ' : static_cast<unsigned char>(name.front());
    return first >= 0x20 && first <= 0x7E;
}

}  // namespace

CIniStore::CIniStore(std::string path) : m_path(std::move(path)) {}

// Adds to whatever the store already holds; call Erase first to start afresh. False means the file
// could not be read, a line was refused or no section came out of it.
bool CIniStore::ReadFile() {
    auto bytes = win::ReadRegularFile(m_path);
    return bytes && ReadText(*bytes);
}

bool CIniStore::ReadText(std::string_view bytes) { return Parse(win::toUtf8Lenient(bytes)); }

bool CIniStore::Parse(std::string_view text) {
    // Entries that come before any section header belong to a section with an empty name, which
    // SetValue creates on the first of them. Text writes it as "[]", and that reads back the same.
    std::string current;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
        // Every CR before the line end belongs to it: the text is written with
        // LF ends, and what it reads back must be what was read.
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        const unsigned char first = static_cast<unsigned char>(line[0]);
        // A line that starts with a tab or a non-ASCII byte ends the reading, and what was read
        // before it stays in the store. The byte is printed as a signed number, so 0xE4 shows as
        // -28.
        if (first < 0x20 || first > 0x7E) {
            std::printf("Failing on char %d\n", static_cast<int>(static_cast<signed char>(first)));
            return false;
        }
        // The first mark decides what the line is: "a=b;c" is an entry with the value "b;c", while
        // "a;b=1" is the comment "b=1" and its "a" is dropped. A line without a mark is skipped.
        const size_t mark = line.find_first_of(";#[=");
        if (mark == std::string_view::npos) continue;
        switch (line[mark]) {
        case '[': {
            // The last bracket closes the name, so "[a]b]" names the section "a]b". Without a
            // closing bracket the line is ignored and the current section goes on.
            const size_t close = line.rfind(']');
            if (close == std::string_view::npos || close <= mark) break;
            current = std::string(line.substr(mark + 1, close - mark - 1));
            AddKeyName(current);
            break;
        }
        case '=':
            // Spaces are kept: "a = 1" gives the name "a " and the value " 1". An entry that
            // occurs twice in a section keeps the later value.
            SetValue(current, line.substr(0, mark), line.substr(mark + 1), true);
            break;
        default:
            // Comments belong to the file until the first section exists, and to the current
            // section from then on.
            if (m_keys.empty())
                AddHeaderComment(line.substr(mark + 1));
            else
                AddKeyComment(FindKeyIndex(current), line.substr(mark + 1));
        }
    }
    return !m_keys.empty();
}

// Comments are all written with ";", including those read with "#". The blank lines after the
// header and after each section are for the reader's eye; Parse skips them.
std::string CIniStore::Text() const {
    std::string out;
    for (const auto& c : m_headerComments) out += ";" + c + "\n";
    if (!m_headerComments.empty()) out += "\n";
    for (size_t i = 0; i < m_keys.size(); ++i) {
        out += "[" + m_keyNames[i] + "]\n";
        for (const auto& c : m_keys[i].comments) out += ";" + c + "\n";
        for (size_t e = 0; e < m_keys[i].names.size(); ++e)
            out += m_keys[i].names[e] + "=" + m_keys[i].values[e] + "\n";
        out += "\n";
    }
    return out;
}

bool CIniStore::WriteFile() const { return !m_path.empty() && win::ReplaceFile(m_path, Text()); }

void CIniStore::Erase() {
    m_keys.clear();
    m_keyNames.clear();
    m_headerComments.clear();
}

// Folds ASCII letters alone and leaves the bytes of other characters as they are. Both sides of a
// comparison pass through here, while the stored names keep their spelling.
std::string CIniStore::NormalizeCase(std::string_view name) const {
    std::string out(name);
    if (m_bCaseInsensitive)
        for (char& ch : out)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return out;
}

// The pointer leads into the vector, so adding or deleting a key makes it invalid.
const IniKey* CIniStore::key(int pos) const { return inRange(pos, m_keys.size()) ? &m_keys[size_t(pos)] : nullptr; }
IniKey* CIniStore::key(int pos) { return inRange(pos, m_keys.size()) ? &m_keys[size_t(pos)] : nullptr; }

// Appends without looking for an existing section of that name; SetValue searches first for this
// reason. A line break is refused with -1, as it would split the header when written.
int CIniStore::AddKeyName(std::string_view name) {
    if (hasLineBreak(name)) return -1;
    m_keys.emplace_back();
    m_keyNames.emplace_back(name);
    return int(m_keys.size()) - 1;
}

std::string CIniStore::KeyName(int pos) const { return at(m_keyNames, pos); }

// The first match wins if a name occurs more than once.
int CIniStore::FindKeyIndex(std::string_view name) const {
    const std::string wanted = NormalizeCase(name);
    for (size_t i = 0; i < m_keyNames.size(); ++i)
        if (NormalizeCase(m_keyNames[i]) == wanted) return int(i);
    return -1;
}

// Also answers -1 for a position that is out of range, so callers can pass on a failed
// FindKeyIndex and test the second result alone.
int CIniStore::FindEntryIndex(int pos, std::string_view entry) const {
    const IniKey* k = key(pos);
    if (!k) return -1;
    const std::string wanted = NormalizeCase(entry);
    for (size_t i = 0; i < k->names.size(); ++i)
        if (NormalizeCase(k->names[i]) == wanted) return int(i);
    return -1;
}

int CIniStore::EntryCount(int pos) const {
    const IniKey* k = key(pos);
    return k ? int(k->names.size()) : 0;
}
int CIniStore::EntryCount(std::string_view name) const { return EntryCount(FindKeyIndex(name)); }

std::string CIniStore::EntryName(int pos, int entry) const {
    const IniKey* k = key(pos);
    return k ? at(k->names, entry) : std::string();
}
std::string CIniStore::EntryName(std::string_view name, int entry) const {
    return EntryName(FindKeyIndex(name), entry);
}

bool CIniStore::SetValue(std::string_view name, std::string_view entry, std::string_view value, bool create) {
    // One line per entry: a line break would write entries or sections of its own.
    if (hasLineBreak(value) || !writableEntryName(entry)) return false;
    int pos = FindKeyIndex(name);
    if (pos < 0) {
        if (!create) return false;
        pos = AddKeyName(name);
        if (pos < 0) return false;
    }
    // Taken after AddKeyName, because growing the vector may move its elements.
    IniKey& k = m_keys[size_t(pos)];
    const int e = FindEntryIndex(pos, entry);
    if (e < 0) {
        if (!create) return false;
        k.names.emplace_back(entry);
        k.values.emplace_back(value);
        return true;
    }
    k.values[size_t(e)] = std::string(value);
    return true;
}

// Just the value is checked, as the entry's name is already stored and does not change.
bool CIniStore::SetValueAt(int pos, int entry, std::string_view value) {
    IniKey* k = key(pos);
    if (!k || !inRange(entry, k->values.size()) || hasLineBreak(value)) return false;
    k->values[size_t(entry)] = std::string(value);
    return true;
}

bool CIniStore::SetValueI(std::string_view name, std::string_view entry, int value) {
    return SetValue(name, entry, std::to_string(value), true);
}

bool CIniStore::SetValueF(std::string_view name, std::string_view entry, double value) {
    // "%f" writes 6 decimals, so 1.5 is stored as "1.500000". The largest double takes about 316
    // characters and still fits.
    char text[512];
    std::snprintf(text, sizeof text, "%f", value);
    return SetValue(name, entry, text, true);
}

bool CIniStore::SetValueFormat(std::string_view name, std::string_view entry, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    // The result is cut at 1023 characters. Formatted text that contains a line break is refused
    // by SetValue.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return SetValue(name, entry, text, true);
}

std::string CIniStore::GetValue(std::string_view name, std::string_view entry, std::string_view def) const {
    const int pos = FindKeyIndex(name);
    const int e = FindEntryIndex(pos, entry);
    // An entry that exists with an empty value gives the empty string, not the default. A found
    // entry implies a valid pos, so the vectors can be indexed directly.
    return e < 0 ? std::string(def) : m_keys[size_t(pos)].values[size_t(e)];
}

std::string CIniStore::GetValueAt(int pos, int entry, std::string_view def) const {
    const IniKey* k = key(pos);
    return k ? at(k->values, entry, def) : std::string(def);
}

int CIniStore::GetValueI(std::string_view name, std::string_view entry, int def) const {
    // The default travels as text and is converted like a stored value, so 5 becomes "5" and then
    // 5 again.
    return dbops::AtoiLike(GetValue(name, entry, std::to_string(def)));
}

// Returns how many fields were converted, as scanf does, with its negative end-of-input result
// turned into 0. If the entry is missing or empty, the caller's variables are left as they were,
// so set them beforehand.
int CIniStore::GetValueScan(std::string_view name, std::string_view entry, const char* format, ...) const {
    const std::string value = GetValue(name, entry);
    if (value.empty()) return 0;
    va_list args;
    va_start(args, format);
    const int n = std::vsscanf(value.c_str(), format, args);
    va_end(args);
    return n < 0 ? 0 : n;
}

bool CIniStore::DeleteEntry(std::string_view name, std::string_view entry) {
    const int pos = FindKeyIndex(name);
    const int e = FindEntryIndex(pos, entry);
    if (e < 0) return false;
    IniKey& k = m_keys[size_t(pos)];
    // Name and value are erased at the same index, or every later entry would be paired with the
    // wrong value.
    k.names.erase(k.names.begin() + e);
    k.values.erase(k.values.begin() + e);
    return true;
}

bool CIniStore::DeleteKey(std::string_view name) {
    const int pos = FindKeyIndex(name);
    if (pos < 0) return false;
    // The section's comments and entries live in its IniKey and go with it; the name is kept
    // separately and needs its own erase.
    m_keys.erase(m_keys.begin() + pos);
    m_keyNames.erase(m_keyNames.begin() + pos);
    return true;
}

std::string CIniStore::HeaderCommentText(int pos) const { return at(m_headerComments, pos); }
bool CIniStore::DeleteHeaderComment(int pos) { return eraseAt(m_headerComments, pos); }

int CIniStore::KeyCommentCount(int pos) const {
    const IniKey* k = key(pos);
    return k ? int(k->comments.size()) : 0;
}
int CIniStore::KeyCommentCount(std::string_view name) const { return KeyCommentCount(FindKeyIndex(name)); }

bool CIniStore::AddHeaderComment(std::string_view text) {
    if (hasLineBreak(text)) return false;
    m_headerComments.emplace_back(text);
    return true;
}

// Parse passes the search result for the current section straight in, so -1 has to be refused here
// and not by the caller.
bool CIniStore::AddKeyComment(int pos, std::string_view text) {
    IniKey* k = key(pos);
    if (!k || hasLineBreak(text)) return false;
    k->comments.emplace_back(text);
    return true;
}
bool CIniStore::AddKeyComment(std::string_view name, std::string_view text) {
    return AddKeyComment(FindKeyIndex(name), text);
}

std::string CIniStore::KeyCommentText(int pos, int comment) const {
    const IniKey* k = key(pos);
    return k ? at(k->comments, comment) : std::string();
}
std::string CIniStore::KeyCommentText(std::string_view name, int comment) const {
    return KeyCommentText(FindKeyIndex(name), comment);
}

bool CIniStore::DeleteKeyComment(int pos, int comment) {
    IniKey* k = key(pos);
    return k && eraseAt(k->comments, comment);
}
bool CIniStore::DeleteKeyComment(std::string_view name, int comment) {
    return DeleteKeyComment(FindKeyIndex(name), comment);
}

// True means the section exists, even if it had no comments to remove.
bool CIniStore::DeleteKeyComments(int pos) {
    IniKey* k = key(pos);
    if (!k) return false;
    k->comments.clear();
    return true;
}
bool CIniStore::DeleteKeyComments(std::string_view name) { return DeleteKeyComments(FindKeyIndex(name)); }

}  // namespace helm
