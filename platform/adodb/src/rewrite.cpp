// The portable statement dialect: a small tokenizer and the per-engine
// rewrites that work on its tokens, so that nothing inside literals, comments
// or quoted names is ever touched.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>

#include "adodb/sql.h"
#include "common.h"
#include "dialect.h"
#include "driver.h"

namespace adodb {

namespace {

using detail::equalsCi;
using detail::lowerAscii;

// NString is N'...', QIdent is "..." and Bracket is [...]. Spaces and comments are tokens too, so
// joining all tokens gives back the input exactly.
enum class Tk { Space, Comment, String, NString, QIdent, Bracket, Word, Number, Param, Punct };

// text is a view into the tokenized string, which must outlive the tokens.
struct Token {
    Tk kind;
    std::string_view text;
};

// Bytes from 0x80 up count as letters, which keeps a multi-byte UTF-8 character inside one word. @
// and # let variable and temporary table names stay whole.
bool isWordStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '@' || c == '#' ||
           c >= 0x80;
}
bool isWordChar(unsigned char c) { return isWordStart(c) || (c >= '0' && c <= '9') || c == '$'; }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Scans a quoted run starting at i (the opening quote); a doubled closing
// quote stays inside. Returns the index after the closing quote (or the end).
size_t scanQuoted(std::string_view s, size_t i, char close) {
    ++i;
    while (i < s.size()) {
        if (s[i] == close) {
            // In 'it''s' the quote at index 3 is followed by another, so the scan jumps to index 5
            // and ends at the quote at 6, returning 7.
            if (i + 1 < s.size() && s[i + 1] == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    // An unclosed quote takes the rest of the text, so nothing after it is rewritten.
    return s.size();
}

// The order of the tests matters: comment openers come before single punctuation marks, and N'...'
// before words. Each branch moves i forward, so the loop ends on malformed text as well.
std::vector<Token> tokenize(std::string_view s) {
    std::vector<Token> out;
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        size_t b = i;
        unsigned char c = static_cast<unsigned char>(s[i]);
        Tk kind;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
            while (i < n && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n' ||
                             s[i] == '\f' || s[i] == '\v'))
                ++i;
            kind = Tk::Space;
        } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            while (i < n && s[i] != '\n') ++i;
            kind = Tk::Comment;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            size_t e = s.find("*/", i + 2);
            i = e == std::string_view::npos ? n : e + 2;
            kind = Tk::Comment;
        } else if (c == '\'') {
            i = scanQuoted(s, i, '\'');
            kind = Tk::String;
        } else if ((c == 'N' || c == 'n') && i + 1 < n && s[i + 1] == '\'') {
            // Tested before words, otherwise the N would become a word of its own in front of a
            // plain string. The scan starts at the quote, one past the N.
            i = scanQuoted(s, i + 1, '\'');
            kind = Tk::NString;
        } else if (c == '"') {
            i = scanQuoted(s, i, '"');
            kind = Tk::QIdent;
        } else if (c == '[') {
            i = scanQuoted(s, i, ']');
            kind = Tk::Bracket;
        } else if (isWordStart(c)) {
            while (i < n && isWordChar(static_cast<unsigned char>(s[i]))) ++i;
            kind = Tk::Word;
        } else if (isDigit(c) || (c == '.' && i + 1 < n && isDigit(static_cast<unsigned char>(s[i + 1])))) {
            while (i < n && (isDigit(static_cast<unsigned char>(s[i])) || s[i] == '.')) ++i;
            // The exponent is taken only when digits follow it. 2.5e-3 is one number, while 1e
            // gives the number 1 and the word e.
            if (i < n && (s[i] == 'e' || s[i] == 'E')) {
                size_t j = i + 1;
                if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
                if (j < n && isDigit(static_cast<unsigned char>(s[j]))) {
                    i = j;
                    while (i < n && isDigit(static_cast<unsigned char>(s[i]))) ++i;
                }
            }
            kind = Tk::Number;
        } else if (c == '?') {
            ++i;
            kind = Tk::Param;
        } else {
            // Operators of several characters come out as one token per character, so <= is two
            // tokens.
            ++i;
            kind = Tk::Punct;
        }
        out.push_back({kind, s.substr(b, i - b)});
    }
    return out;
}

bool significant(const Token& t) { return t.kind != Tk::Space && t.kind != Tk::Comment; }
bool isWord(const Token& t, const char* w) { return t.kind == Tk::Word && equalsCi(t.text, w); }
bool isPunct(const Token& t, char c) {
    return t.kind == Tk::Punct && t.text.size() == 1 && t.text[0] == c;
}

// The index of the next significant token after i, or toks.size().
size_t nextSig(const std::vector<Token>& toks, size_t i) {
    for (++i; i < toks.size(); ++i)
        if (significant(toks[i])) return i;
    return toks.size();
}

// The index of the ')' matching the '(' at i, or toks.size().
size_t matchParen(const std::vector<Token>& toks, size_t i) {
    int depth = 0;
    for (; i < toks.size(); ++i) {
        if (isPunct(toks[i], '(')) ++depth;
        else if (isPunct(toks[i], ')') && --depth == 0) return i;
    }
    return toks.size();
}

// Joins the half-open range [b, e), spaces and comments included; an end past the last token is
// clipped.
std::string joinText(const std::vector<Token>& toks, size_t b, size_t e) {
    std::string s;
    for (size_t i = b; i < e && i < toks.size(); ++i) s += toks[i].text;
    return s;
}

// ---- DDL: column types of CREATE TABLE and ALTER TABLE ... ADD ----

struct TypeEdit {
    size_t end;  // first token after the type and its arguments
    std::string text;
};

bool isTextType(std::string_view w) {
    for (const char* t : {"VARCHAR", "NVARCHAR", "CHAR", "NCHAR", "TEXT", "NTEXT", "CHARACTER"})
        if (equalsCi(w, t)) return true;
    return false;
}

// These words open a table constraint rather than a column. Only bare words match, so a column
// written as [Key] is still treated as a column.
bool isConstraintWord(const Token& t) {
    for (const char* w : {"CONSTRAINT", "PRIMARY", "UNIQUE", "FOREIGN", "CHECK", "KEY", "INDEX"})
        if (isWord(t, w)) return true;
    return false;
}

// Maps the type at toks[ti]; defEnd bounds the column definition (for COLLATE).
void mapColumnType(const std::vector<Token>& toks, size_t ti, size_t defEnd, Engine engine,
                   std::map<size_t, TypeEdit>& edits) {
    if (ti >= toks.size() || toks[ti].kind != Tk::Word) return;
    std::string_view w = toks[ti].text;
    size_t end = ti + 1;
    size_t after = nextSig(toks, ti);
    bool hasArgs = after < toks.size() && isPunct(toks[after], '(');
    // An unclosed parenthesis makes matchParen return toks.size(), and the 1 added here would
    // point past the end; the next line clips it.
    if (hasArgs) end = matchParen(toks, after) + 1;
    if (end > toks.size()) end = toks.size();
    std::string args = hasArgs ? joinText(toks, after, end) : "";

    if (engine == Engine::Postgres) {
        // The replacement covers the arguments too, so VARCHAR(50) becomes plain citext and the
        // length is dropped. citext compares without regard to case, as the NOCASE collation does
        // on SQLite. Neither citext nor zbit is a core PostgreSQL type, so both must exist in the
        // database. A type not listed keeps its own text and arguments.
        const char* to = nullptr;
        if (isTextType(w)) to = "citext";
        else if (equalsCi(w, "DATETIME") || equalsCi(w, "SMALLDATETIME")) to = "timestamp(3)";
        else if (equalsCi(w, "BIT")) to = "zbit";
        else if (equalsCi(w, "FLOAT")) to = "double precision";
        else if (equalsCi(w, "IMAGE") || equalsCi(w, "BLOB") || equalsCi(w, "VARBINARY") ||
                 equalsCi(w, "BINARY"))
            to = "bytea";
        else if (equalsCi(w, "TINYINT")) to = "smallint";
        if (to) edits[ti] = {end, to};
        return;
    }
    // SQLite takes only numbers as type arguments: (MAX) is dropped.
    bool numericArgs = true;
    // A word between the parentheses, such as MAX, marks the arguments as not numeric, and all of
    // them are left out: VARCHAR(MAX) becomes VARCHAR, while DECIMAL(10,2) stays as it is.
    for (size_t k = after + 1; hasArgs && k + 1 < end; ++k)
        if (toks[k].kind == Tk::Word) numericArgs = false;
    std::string type = std::string(w) + (numericArgs ? args : "");
    if (isTextType(w)) {
        bool collate = false;
        // A collation the statement names itself is kept. The search stops at defEnd, so a COLLATE
        // on the next column does not count for this one.
        for (size_t k = end; k < defEnd && k < toks.size(); ++k)
            if (isWord(toks[k], "COLLATE")) collate = true;
        edits[ti] = {end, collate ? type : type + " COLLATE NOCASE"};
    } else if (equalsCi(w, "IMAGE")) {
        // SQLite derives a column's affinity from its declared type: IMAGE would give NUMERIC,
        // whereas BLOB stores values unconverted.
        edits[ti] = {end, "BLOB"};
    } else if (!numericArgs) {
        edits[ti] = {end, type};
    }
}

// The end of a column definition that starts at i inside a list at the given depth.
size_t columnDefEnd(const std::vector<Token>& toks, size_t i, size_t stmtEnd) {
    // Only a comma or closing parenthesis outside nested parentheses ends the definition, so the
    // comma in DECIMAL(10,2) does not.
    int depth = 0;
    for (; i < stmtEnd; ++i) {
        if (isPunct(toks[i], '(')) ++depth;
        else if (isPunct(toks[i], ')')) {
            if (depth == 0) return i;
            --depth;
        } else if (isPunct(toks[i], ',') && depth == 0) return i;
    }
    return stmtEnd;
}

// A column definition starting at the significant token i: name, then type.
void columnDef(const std::vector<Token>& toks, size_t i, size_t stmtEnd, Engine engine,
               std::map<size_t, TypeEdit>& edits) {
    // Anything that does not begin like a column name is passed over and its text stays unchanged,
    // for instance PRIMARY KEY (id) or CONSTRAINT followed by a name.
    if (i >= stmtEnd || isConstraintWord(toks[i])) return;
    if (toks[i].kind != Tk::Word && toks[i].kind != Tk::Bracket && toks[i].kind != Tk::QIdent)
        return;
    size_t ti = nextSig(toks, i);
    if (ti >= stmtEnd) return;
    mapColumnType(toks, ti, columnDefEnd(toks, ti, stmtEnd), engine, edits);
}

// Collects the type edits of one statement, the tokens in [b, e). Statements other than CREATE
// TABLE and ALTER TABLE ... ADD add nothing to edits.
void ddlEdits(const std::vector<Token>& toks, size_t b, size_t e, Engine engine,
              std::map<size_t, TypeEdit>& edits) {
    std::vector<size_t> sig;
    for (size_t i = b; i < e; ++i)
        if (significant(toks[i])) sig.push_back(i);
    if (sig.size() < 3) return;
    if (isWord(toks[sig[0]], "CREATE") && isWord(toks[sig[1]], "TABLE")) {
        size_t open = e;
        for (size_t k = 2; k < sig.size(); ++k) {
            // CREATE TABLE ... AS takes its columns from a query, so there are no types to map.
            if (isWord(toks[sig[k]], "AS")) return;
            if (isPunct(toks[sig[k]], '(')) {
                open = sig[k];
                break;
            }
        }
        if (open >= e) return;
        size_t close = std::min(matchParen(toks, open), e);
        int depth = 0;
        // True at the start of the list and after each comma at depth 0. In (id INT, price
        // DECIMAL(10,2), PRIMARY KEY (id)) definitions start at id, price and PRIMARY; the comma
        // between 10 and 2 lies at depth 1.
        bool expectDef = true;
        for (size_t i = open + 1; i < close; ++i) {
            const Token& t = toks[i];
            if (!significant(t)) continue;
            if (depth == 0 && expectDef) {
                columnDef(toks, i, close, engine, edits);
                expectDef = false;
            }
            if (isPunct(t, '(')) ++depth;
            else if (isPunct(t, ')')) --depth;
            else if (isPunct(t, ',') && depth == 0) expectDef = true;
        }
        return;
    }
    if (isWord(toks[sig[0]], "ALTER") && isWord(toks[sig[1]], "TABLE")) {
        for (size_t k = 2; k < sig.size(); ++k) {
            if (!isWord(toks[sig[k]], "ADD")) continue;
            size_t n = k + 1;
            // COLUMN is optional after ADD. When a constraint is added instead, columnDef sees its
            // first word and makes no edit.
            if (n < sig.size() && isWord(toks[sig[n]], "COLUMN")) ++n;
            if (n < sig.size()) columnDef(toks, sig[n], e, engine, edits);
            return;
        }
    }
}

// ---- SELECT TOP n ----

// When toks[i] is SELECT followed by [DISTINCT|ALL] TOP n: the TOP token, the
// number and the index after the whole TOP clause.
struct TopClause {
    size_t top = 0;
    size_t resume = 0;
    std::string count;
};

// Returns nothing unless the count is a literal number, bare or alone in parentheses. TOP (5) is
// accepted; TOP ? and TOP (2+3) are not, and the caller then copies the statement's TOP as
// written.
std::optional<TopClause> topAfterSelect(const std::vector<Token>& toks, size_t i) {
    size_t k = nextSig(toks, i);
    if (k < toks.size() && (isWord(toks[k], "DISTINCT") || isWord(toks[k], "ALL")))
        k = nextSig(toks, k);
    if (k >= toks.size() || !isWord(toks[k], "TOP")) return std::nullopt;
    TopClause t;
    t.top = k;
    size_t m = nextSig(toks, k);
    size_t last;
    if (m < toks.size() && toks[m].kind == Tk::Number) {
        t.count = std::string(toks[m].text);
        last = m;
    } else if (m < toks.size() && isPunct(toks[m], '(')) {
        size_t num = nextSig(toks, m);
        size_t close = num < toks.size() ? nextSig(toks, num) : toks.size();
        if (num >= toks.size() || toks[num].kind != Tk::Number || close >= toks.size() ||
            !isPunct(toks[close], ')'))
            return std::nullopt;
        t.count = std::string(toks[num].text);
        last = close;
    } else {
        return std::nullopt;
    }
    size_t after = nextSig(toks, last);
    if (after < toks.size() && (isWord(toks[after], "PERCENT") || isWord(toks[after], "WITH")))
        return std::nullopt;  // no portable form
    // The space after the count is skipped because the one before TOP is copied: SELECT TOP 5 a
    // gives SELECT a with a single space. Comments are kept.
    t.resume = last + 1;
    while (t.resume < toks.size() && toks[t.resume].kind == Tk::Space) ++t.resume;
    return t;
}

// GETDATE ( ) starting at i: the index after ')', or 0.
size_t getdateCall(const std::vector<Token>& toks, size_t i) {
    // The 0 cannot be mistaken for an index: a match takes at least three tokens, so its result is
    // 3 or more.
    if (!isWord(toks[i], "GETDATE")) return 0;
    size_t a = nextSig(toks, i);
    if (a >= toks.size() || !isPunct(toks[a], '(')) return 0;
    size_t b = nextSig(toks, a);
    if (b >= toks.size() || !isPunct(toks[b], ')')) return 0;
    return b + 1;
}

std::string bracketName(std::string_view t) {
    // [a]]b] -> a]b, then as a double-quoted name, lower case as the schema is.
    std::string inner;
    // An unclosed bracket has no closing character to cut off, so then only the opening one is
    // removed.
    std::string_view body = t.substr(1, t.size() >= 2 && t.back() == ']' ? t.size() - 2 : t.size() - 1);
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] == ']' && i + 1 < body.size() && body[i + 1] == ']') ++i;
        inner += body[i];
    }
    std::string out = "\"";
    for (char c : lowerAscii(inner)) {
        // A double quote within the name is doubled, or it would end the quoted name early.
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

namespace sql {

// Works in two passes. The first splits the tokens at semicolons and finds the column types to
// replace, which needs a view of the whole definition; the second copies the tokens to out one by
// one, applying those edits and the other rewrites. A semicolon inside a literal is part of its
// string token and splits nothing.
std::string Rewrite(std::string_view text, Engine engine) {
    const std::vector<Token> toks = tokenize(text);

    std::map<size_t, TypeEdit> edits;
    for (size_t b = 0; b < toks.size();) {
        size_t e = b;
        while (e < toks.size() && !isPunct(toks[e], ';')) ++e;
        ddlEdits(toks, b, e, engine, edits);
        b = e + 1;
    }

    std::string out;
    out.reserve(text.size() + 64);
    int depth = 0;
    int paramNo = 0;
    // The offset in out just after the last significant text. LIMIT is inserted there, before
    // trailing spaces and comments; appended at the end after a -- comment, it would become part
    // of the comment.
    size_t lastSig = 0;
    struct Limit {
        int depth;
        std::string count;
    };
    // The TOP counts still waiting for the end of their SELECT, innermost last, each with the
    // parenthesis depth at which its SELECT stands.
    std::vector<Limit> limits;
    auto closeLimits = [&](int atDepth) {
        // Writes the limits at this depth or deeper, the innermost first. lastSig moves past each
        // clause so that the next one lands behind it.
        while (!limits.empty() && limits.back().depth >= atDepth) {
            std::string clause = " LIMIT " + limits.back().count;
            out.insert(lastSig, clause);
            lastSig += clause.size();
            limits.pop_back();
        }
    };
    auto emit = [&](std::string_view s, bool sig) {
        out += s;
        if (sig) lastSig = out.size();
    };

    for (size_t i = 0; i < toks.size();) {
        const Token& t = toks[i];
        // Looked up before the switch, which would otherwise copy the type word unchanged; jumping
        // to end also passes over the arguments.
        if (auto ed = edits.find(i); ed != edits.end()) {
            emit(ed->second.text, true);
            i = ed->second.end;
            continue;
        }
        switch (t.kind) {
        case Tk::Space:
        case Tk::Comment: emit(t.text, false); break;
        // Drops the N and keeps the literal with its quotes: N'abc' becomes 'abc'.
        case Tk::NString: emit(t.text.substr(1), true); break;
        case Tk::Bracket: emit(bracketName(t.text), true); break;
        case Tk::Param:
            // Numbers run in text order through the whole text and do not restart after a
            // semicolon: a = ? AND b = ? becomes a = $1 AND b = $2.
            if (engine == Engine::Postgres) emit("$" + std::to_string(++paramNo), true);
            else emit("?", true);
            break;
        case Tk::Word: {
            if (size_t after = getdateCall(toks, i)) {
                // Both forms give local time with milliseconds. On PostgreSQL the value is
                // truncated first, because a cast to timestamp(3) alone would round and could give
                // a time later than now.
                emit(engine == Engine::Sqlite
                         ? "(strftime('%Y-%m-%d %H:%M:%f','now','localtime'))"
                         : "(date_trunc('milliseconds', statement_timestamp())::timestamp(3))",
                     true);
                i = after;
                continue;
            }
            // Rewritten only as a call. The parenthesis itself is left for the next round, so that
            // depth counts it; ISNULL without one is copied as it stands.
            if (isWord(t, "ISNULL")) {
                size_t a = nextSig(toks, i);
                if (a < toks.size() && isPunct(toks[a], '(')) {
                    emit("COALESCE", true);
                    break;
                }
            }
            if (isWord(t, "SELECT")) {
                if (auto top = topAfterSelect(toks, i)) {
                    emit(t.text, true);
                    // Copies what lies between SELECT and TOP, so a DISTINCT or ALL survives.
                    for (size_t k = i + 1; k < top->top; ++k) emit(toks[k].text, significant(toks[k]));
                    limits.push_back({depth, top->count});
                    i = top->resume;
                    continue;
                }
            }
            emit(t.text, true);
            break;
        }
        case Tk::Punct:
            if (isPunct(t, '(')) {
                ++depth;
            } else if (isPunct(t, ')')) {
                // Runs before the parenthesis is written and before depth drops. In (SELECT TOP 1
                // x FROM u) the limit was stored at depth 1, so the result is (SELECT x FROM u
                // LIMIT 1).
                closeLimits(depth);
                --depth;
            } else if (isPunct(t, ';')) {
                // A pending limit belongs to the statement that ends here and must not reach the
                // next one.
                closeLimits(depth);
            }
            emit(t.text, true);
            break;
        default: emit(t.text, true); break;
        }
        ++i;
    }
    // The end of the text closes the last statement; the depth passed is far below those the
    // parentheses reach, so every pending limit is written.
    closeLimits(-1000000);
    return out;
}

std::string Typed(std::string_view expr, VarType vt) {
    const char* name = nullptr;
    switch (vt) {
    case VT_DATE: name = "date"; break;
    case VT_I2: name = "i2"; break;
    case VT_I4: name = "i4"; break;
    case VT_R8: name = "r8"; break;
    case VT_BOOL: name = "bool"; break;
    case VT_DECIMAL: name = "decimal"; break;
    case VT_BSTR: name = "bstr"; break;
    case VT_UI1: name = "ui1"; break;
    default: return std::string(expr);
    }
    return std::string(expr) + " /*vt:" + name + "*/";
}

}  // namespace sql

namespace {

VarType hintOf(std::string_view comment) {
    if (comment.size() < 4 || comment.substr(0, 2) != "/*") return VT_EMPTY;
    std::string_view body = comment.substr(2, comment.size() - 4);
    while (!body.empty() && body.front() == ' ') body.remove_prefix(1);
    while (!body.empty() && body.back() == ' ') body.remove_suffix(1);
    if (body.size() < 3 || !equalsCi(body.substr(0, 3), "vt:")) return VT_EMPTY;
    std::string_view name = body.substr(3);
    static const std::pair<const char*, VarType> names[] = {
        {"date", VT_DATE}, {"i2", VT_I2},           {"i4", VT_I4},
        {"r8", VT_R8},     {"bool", VT_BOOL},       {"decimal", VT_DECIMAL},
        {"bstr", VT_BSTR}, {"ui1", VT_UI1},         {"bytes", VT_ARRAY_UI1}};
    for (auto& [n, vt] : names)
        if (equalsCi(name, n)) return vt;
    return VT_EMPTY;
}

// An explicit hint outside parentheses decides, the first valid one if there are several; a hint
// inside parentheses belongs to a subexpression. Without one, an item that is just GETDATE(), with
// or without an alias, counts as a date, since on SQLite its rewritten form yields text.
VarType itemHint(const std::vector<Token>& toks, size_t b, size_t e) {
    int depth = 0;
    for (size_t i = b; i < e; ++i) {
        if (isPunct(toks[i], '(')) ++depth;
        else if (isPunct(toks[i], ')')) --depth;
        else if (depth == 0 && toks[i].kind == Tk::Comment) {
            VarType vt = hintOf(toks[i].text);
            if (vt != VT_EMPTY) return vt;
        }
    }
    std::vector<size_t> sig;
    for (size_t i = b; i < e; ++i)
        if (significant(toks[i])) sig.push_back(i);
    if (sig.empty() || getdateCall(toks, sig[0]) == 0) return VT_EMPTY;
    // GETDATE, ( and ) are the first three significant tokens. GETDATE() AS d has five: rest goes
    // from 3 past AS to 4 and past the alias to 5, which equals the size. In GETDATE() + 1 the
    // plus sign is no alias, so there is no hint.
    size_t rest = 3;
    if (rest < sig.size() && isWord(toks[sig[rest]], "AS")) ++rest;
    if (rest < sig.size()) {
        const Token& alias = toks[sig[rest]];
        if (alias.kind != Tk::Word && alias.kind != Tk::Bracket && alias.kind != Tk::QIdent &&
            alias.kind != Tk::String)
            return VT_EMPTY;
        ++rest;
    }
    return rest == sig.size() ? VT_DATE : VT_EMPTY;
}

bool endsSelectList(const Token& t) {
    for (const char* w : {"FROM", "WHERE", "GROUP", "ORDER", "HAVING", "UNION", "INTO", "EXCEPT",
                          "INTERSECT", "LIMIT"})
        if (isWord(t, w)) return true;
    return isPunct(t, ';');
}

}  // namespace

std::vector<VarType> SelectListHints(std::string_view text) {
    const std::vector<Token> toks = tokenize(text);
    std::vector<VarType> hints;
    size_t i = 0;
    while (i < toks.size() && (!significant(toks[i]) || isPunct(toks[i], '('))) ++i;
    if (i >= toks.size() || !isWord(toks[i], "SELECT")) return hints;
    size_t start;
    if (auto top = topAfterSelect(toks, i)) {
        start = top->resume;
    } else {
        start = nextSig(toks, i);
        if (start < toks.size() && (isWord(toks[start], "DISTINCT") || isWord(toks[start], "ALL")))
            ++start;
    }
    int depth = 0;
    size_t itemStart = start;
    size_t k = start;
    for (; k < toks.size(); ++k) {
        const Token& t = toks[k];
        if (isPunct(t, '(')) ++depth;
        else if (isPunct(t, ')')) {
            // Closes a parenthesis opened before the SELECT, since those were skipped without
            // being counted.
            if (depth == 0) break;
            --depth;
        } else if (depth == 0 && isPunct(t, ',')) {
            hints.push_back(itemHint(toks, itemStart, k));
            itemStart = k + 1;
        } else if (depth == 0 && endsSelectList(t)) {
            break;
        }
    }
    // No comma follows the last item, so it is added here; its range runs up to the word that
    // ended the list and includes a hint in front of FROM.
    hints.push_back(itemHint(toks, itemStart, k));
    return hints;
}

namespace {

std::optional<double> parseReal(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    // std::from_chars does not accept a leading plus sign.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double d = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), d);
    // The whole text has to be a number: 12abc gives nothing rather than 12.
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return d;
}

// No result means the value has no numeric reading, and ApplyHint then returns it unchanged. A
// date counts as its OLE day number.
std::optional<double> numberOf(const Variant& v) {
    switch (v.vt()) {
    case VT_I2:
    case VT_I4:
    case VT_UI1:
    case VT_BOOL: return v.AsI4();
    case VT_R8: return v.AsR8();
    case VT_DECIMAL: return v.AsDec().ToDouble();
    case VT_DATE: return v.AsDate().ToOle();
    case VT_BSTR: return parseReal(v.AsStr());
    default: return std::nullopt;
    }
}

std::optional<int64_t> integerOf(const Variant& v) {
    switch (v.vt()) {
    case VT_I2:
    case VT_I4:
    case VT_UI1:
    case VT_BOOL: return v.AsI4();
    case VT_BSTR: {
        std::string_view s = v.AsStr();
        int64_t x = 0;
        // Whole numbers in text are read directly, because a double is exact only up to 2^53:
        // 9007199254740993 would come out one lower. Text such as 2.7 stops at the point and goes
        // on to numberOf.
        auto r = std::from_chars(s.data(), s.data() + s.size(), x);
        if (!s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size()) return x;
        break;
    }
    default: break;
    }
    auto d = numberOf(v);
    // Converting a double outside the int64_t range is undefined; the bound lies just below 2^63,
    // about 9.223e18. What passes is cut towards zero, so -2.7 gives -2.
    if (!d || !std::isfinite(*d) || std::fabs(*d) > 9.2e18) return std::nullopt;
    return static_cast<int64_t>(std::trunc(*d));
}

std::string realText(double d) {
    char buf[64];
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 prints as 0.3. Very large or
    // small values come out with an exponent, such as 1e+20.
    std::snprintf(buf, sizeof buf, "%.15g", d);
    return buf;
}

[[noreturn]] void overflow(const char* type) {
    throw ComError(hr::Overflow, detail::kProviderSource,
                   std::string("Arithmetic overflow error converting expression to data type ") +
                       type + ".");
}

}  // namespace

Variant ApplyHint(const Variant& v, VarType hint) {
    // NULL and empty cells keep their state whatever the hint says. Further down, a value that
    // cannot be converted is also returned as it is; only an integer hint whose range is exceeded
    // throws.
    if (v.IsNull() || v.IsEmpty() || hint == VT_EMPTY || v.vt() == hint) return v;
    switch (hint) {
    case VT_DATE:
        if (v.vt() == VT_BSTR) {
            if (auto d = win::DateTime::Parse(v.AsStr())) return Variant::Date(*d);
            return v;
        }
        if (v.vt() == VT_R8) return Variant::Date(win::DateTime::FromOle(v.AsR8()));
        return v;
    case VT_I2: {
        auto x = integerOf(v);
        if (!x) return v;
        // Checked before the cast, which would turn 40000 into -25536 without notice.
        if (*x < INT16_MIN || *x > INT16_MAX) overflow("smallint");
        return Variant::I2(static_cast<int16_t>(*x));
    }
    case VT_I4: {
        auto x = integerOf(v);
        if (!x) return v;
        if (*x < INT32_MIN || *x > INT32_MAX) overflow("int");
        return Variant::I4(static_cast<int32_t>(*x));
    }
    case VT_UI1: {
        auto x = integerOf(v);
        if (!x) return v;
        if (*x < 0 || *x > 255) overflow("tinyint");
        return Variant::UI1(static_cast<uint8_t>(*x));
    }
    case VT_R8: {
        auto x = numberOf(v);
        return x ? Variant::R8(*x) : v;
    }
    case VT_BOOL: {
        auto x = numberOf(v);
        // Any number other than zero is true, including 0.5. Text that is not a number, such as
        // yes, stays text.
        return x ? Variant::Bool(*x != 0) : v;
    }
    case VT_DECIMAL:
        switch (v.vt()) {
        case VT_I2:
        case VT_I4:
        case VT_UI1:
        case VT_BOOL: return Variant::Dec({std::to_string(v.AsI4())});
        case VT_R8: return Variant::Dec({realText(v.AsR8())});
        // The number is only tested; the text itself is kept, so 12.340 loses no digits by passing
        // through a double.
        case VT_BSTR: return numberOf(v) ? Variant::Dec({v.AsStr()}) : v;
        default: return v;
        }
    case VT_BSTR:
        switch (v.vt()) {
        case VT_I2:
        case VT_I4:
        case VT_UI1: return Variant::Str(std::to_string(v.AsI4()));
        case VT_BOOL: return Variant::Str(v.AsBool() ? "1" : "0");
        case VT_R8: return Variant::Str(realText(v.AsR8()));
        case VT_DECIMAL: return Variant::Str(v.AsDec().text);
        case VT_DATE: return Variant::Str(v.AsDate().ToCanonical());
        // The bytes become the string's content as they are, without any change of encoding.
        case VT_ARRAY_UI1: return Variant::Str(std::string(v.AsBytes().begin(), v.AsBytes().end()));
        default: return v;
        }
    case VT_ARRAY_UI1:
        if (v.vt() == VT_BSTR) return Variant::Blob(Bytes(v.AsStr().begin(), v.AsStr().end()));
        return v;
    default: return v;
    }
}

namespace detail {

// Counts only statements with some significant token. In SELECT 1;; SELECT 2; the second semicolon
// closes nothing and no token follows the third, so the result is 2.
size_t CountStatements(std::string_view text) {
    const std::vector<Token> toks = tokenize(text);
    size_t count = 0;
    bool any = false;
    for (const Token& t : toks) {
        if (isPunct(t, ';')) {
            if (any) ++count;
            any = false;
        } else if (significant(t)) {
            any = true;
        }
    }
    return count + (any ? 1 : 0);
}

// Accepts a SELECT from one table with a WHERE condition, which Recordset::Update can turn into an
// UPDATE. out is written only on success. Clauses are looked for outside parentheses, so a
// subquery in the condition does not matter.
bool ParseSimpleSelect(std::string_view text, SimpleSelect& out) {
    const std::vector<Token> toks = tokenize(text);
    std::vector<size_t> sig;
    for (size_t i = 0; i < toks.size(); ++i)
        if (significant(toks[i])) sig.push_back(i);
    while (!sig.empty() && isPunct(toks[sig.back()], ';')) sig.pop_back();
    if (sig.empty() || !isWord(toks[sig[0]], "SELECT")) return false;
    int depth = 0;
    // Positions within sig; 0 can mean not found because sig[0] is the SELECT itself.
    size_t from = 0, where = 0;
    for (size_t k = 1; k < sig.size(); ++k) {
        const Token& t = toks[sig[k]];
        if (isPunct(t, '(')) ++depth;
        else if (isPunct(t, ')')) --depth;
        else if (depth == 0 && !from && isWord(t, "FROM")) from = k;
        else if (depth == 0 && from && !where && isWord(t, "WHERE")) where = k;
        else if (depth == 0 && (isWord(t, "GROUP") || isWord(t, "HAVING") || isWord(t, "UNION") ||
                                isWord(t, "JOIN") || isPunct(t, ';') ||
                                (from && !where && isPunct(t, ','))))
            return false;
    }
    // Without a WHERE the UPDATE built from this would change the whole table.
    if (!from || !where) return false;
    // One table name, perhaps qualified: name[.name]
    for (size_t k = from + 1; k < where; ++k) {
        const Token& t = toks[sig[k]];
        bool name = t.kind == Tk::Word || t.kind == Tk::Bracket || t.kind == Tk::QIdent;
        bool dot = isPunct(t, '.');
        // Counted from FROM, names stand at odd offsets and dots at even ones. dbo.Users has a
        // name at 1, a dot at 2 and a name at 3. An alias at offset 2 is not a dot, so it is
        // refused.
        if (((k - from) % 2 == 1 && !name) || ((k - from) % 2 == 0 && !dot)) return false;
    }
    // WHERE must stand at an even offset, 4 for dbo.Users; an odd one means the name ended in a
    // dot.
    if (where == from + 1 || (where - from) % 2 != 0) return false;
    size_t condEnd = sig.size();
    depth = 0;
    for (size_t k = where + 1; k < sig.size(); ++k) {
        const Token& t = toks[sig[k]];
        if (isPunct(t, '(')) ++depth;
        else if (isPunct(t, ')')) --depth;
        else if (depth == 0 && isWord(t, "ORDER")) {
            // The condition stops before ORDER BY, which has no place in the UPDATE.
            condEnd = k;
            break;
        }
    }
    if (condEnd == where + 1) return false;
    // joinText excludes its end, hence the 1 added to the last token's index. Spaces and comments
    // between the first and last tokens are kept.
    out.table = joinText(toks, sig[from + 1], sig[where - 1] + 1);
    out.condition = joinText(toks, sig[where + 1], sig[condEnd - 1] + 1);
    return true;
}

}  // namespace detail

}  // namespace adodb
