#pragma once
// A fresh catalog per test on each engine; PostgreSQL cases skip themselves
// when no test cluster is configured (ZUNRO_TEST_PG).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "adodb/adodb.h"
#include "testing/engine_test.h"

namespace adodb_test {

class EngineTest : public zt::CatalogTest {
protected:
    void TearDown() override;

    adodb::Engine engine() const;
    // An open connection on the test catalog.
    adodb::ConnectionPtr Connect();
    // All rows of a query (client cursor), each value as the field gives it.
    std::vector<std::vector<adodb::Variant>> Rows(const adodb::ConnectionPtr& c, const std::string& sql,
                                                  const adodb::Params& params = {});
    // The first value of the first row.
    adodb::Variant Scalar(const adodb::ConnectionPtr& c, const std::string& sql,
                          const adodb::Params& params = {});
};

adodb::Bytes Pattern(size_t n, unsigned seed = 1);

// Runs f and returns the ComError it throws; fails the test when it throws none.
adodb::ComError Failure(const std::function<void()>& f);

// The error code f throws, 0 when it throws none.
template <class F>
adodb::HRESULT CodeOf(F&& f) {
    try {
        f();
    } catch (const adodb::ComError& e) {
        return e.Error();
    }
    return 0;
}

}  // namespace adodb_test
