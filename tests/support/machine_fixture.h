// The machine a unit test runs on: fresh for each test, the current one
// while it runs, with a folder of the test's own for the files it reads.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "pc98/machine.h"
#include "support/temp.h"

namespace support {

inline std::string test_name() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

struct MachineTest : ::testing::Test {
    pc98::Machine m;
    pc98::PoweredOn powered{m};
    TempDir dir{test_name()};

    // Writes bytes to NAME in the test's folder; its path.
    std::string file(const std::string& name, const std::string& bytes) {
        const std::string path = dir / name;
        EXPECT_TRUE(write_file(path, bytes)) << path;
        return path;
    }
};

} // namespace support
