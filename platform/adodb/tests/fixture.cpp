/*
 * Helpers that run test queries through the same Connection and Recordset objects a program would
 * use. Rows copies the fields out row by row and closes the recordset before returning, and Scalar
 * takes its value from Rows, so callers hold plain values with no cursor open on the connection.
 */
#include "fixture.h"

namespace adodb_test {

void EngineTest::TearDown() {
    // Pooled sessions must not outlive the catalog they point at.
    adodb::DrainPool();
    catalog_.reset();
}

adodb::Engine EngineTest::engine() const {
    return GetParam() == zt::EngineKind::Sqlite ? adodb::Engine::Sqlite : adodb::Engine::Postgres;
}

adodb::ComError Failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const adodb::ComError& e) {
        return e;
    }
    ADD_FAILURE() << "no ComError thrown";
    // ADD_FAILURE records the failure but does not leave the function, so something must still be
    // returned; code 0 agrees with what CodeOf gives when nothing was thrown.
    return adodb::ComError(0, "", "");
}

adodb::ConnectionPtr EngineTest::Connect() {
    auto c = adodb::Connection::Create();
    c->Open(catalog_->connectionString());
    return c;
}

std::vector<std::vector<adodb::Variant>> EngineTest::Rows(const adodb::ConnectionPtr& c,
                                                          const std::string& sql,
                                                          const adodb::Params& params) {
    auto rs = adodb::Recordset::Create();
    rs->SetCursorLocation(adodb::adUseClient);
    rs->Open(sql, c, adodb::adOpenForwardOnly, adodb::adLockReadOnly, adodb::adCmdText, params);
    std::vector<std::vector<adodb::Variant>> out;
    while (!rs->adoEOF()) {
        std::vector<adodb::Variant> row;
        for (long i = 0; i < rs->FieldCount(); ++i) row.push_back(rs->Fields(i).Value());
        out.push_back(std::move(row));
        rs->MoveNext();
    }
    rs->Close();
    return out;
}

adodb::Variant EngineTest::Scalar(const adodb::ConnectionPtr& c, const std::string& sql,
                                  const adodb::Params& params) {
    auto rows = Rows(c, sql, params);
    if (rows.empty() || rows[0].empty()) {
        ADD_FAILURE() << "no row from " << sql;
        return {};
    }
    return rows[0][0];
}

adodb::Bytes Pattern(size_t n, unsigned seed) {
    adodb::Bytes b(n);
    uint32_t x = seed * 2654435761u + 12345u;
    for (auto& v : b) {
        // The arithmetic wraps modulo 2^32, so equal n and seed give equal bytes on each run. The
        // top byte is taken because the low bits of such a generator repeat after short periods.
        x = x * 1664525u + 1013904223u;
        v = static_cast<uint8_t>(x >> 24);
    }
    return b;
}

}  // namespace adodb_test
