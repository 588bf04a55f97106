/*
 * Builds the error object that the other sources throw and maps its code to a kind and a fixed
 * message. The description is cleared of passwords on construction, so both what() and the stored
 * text carry the blanked form. Kind and ErrorMessage look only at the code, not at the
 * description.
 */
#include "adodb/error.h"

#include <cctype>

namespace adodb {

namespace {

// Only s is lowered, so word must be given in lower case.
bool startsWithCi(const std::string& s, size_t at, const char* word) {
    for (size_t i = 0; word[i]; ++i) {
        if (at + i >= s.size()) return false;
        if (std::tolower(static_cast<unsigned char>(s[at + i])) != word[i]) return false;
    }
    return true;
}

// A description may quote a connection string (a driver's own message does);
// whatever follows a password key is blanked before the text goes anywhere.
std::string scrubPasswords(std::string s) {
    static const char* keys[] = {"password", "pwd"};
    for (size_t i = 0; i < s.size(); ++i) {
        for (const char* key : keys) {
            if (!startsWithCi(s, i, key)) continue;
            // A key inside a longer word does not count: "xpwd=" is left alone.
            if (i > 0 && (std::isalnum(static_cast<unsigned char>(s[i - 1])) || s[i - 1] == '_'))
                continue;
            size_t j = i + std::char_traits<char>::length(key);
            while (j < s.size() && s[j] == ' ') ++j;
            // Without '=' or ':' the word is ordinary prose, as in "password expired", and stays.
            if (j >= s.size() || (s[j] != '=' && s[j] != ':')) continue;
            ++j;
            while (j < s.size() && s[j] == ' ') ++j;
            size_t end = j;
            if (end < s.size() && (s[end] == '"' || s[end] == '\'')) {
                char q = s[end];
                end = s.find(q, end + 1);
                // A quote that is not closed blanks the rest of the text.
                end = end == std::string::npos ? s.size() : end + 1;
            } else {
                while (end < s.size() && s[end] != ';' && s[end] != ' ' && s[end] != '\n' &&
                       s[end] != '\t')
                    ++end;
            }
            // "pwd=abc;x" has j = 4 and end = 7 and becomes "pwd=***;x"; an empty value gets the
            // stars too.
            s.replace(j, end - j, "***");
            // Moves to the last star, so the loop goes on right behind the replacement and does
            // not scan it again.
            i = j + 2;
            break;
        }
    }
    return s;
}

}  // namespace

ComError::ComError(HRESULT code, std::string source, std::string description, FailureCause cause)
    : std::runtime_error(scrubPasswords(description)),
      code_(code),
      source_(std::move(source)),
      description_(scrubPasswords(std::move(description))),
      cause_(cause) {}

// Groups codes for callers that need only the broad case. E_FAIL_ covers more than a failed
// connect: a malformed connection string and a lost transaction arrive here as well.
ErrorKind ComError::Kind() const {
    switch (code_) {
    case hr::E_FAIL_: return ErrorKind::ConnectFailure;
    case hr::LoginFailed: return ErrorKind::LoginFailure;
    case hr::SqlError:
    case hr::IntegrityViolation:
    case hr::Overflow:
    case hr::Timeout: return ErrorKind::SqlError;
    case hr::NoCurrentRecord: return ErrorKind::NoCurrentRecord;
    case hr::ItemNotFound: return ErrorKind::ItemNotFound;
    case hr::ObjectClosed: return ErrorKind::ObjectClosed;
    case hr::ObjectOpen: return ErrorKind::ObjectOpen;
    case hr::NestedTransaction:
    case hr::NoTransaction:
    case hr::CommitFailed: return ErrorKind::Transaction;
    case hr::FileIO: return ErrorKind::FileError;
    default: return ErrorKind::Other;
    }
}

// Gives the general text of a code, not the details of this failure; those are in the description.
std::string ComError::ErrorMessage() const {
    switch (code_) {
    case hr::E_FAIL_: return "Unspecified error";
    case hr::NoCurrentRecord:
        return "Either BOF or EOF is True, or the current record has been deleted. Requested "
               "operation requires a current record.";
    case hr::ItemNotFound:
        return "Item cannot be found in the collection corresponding to the requested name or "
               "ordinal.";
    case hr::ObjectClosed: return "Operation is not allowed when the object is closed.";
    case hr::ObjectOpen: return "Operation is not allowed when the object is open.";
    case hr::NotSupported:
        return "Object or provider is not capable of performing requested operation.";
    case hr::InvalidArgument:
        return "Arguments are of the wrong type, are out of acceptable range, or are in conflict "
               "with one another.";
    case hr::FileIO: return "File could not be opened.";
    // Codes without a fixed text, such as SqlError, give an empty string, so callers must be ready
    // for one.
    default: return "";
    }
}

}  // namespace adodb
