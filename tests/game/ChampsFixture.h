#pragma once
// A champions file in a directory of its own, and a game that keeps its table there.

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "game/ChampsFile.h"
#include "game/Game.h"
#include "support/Headless.h"

namespace zendrak::test {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

std::string readBytes(const std::string& path);
void writeBytes(const std::string& path, std::string_view bytes);

// One place as it lies in the file: name and score text, each padded with spaces.
std::string place(std::string_view name, std::string_view score);
// The five places of a new table.
std::string seededTable();

// Runs the scenario in a child process that cannot override file permissions (root drops to
// nobody first, unless keepRoot), and returns what it reports.
std::string inChild(const std::function<std::string()>& scenario, bool keepRoot = false);

// The message of the failure report the scenario ends in, or "no failure".
std::string failureOf(const std::function<void()>& scenario);

} // namespace zendrak::test
