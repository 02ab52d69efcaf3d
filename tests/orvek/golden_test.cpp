// Golden runs of the real orvek binary. Each folder under golden/orvek holds
// the input files, `args` (one argument a line) and optionally `stdin`; its
// `expect` folder holds every file the run must create, byte for byte, plus
// `console` (standard output, with the build date and free-memory figure
// masked), `status` and, when the run writes any, `stderr`.
// HC11_UPDATE_GOLDEN=1 rewrites the expect folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <map>
#include <set>

#include "testutil.h"

namespace fs = std::filesystem;
using testutil::readfile;

namespace {

std::string mask(const std::string &console) {
    static const std::regex date(R"(Cross assembler Ver1\.00 \([A-Z][a-z]{2} [ 0-9]\d \d{4}\))");
    static const std::regex freemem(R"(\t\t\t\d+ bytes free)");
    std::string s = std::regex_replace(console, date, "Cross assembler Ver1.00 (DATE)");
    return std::regex_replace(s, freemem, "\t\t\tN bytes free");
}

std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> v;
    size_t start = 0;
    while (start < text.size()) {
        size_t e = text.find('\n', start);
        if (e == std::string::npos) e = text.size();
        v.push_back(text.substr(start, e - start));
        start = e + 1;
    }
    return v;
}

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, MatchesExpectedFiles) {
    fs::path dir = fs::path(GOLDEN_DIR) / "orvek" / GetParam();
    testutil::TempDir tmp;
    std::set<std::string> inputs;
    std::map<std::string, fs::path> origin;
    for (auto &e : fs::directory_iterator(dir)) {
        std::string n = e.path().filename().string();
        if (n == "args" || n == "stdin" || n == "expect" || n == "inputs") continue;
        origin[n] = e.path();
    }
    // Sources that several cases share stand once in the sources folder.
    if (fs::exists(dir / "inputs"))
        for (const auto &n : lines(readfile((dir / "inputs").string())))
            origin[n] = fs::path(GOLDEN_DIR) / "orvek" / "sources" / n;
    for (auto &[n, from] : origin) {
        fs::copy(from, fs::path(tmp.path()) / n, fs::copy_options::recursive);
        inputs.insert(n);
    }
    auto args = lines(readfile((dir / "args").string()));
    std::string input = fs::exists(dir / "stdin") ? readfile((dir / "stdin").string()) : "";
    auto r = testutil::run(ORVEK_BIN, args, tmp.path(), input);

    std::map<std::string, std::string> got;
    for (auto &e : fs::directory_iterator(tmp.path())) {
        std::string n = e.path().filename().string();
        if (!inputs.count(n) && e.is_regular_file()) got[n] = readfile(e.path().string());
    }
    got["console"] = mask(r.out);
    // Standard error carries the FILE:LINE messages of -e, and nothing otherwise.
    if (!r.err.empty()) got["stderr"] = r.err;
    got["status"] = std::to_string(r.status) + "\n";

    fs::path expect = dir / "expect";
    if (std::getenv("HC11_UPDATE_GOLDEN")) {
        fs::remove_all(expect);
        fs::create_directories(expect);
        for (auto &[n, content] : got) testutil::writefile((expect / n).string(), content);
        return;
    }
    std::map<std::string, std::string> want;
    for (auto &e : fs::directory_iterator(expect)) want[e.path().filename().string()] = readfile(e.path().string());
    for (auto &[n, content] : want) {
        ASSERT_TRUE(got.count(n)) << GetParam() << ": the run did not create " << n;
        EXPECT_EQ(got[n], content) << GetParam() << ": " << n << " differs";
    }
    for (auto &[n, content] : got) EXPECT_TRUE(want.count(n)) << GetParam() << ": unexpected file " << n;
    for (const auto &n : inputs) {
        if (fs::is_regular_file(origin[n])) {
            EXPECT_EQ(readfile(tmp.file(n)), readfile(origin[n].string())) << GetParam() << ": input " << n << " changed";
        }
    }
}

std::vector<std::string> cases() {
    std::vector<std::string> v;
    for (auto &e : fs::directory_iterator(fs::path(GOLDEN_DIR) / "orvek"))
        if (e.is_directory() && e.path().filename() != "sources") v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

INSTANTIATE_TEST_SUITE_P(Orvek, Golden, ::testing::ValuesIn(cases()),
                         [](const auto &info) {
                             std::string n = info.param;
                             for (char &c : n)
                                 if (!isalnum((unsigned char)c)) c = '_';
                             return n;
                         });

}  // namespace
