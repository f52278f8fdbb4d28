// Entry of the Windows tests, run under Wine. Every test starts from an
// empty settings key; the prefix is a throwaway one made by the test script.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
