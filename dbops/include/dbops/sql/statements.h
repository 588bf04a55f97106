#pragma once
// The statement plumbing every operation shares: a transaction that joins the
// caller's, one statement with bound values, rows read as variants, and the
// readings of a value that the operations agree on.
#include <optional>
#include <string>
#include <vector>

#include "adodb/variant.h"
#include "dbops/sql/conn.h"

namespace dbops {

// A time text ("%Y-%m-%d %H:%M:%S" and the other forms dates are written in)
// bound as a date, so both engines keep one form; a text that is no date is
// bound as it stands and left to the server.
adodb::Variant DateParam(const std::string& text);

namespace stmt {

// A transaction on the connection, rolled back when it goes uncommitted. On a
// connection that already holds the caller's transaction it joins that one and
// leaves commit and rollback to the caller.
class Transaction {
public:
    explicit Transaction(Conn& c);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool begun() const { return begun_; }
    bool commit();
    void rollback();

private:
    Conn& conn_;
    bool begun_ = false;
    bool own_ = false;
};

// A named point inside the transaction open on the connection: the work done
// after it goes back alone when it is not kept (rollback, or the end of its
// scope), and the transaction goes on.
class Savepoint {
public:
    Savepoint(Conn& c, std::string name);
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;
    bool begun() const { return begun_; }
    bool keep();
    void rollback();

private:
    Conn& conn_;
    std::string name_;
    bool begun_ = false;
};

// Runs one statement with bound values; false on failure (error text, when asked).
bool Run(Conn& c, const std::string& sql, const adodb::Params& params = {},
         std::string* errorText = nullptr);

using Row = std::vector<adodb::Variant>;
// The first `columns` values of every row; nullopt when the query fails or
// gives fewer columns.
std::optional<std::vector<Row>> Rows(Conn& c, const std::string& sql,
                                     const adodb::Params& params, int columns);
// The same rows with each value as Text gives it.
std::optional<std::vector<std::vector<std::string>>> TextRows(Conn& c, const std::string& sql,
                                                              const adodb::Params& params, int columns);
// 1 when the query gives a row, 0 when it gives none, -1 when it fails.
int AnyRow(Conn& c, const std::string& sql, const adodb::Params& params);
// The first row's first value: 1 with value set, 0 without a row (value
// untouched), -1 when the query fails.
int FirstValue(Conn& c, const std::string& sql, const adodb::Params& params,
               adodb::Variant& value);
// Ids as the list inside "IN (...)", in their order ("4,1,7"): numbers are
// safe in the statement's text, and a long list binds no value per id.
std::string IdList(const std::vector<int>& ids);
// Each id as the int the column holds.
std::string IdList(const std::vector<unsigned>& ids);
// A field value as the generic readers give it: the system's text of the
// value, trailing white space removed.
std::string Text(const adodb::Variant& v);
// An integer value, or a text read the way atoi reads it; 0 for null.
int IntOf(const adodb::Variant& v);
// A number value as a double (a decimal converted, a text read as strtod
// reads it); 0 for null.
double RealOf(const adodb::Variant& v);
// An amount of a money column in whole fen: a decimal's text read exactly,
// any other number rounded to the fen; 0 for null.
long long FenOf(const adodb::Variant& v);
// Whole fen as the decimal a money column is written with ("-12.05").
adodb::Variant FenValue(long long fen);
// A text as it is stored (nothing trimmed; null gives ""), cut on a
// character boundary to at most maxBytes GBK bytes, the width of the
// caller's old buffer.
std::string StoredText(const adodb::Variant& v, size_t maxBytes = std::string::npos);
// An optional value as a statement binds it: NULL when it has none.
template <class T>
adodb::Variant OrNull(const std::optional<T>& v) {
    return v ? adodb::Variant(*v) : adodb::Variant();
}

}  // namespace stmt

}  // namespace dbops
