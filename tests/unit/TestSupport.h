// Shared helpers of the native unit tests: a scratch folder per test and a
// collector for the messages the loader reports.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "movie/MovieLoader.h"
#include "movie/UserMessage.h"
#include "qmvwriter/QmvWriter.h"
#include "shell/Settings.h"

namespace testsupport {

inline std::vector<std::string>& Messages() {
    static std::vector<std::string> messages;
    return messages;
}

inline void CollectMessage(const char* text) {
    Messages().push_back(text);
}

// A fresh folder, removed again after the test; messages are collected
// instead of printed, and the process-wide movie state starts as at launch.
class MovieTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps runs of the same test side by side (several
        // builds tested at once) out of each other's folders.
        dir_ = std::filesystem::temp_directory_path() / (std::string("qmvtest_") + info->test_suite_name() + "_" +
                                                         info->name() + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        Messages().clear();
        previous_ = SetMessageSink(CollectMessage);
        ViewerSettings.PixelMax = 255;
        ViewerSettings.ImageMax = 255;
        ViewerSettings.ImageMin = 0;
        ShotNumber = 0;
    }
    void TearDown() override {
        SetMessageSink(previous_);
        std::filesystem::remove_all(dir_);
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
