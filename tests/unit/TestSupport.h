// Shared helpers of the native unit tests: a scratch folder per test and a
// collector for the messages the loader reports.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "StandAlone.h"
#include "base/UserMessage.h"
#include "qmvwriter/QmvWriter.h"

namespace testsupport {

inline std::vector<std::string>& Messages() {
    static std::vector<std::string> messages;
    return messages;
}

inline void CollectMessage(const char* text) {
    Messages().push_back(text);
}

// A fresh folder, removed again after the test; messages are collected
// instead of printed, and the process-wide state starts as at launch.
class MovieTest : public StandAloneTest {
protected:
    void SetUp() override {
        StandAloneTest::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Named after the process too: the same test may run at the same
        // time in another process (the shuffled run beside the single ones,
        // or another build's tests).
        dir_ = std::filesystem::temp_directory_path() /
               ("qmvtest_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        Messages().clear();
        previous_ = SetMessageSink(CollectMessage);
    }
    void TearDown() override {
        SetMessageSink(previous_);
        std::filesystem::remove_all(dir_);
        StandAloneTest::TearDown();
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    std::string Write(const std::string& name, const qmvwriter::Bytes& bytes) const {
        const std::string path = Path(name);
        EXPECT_TRUE(qmvwriter::WriteFile(path, bytes));
        return path;
    }

    std::filesystem::path dir_;
    MessageSink previous_ = nullptr;
};

}  // namespace testsupport
