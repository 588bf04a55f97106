#include "base_support.h"

namespace bt {

void CatalogTest::SetUp() {
    zt::DataLayerTest::SetUp();
    if (IsSkipped()) return;
    conn_ = std::make_unique<dbops::Conn>(dbops::Conn::PerCall());
    ASSERT_TRUE(conn_->ok());
}

void CatalogTest::TearDown() {
    conn_.reset();
    zt::DataLayerTest::TearDown();
}

win::DateTime DaysFrom(const win::DateTime& t, int days) {
    win::DateTime moved = t;
    moved.day += days;  // carried into the month and year as mktime carries it
    return win::DateTime::FromTimeT(moved.ToTimeT());
}

}  // namespace bt
