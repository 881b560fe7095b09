// The main of every kb_test program: GoogleTest's, and at the end one line for CTest
// (tests/gtest_groups.cmake): "kbtest: N of M cases skipped, none failed" when cases
// were skipped and none failed, so that a test of several cases is reported skipped
// only then, never over a failure. A filter that selects no case is a failure: a case
// renamed or gone since the tests were registered would otherwise pass unseen.
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    int status = RUN_ALL_TESTS();
    const ::testing::UnitTest &run = *::testing::UnitTest::GetInstance();
    if (run.test_to_run_count() == 0 && !::testing::GTEST_FLAG(list_tests)) {
        std::printf("kbtest: no case matches the filter\n");
        return 1;
    }
    if (status == 0 && run.skipped_test_count() > 0)
        std::printf("kbtest: %d of %d cases skipped, none failed\n", run.skipped_test_count(), run.test_to_run_count());
    return status;
}
