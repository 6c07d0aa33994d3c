// The main of every test program. GoogleTest's own main reports two outcomes
// as success that must not pass unseen: a run in which no test matched the
// filter (a renamed suite), and a run in which tests were skipped. The first
// fails here. For the second, a run without failures says so in one line,
// which CTest shows as "skipped", and each skipped test with its reason is
// added to the file that ORVALEN_SKIP_LOG names, for the test command's
// summary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// The program's name without folder and extension, on either host.
std::string ProgramName(const char* argv0) {
    std::string name = argv0 ? argv0 : "";
    name = name.substr(name.find_last_of("/\\") + 1);
    if (name.size() > 4 && name.ends_with(".exe")) name.resize(name.size() - 4);
    return name;
}

// The message of the test's skip, on one line.
std::string SkipReason(const testing::TestResult& result) {
    for (int i = 0; i < result.total_part_count(); ++i) {
        const testing::TestPartResult& part = result.GetTestPartResult(i);
        if (!part.skipped()) continue;
        std::string reason = part.message();
        for (char& c : reason) {
            if (c == '\n' || c == '\r' || c == '\t') c = ' ';
        }
        return reason.empty() ? "no reason given" : reason;
    }
    return "no reason given";
}

void ReportSkips(const testing::UnitTest& unit, const std::string& program) {
    std::ostringstream log;
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const testing::TestSuite& suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const testing::TestInfo& test = *suite.GetTestInfo(j);
            if (!test.should_run() || !test.result()->Skipped()) continue;
            log << program << '\t' << suite.name() << '.' << test.name() << '\t' << SkipReason(*test.result()) << '\n';
        }
    }
    // CTest's SKIP_REGULAR_EXPRESSION looks for this line; GoogleTest's own
    // "[  SKIPPED ]" lines also appear beside failures.
    std::cout << "Skipped " << unit.skipped_test_count() << " of " << unit.test_to_run_count()
              << " tests, none failed\n";
    if (const char* path = std::getenv("ORVALEN_SKIP_LOG"); path && *path) {
        // One write, so that test programs run at once do not mix lines.
        std::ofstream(path, std::ios::app | std::ios::binary) << log.str() << std::flush;
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::string program = ProgramName(argc > 0 ? argv[0] : nullptr);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (GTEST_FLAG_GET(list_tests)) return result;

    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    if (unit.test_to_run_count() == 0) {
        std::cout << "No test matches the filter \"" << GTEST_FLAG_GET(filter) << "\": nothing was tested.\n";
        return 1;
    }
    if (result == 0 && unit.skipped_test_count() > 0) ReportSkips(unit, program);
    return result;
}
