// The main of the test programs that hold several test files. ctest runs such a program once for each
// of its files, with --test_file=tests/<folder>/<name>.cpp: only that file's tests run, each file in a
// process of its own as if it were a program of its own. Without the option every test runs; with
// --gtest_filter as well, the filter decides.

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view FILE_OPTION = "--test_file=";

bool path_ends_with(std::string_view path, std::string_view tail)
{
    if (path.size() < tail.size() || path.substr(path.size() - tail.size()) != tail) {
        return false;
    }
    return path.size() == tail.size() || path[path.size() - tail.size() - 1] == '/';
}

// The filter that runs exactly the tests of the file, or an empty text (with the reason printed) when
// the file has none or shares a test's full name with another file of the program.
std::string file_filter(std::string_view file)
{
    std::map<std::string, std::string> files_by_name;
    std::vector<std::string> names;
    bool shared = false;
    testing::UnitTest* tests = testing::UnitTest::GetInstance();
    for (int s = 0; s < tests->total_test_suite_count(); ++s) {
        const testing::TestSuite* suite = tests->GetTestSuite(s);
        for (int t = 0; t < suite->total_test_count(); ++t) {
            const testing::TestInfo* info = suite->GetTestInfo(t);
            std::string name = std::string(info->test_suite_name()) + "." + info->name();
            std::string from = info->file() ? info->file() : "";
            auto [at, added] = files_by_name.emplace(name, from);
            bool here = path_ends_with(from, file);
            if (!added && at->second != from && (here || path_ends_with(at->second, file))) {
                std::fprintf(stderr, "test: %s is defined in both %s and %s\n", name.c_str(),
                    at->second.c_str(), from.c_str());
                shared = true;
            }
            if (here) {
                names.push_back(name);
            }
        }
    }
    if (shared) {
        return {};
    }
    if (names.empty()) {
        std::fprintf(stderr, "test: this program has no tests from %.*s\n", int(file.size()), file.data());
        return {};
    }
    std::string filter;
    for (const std::string& name : names) {
        filter += filter.empty() ? "" : ":";
        filter += name;
    }
    return filter;
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    std::string_view file;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.substr(0, FILE_OPTION.size()) == FILE_OPTION) {
            file = arg.substr(FILE_OPTION.size());
        } else {
            std::fprintf(stderr, "test: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    // A filter of one's own (or a death test's, which runs its test again in a child) holds over the file's.
    if (!file.empty() && GTEST_FLAG_GET(filter) == "*") {
        std::string filter = file_filter(file);
        if (filter.empty()) {
            return 1;
        }
        GTEST_FLAG_SET(filter, filter);
    }
    return RUN_ALL_TESTS();
}
