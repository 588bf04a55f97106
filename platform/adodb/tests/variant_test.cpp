// Values, errors and connection strings: the parts without a database.
#include <gtest/gtest.h>

#include "adodb/adodb.h"
#include "driver.h"

using namespace adodb;

// Each row pairs a value with the type tag it must carry. Where a plain constructor and a named
// factory both appear, as with 70000, 2.5, the date and the string, they must agree, so overload
// resolution picks the same type as the explicit call.
TEST(Variant, EachFactoryGivesItsTypeAndRawValue) {
    win::DateTime d{2006, 3, 7, 14, 5, 9, 120};
    struct Case {
        Variant v;
        VarType vt;
    } cases[] = {
        {Variant(), VT_EMPTY},
        {Variant::Null(), VT_NULL},
        {Variant::I2(-2), VT_I2},
        {Variant::I4(70000), VT_I4},
        {Variant(70000), VT_I4},
        {Variant::R8(2.5), VT_R8},
        {Variant(2.5), VT_R8},
        {Variant::Bool(true), VT_BOOL},
        {Variant::UI1(200), VT_UI1},
        {Variant::Date(d), VT_DATE},
        {Variant(d), VT_DATE},
        {Variant::Str("abc"), VT_BSTR},
        {Variant("abc"), VT_BSTR},
        {Variant::Dec({"-12.50"}), VT_DECIMAL},
        {Variant::Blob({1, 2, 3}), VT_ARRAY_UI1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.v.vt(), c.vt) << c.vt;

    EXPECT_TRUE(Variant::Null().IsNull());
    EXPECT_TRUE(Variant().IsEmpty());
    EXPECT_FALSE(Variant::Null().IsEmpty());
    // 70000 does not fit in 16 bits: a value cut down on the way would read back as 4464.
    EXPECT_EQ(Variant::I4(70000).AsI4(), 70000);
    EXPECT_EQ(Variant::I2(-2).AsI4(), -2);  // sign-extended
    EXPECT_EQ(Variant::I2(-2).AsI2(), -2);
    EXPECT_EQ(Variant::UI1(200).AsUI1(), 200);
    // The byte widens without a sign: 200 stays 200, where a signed byte would give -56.
    EXPECT_EQ(Variant::UI1(200).AsI4(), 200);
    EXPECT_DOUBLE_EQ(Variant::R8(2.5).AsR8(), 2.5);
    EXPECT_EQ(Variant::Date(d).AsDate(), d);
    EXPECT_EQ(Variant::Str("abc").AsStr(), "abc");
    // The decimal keeps its text, so the trailing zero survives; a trip through a double would
    // lose it.
    EXPECT_EQ(Variant::Dec({"-12.50"}).AsDec().text, "-12.50");
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(Variant::Blob({1, 2, 3}).AsBytes(), (Bytes{1, 2, 3}));
}

TEST(Variant, BoolIsStoredAsMinusOne) {
    EXPECT_EQ(Variant::Bool(true).BoolRaw(), -1);
    EXPECT_EQ(Variant::Bool(false).BoolRaw(), 0);
    EXPECT_TRUE(Variant::Bool(true).AsBool());
    EXPECT_FALSE(Variant::Bool(false).AsBool());
    // An int getter reading the 16-bit value sees -1.
    EXPECT_EQ(Variant::Bool(true).AsI2(), -1);
    // Widening keeps the sign here too: the 16 set bits become -1, not 65535.
    EXPECT_EQ(Variant::Bool(true).AsI4(), -1);
}

TEST(Variant, EqualityComparesTypeAndValue) {
    EXPECT_EQ(Variant::I4(5), Variant(5));
    // No numeric promotion takes place: equal numbers under different type tags are unequal.
    EXPECT_NE(Variant::I4(5), Variant::I2(5));
    EXPECT_NE(Variant::Str("a"), Variant::Str("A"));
    // Empty and Null both hold no value, yet they are distinct states and must not compare equal.
    EXPECT_NE(Variant(), Variant::Null());
    EXPECT_EQ(Variant::Blob({}), Variant::Blob({}));
}

// The raw accessors neither convert nor throw. The string "12" read as an integer gives 0, not 12,
// so a caller has to check vt() to tell a real zero or empty text from a type mismatch.
TEST(Variant, RawAccessorsOfAnotherTypeGiveNeutralValues) {
    Variant s = Variant::Str("12");
    EXPECT_EQ(s.AsI4(), 0);
    EXPECT_EQ(s.AsR8(), 0.0);
    EXPECT_TRUE(s.AsBytes().empty());
    EXPECT_EQ(Variant::I4(3).AsStr(), "");
    EXPECT_EQ(Variant::Null().AsDec().text, "");
}

TEST(Variant, TakeBytesMovesTheArrayOut) {
    Bytes big(1 << 20, 7);
    // The address is taken before the move, as big no longer owns the buffer afterwards. A copy on
    // the way into the Variant or out of it would show up as a different address.
    const uint8_t* data = big.data();
    Variant v = Variant::Blob(std::move(big));
    Bytes out = v.TakeBytes();
    EXPECT_EQ(out.data(), data);  // the same buffer, not a copy
    EXPECT_EQ(out.size(), size_t{1} << 20);
    // Taking the bytes empties the Variant, so they can be taken only once.
    EXPECT_TRUE(v.AsBytes().empty());
    EXPECT_TRUE(Variant::Str("x").TakeBytes().empty());
}

// Text that is empty or no number gives 0.0 rather than an error, so the result alone does not
// tell "abc" from "0". A leading plus sign is accepted.
TEST(Decimal, ToDoubleReadsTheExactText) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"12.50", 12.5}, {"-12.50", -12.5}, {"0", 0.0}, {"+3.25", 3.25},
                 {"123456789.01", 123456789.01}, {"", 0.0}, {"abc", 0.0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(Decimal{c.text}.ToDouble(), c.value) << c.text;
}

// Several codes share one kind: a timeout, an overflow and an integrity violation all report
// SqlError. Code that must tell them apart needs the HRESULT itself, not Kind().
TEST(ComError, KindFollowsTheCode) {
    struct Case {
        HRESULT code;
        ErrorKind kind;
    } cases[] = {
        {hr::E_FAIL_, ErrorKind::ConnectFailure},
        {hr::LoginFailed, ErrorKind::LoginFailure},
        {hr::SqlError, ErrorKind::SqlError},
        {hr::IntegrityViolation, ErrorKind::SqlError},
        {hr::Overflow, ErrorKind::SqlError},
        {hr::Timeout, ErrorKind::SqlError},
        {hr::NoCurrentRecord, ErrorKind::NoCurrentRecord},
        {hr::ItemNotFound, ErrorKind::ItemNotFound},
        {hr::ObjectClosed, ErrorKind::ObjectClosed},
        {hr::ObjectOpen, ErrorKind::ObjectOpen},
        {hr::NestedTransaction, ErrorKind::Transaction},
        {hr::NoTransaction, ErrorKind::Transaction},
        {hr::CommitFailed, ErrorKind::Transaction},
        {hr::FileIO, ErrorKind::FileError},
        {hr::NotSupported, ErrorKind::Other},
        {hr::InvalidArgument, ErrorKind::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComError(c.code, "s", "d").Kind(), c.kind) << std::hex << c.code;
}

// Source and description are empty in these cases, so the text can come only from the code.
TEST(ComError, MessageTextIsTheSystemsOrEmpty) {
    EXPECT_EQ(ComError(hr::NoCurrentRecord, "", "").ErrorMessage(),
              "Either BOF or EOF is True, or the current record has been deleted. Requested "
              "operation requires a current record.");
    EXPECT_EQ(ComError(hr::ItemNotFound, "", "").ErrorMessage(),
              "Item cannot be found in the collection corresponding to the requested name or ordinal.");
    EXPECT_EQ(ComError(hr::ObjectClosed, "", "").ErrorMessage(),
              "Operation is not allowed when the object is closed.");
    EXPECT_EQ(ComError(hr::ObjectOpen, "", "").ErrorMessage(),
              "Operation is not allowed when the object is open.");
    EXPECT_EQ(ComError(hr::E_FAIL_, "", "").ErrorMessage(), "Unspecified error");
    // Provider codes have no system text: the caller formats "IDispatch error #...".
    EXPECT_EQ(ComError(hr::SqlError, "", "").ErrorMessage(), "");
    EXPECT_EQ(ComError(hr::NestedTransaction, "", "").ErrorMessage(), "");
}

TEST(ComError, DescriptionNeverCarriesAPassword) {
    // The spellings vary in key name, letter case, separator (equals sign or colon), spacing and
    // quoting; the secret has to vanish in each.
    const char* texts[] = {
        "Provider=SQLOLEDB.1;User ID=u;Password=s3cret;Initial Catalog=x",
        "PROVIDER=SQLOLEDB;SERVER=h;UID=u;PWD=s3cret;DATABASE=d",
        "connection failed: host=h password = 's3cret' dbname=x",
        "password: s3cret",
    };
    for (const char* t : texts) {
        ComError e(hr::E_FAIL_, "src", t);
        EXPECT_EQ(e.Description().find("s3cret"), std::string::npos) << e.Description();
        EXPECT_EQ(std::string(e.what()).find("s3cret"), std::string::npos);
    }
    // A key name that merely begins a longer word is no password key, so this text must come
    // through unchanged.
    EXPECT_EQ(ComError(hr::SqlError, "s", "no such column: pwdx").Description(),
              "no such column: pwdx");
}

TEST(ConnectionString, KeysInAnyCaseWithAliasesAndQuotes) {
    struct Case {
        const char* cs;
        const char* server;
        const char* catalog;
        const char* user;
        const char* password;
    } cases[] = {
        {"Provider=SQLOLEDB.1;Persist Security Info=False;User ID=dalvecer;Password=pw;"
         "Initial Catalog=Zunro21;Data Source=sqlite:/tmp/x",
         "sqlite:/tmp/x", "Zunro21", "dalvecer", "pw"},
        {"PROVIDER=SQLOLEDB;SERVER=db1:5433;UID=u;PWD=p;DATABASE=Zunro_distributed", "db1:5433",
         "Zunro_distributed", "u", "p"},
        {"provider=x; address = host ; database=\"a;b\"; pwd='it''s'", "host", "a;b", "", "it's"},
        {"Data Source='sqlite:/a b';Initial Catalog=Zunro1.6;Unknown Key=1;;", "sqlite:/a b",
         "Zunro1.6", "", ""},
        {"", "", "", "", ""},
    };
    // The rows show that aliases fill the same field, spaces around keys and values are trimmed, a
    // semicolon inside quotes does not end the value, and a doubled quote stands for one. Unknown
    // keys and empty segments are skipped, and a missing key leaves its field empty.
    for (const auto& c : cases) {
        ConnectParams p = ParseConnectionString(c.cs);
        EXPECT_EQ(p.server, c.server) << c.cs;
        EXPECT_EQ(p.catalog, c.catalog) << c.cs;
        EXPECT_EQ(p.user, c.user) << c.cs;
        EXPECT_EQ(p.password, c.password) << c.cs;
    }
}

// An unclosed quote and a segment without an equals sign both throw, unlike the empty segments and
// unknown keys accepted above.
TEST(ConnectionString, MalformedTextFailsAsAConnectFailure) {
    for (const char* cs : {"Data Source=\"unterminated", "garbage without equals"}) {
        try {
            ParseConnectionString(cs);
            // This records the failure without leaving the loop, so the other input is still
            // tried.
            ADD_FAILURE() << cs;
        } catch (const ComError& e) {
            EXPECT_EQ(e.Kind(), ErrorKind::ConnectFailure) << cs;
        }
    }
}

TEST(ConnectionString, EngineFollowsTheServerValue) {
    ConnectParams p;
    p.server = "sqlite:/var/lib/zunro";
    EXPECT_EQ(EngineOf(p), Engine::Sqlite);
    p.server = "dbhost:5432";
    EXPECT_EQ(EngineOf(p), Engine::Postgres);
    // A name that merely resembles the engine is not enough: without the "sqlite:" prefix the
    // value is taken as a Postgres host.
    p.server = "SQLITE-server";
    EXPECT_EQ(EngineOf(p), Engine::Postgres);
}

// The string parses, but its Data Source is empty, so the error comes from Open and must be of the
// same kind as one for malformed text.
TEST(Connection, EmptyServerFailsToConnect) {
    auto c = Connection::Create();
    try {
        c->Open("Provider=SQLOLEDB.1;User ID=u;Password=topsecret;Initial Catalog=Zunro21;Data Source=");
        FAIL();
    } catch (const ComError& e) {
        EXPECT_EQ(e.Kind(), ErrorKind::ConnectFailure);
        // The string given to Open held the password, and the error text must not repeat it.
        EXPECT_EQ(e.Description().find("topsecret"), std::string::npos);
    }
    // After a failed Open the object still counts as closed.
    EXPECT_EQ(c->State(), adStateClosed);
}
