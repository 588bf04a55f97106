#pragma once
// A system catalog on one engine with this process pointed into it, the
// program's helper objects created on it, and a driver answering message boxes.
#include <memory>

#include "testing/data_layer_test.h"
#include "ui/test_driver.h"

namespace ht {

// The helpers run their statements on a connection of the test's own.
class HelmTest : public zt::DataLayerTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<ui::TestDriver> driver_;
};

}  // namespace ht
