#pragma once
#include <gtest/gtest.h>

#include "ui/app.h"
#include "ui/test_driver.h"

// Every UI test runs with a driver, so that nothing ever waits for a person.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override { ui::EnsureApplication(); }
    void TearDown() override { EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front(); }
    ui::TestDriver driver;
};
