// The help page lies beside the program and is opened by whatever browser
// the system has: it must be valid HTML and carry everything it shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

const std::string kPage = std::string(QMV_SOURCE_DIR) + "/resources/man/dazuzer.html";

TEST(HelpPage, TidyFindsNoErrors) {
    const std::string command = "tidy -errors -quiet '" + kPage + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string report;
    char chunk[256];
    while (size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) report.append(chunk, n);
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << report;
    // 0: clean, 1: warnings only, 2: errors; 127: tidy is missing.
    EXPECT_LT(WEXITSTATUS(status), 2) << report;
    EXPECT_EQ(report, "");
}

TEST(HelpPage, NeedsNothingFromElsewhere) {
    std::ifstream in(kPage, std::ios::binary);
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    const std::string page = text.str();
    ASSERT_NE(page.find("</html>"), std::string::npos);
    for (const char* outside : {"http:", "https:", "file:", "//", "src=", "url(", "@import", "<link", "<script"})
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    // Links stay inside the page.
    for (size_t at = page.find("href=\""); at != std::string::npos; at = page.find("href=\"", at + 1))
        EXPECT_EQ(page[at + 6], '#') << page.substr(at, 40);
}

}  // namespace
