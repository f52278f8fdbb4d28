// The viewer's two command tables, the guards (portable) and the handlers
// (Win32): a command in one and not the other would be refused or ignored
// without a word.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "shell/Commands.h"
#include "shell/Commands_win.h"

namespace {

TEST(CommandTables, GuardAndHandlerTablesListTheSameCommandsOnce) {
    std::vector<int> guarded = GuardedCommands();
    std::vector<int> handled = HandledCommands();
    ASSERT_FALSE(guarded.empty());
    std::sort(guarded.begin(), guarded.end());
    std::sort(handled.begin(), handled.end());
    EXPECT_EQ(std::adjacent_find(guarded.begin(), guarded.end()), guarded.end()) << "a command guarded twice";
    EXPECT_EQ(std::adjacent_find(handled.begin(), handled.end()), handled.end()) << "a command handled twice";
    EXPECT_EQ(guarded, handled);
    // The recent movies are one range beside both tables.
    for (int command : guarded) EXPECT_TRUE(command < cmd::Recent1 || command > cmd::RecentLast) << command;
}

}  // namespace
