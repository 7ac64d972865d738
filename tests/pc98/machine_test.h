// The machine each of its tests runs on: fresh for each case, with the host's
// frames, beeps and error output recorded and a folder for the files it reads.
#pragma once
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "pc98/machine.h"

namespace machine_test {

using namespace pc98;

struct Recorder : HostLink {
    std::vector<std::string> beeps;
    std::vector<std::string> errors;
    uint64_t frames = 0;
    void frame(Machine&) override { ++frames; }
    // Keeps one string per call, in call order: divisor 960 switched on gives "on 960", while off
    // drops the divisor. The time argument is ignored.
    void beeper(Machine&, uint64_t, bool on, uint16_t divisor) override {
        beeps.push_back(on ? "on " + std::to_string(divisor) : "off");
    }
    void error_output(std::string_view text) override { errors.emplace_back(text); }
};

class MachineTest : public ::testing::Test {
  protected:
    MachineConfig config;
    std::unique_ptr<Machine> m;
    // Declared after m, so it is destroyed before the machine it was built on.
    std::optional<PoweredOn> powered;
    Recorder host;
    std::filesystem::path dir;

    void SetUp() override {
        // The process id and test name keep test processes running side by side out of each
        // other's files.
        dir = std::filesystem::temp_directory_path() /
              ("zoq-machine-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        boot();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // A test that edits config must call this again for the change to count. What host recorded
    // carries over.
    void boot() {
        // Must go first: the assignment below destroys the old machine.
        powered.reset();
        m = std::make_unique<Machine>(config);
        m->host = &host;
        powered.emplace(*m);
    }
    std::string file(const std::string& name, const std::string& bytes) {
        std::string path = (dir / name).string();
        // Binary mode keeps CR LF as given; the temporary stream closes here, so the bytes are
        // written before the path is returned. Subfolders must already exist.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Reads the page selected for access, which need not be the one shown.
    uint8_t plane(int p, uint16_t off) { return m->gfx.planes[m->gfx.access_page][p][off]; }
};

} // namespace machine_test
