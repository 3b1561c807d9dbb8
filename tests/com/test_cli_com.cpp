// quenbor-cli.exe on the system's COM ports, against simulators running
// outside the test (see ComPorts.h). The block's answers are set against
// what the Linux build of the tool printed for the same frozen simulator
// (files in QB_EXPECT_DIR: ident.txt, times.txt, faults.txt, live-header.txt).
// QB_CLI names the tool (a path without spaces).
#include "ComPorts.h"

#include "platform/PortName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// _popen captures only stdout, so stderr goes to this file in the current folder; each run
// overwrites it.
constexpr const char* ErrorFile = "cli-stderr.txt";

struct TRun {
    // Stays -1 when the command could not be started.
    int Exit = -1;
    std::string Out;
    std::string Err;
};

std::string Slurp(const std::string& path) {
    // A missing file gives empty text.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The console's line ends as the lines themselves.
std::string WithoutCarriageReturns(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// The tool QB_CLI names, else quenbor-cli.exe in the current folder.
std::string CliPath() {
    const char* path = std::getenv("QB_CLI");
    return path ? path : "quenbor-cli.exe";
}

TRun RunCli(const std::string& arguments) {
    TRun run;
    const std::string command = CliPath() + " " + arguments + " 2>" + ErrorFile;
    // Binary mode keeps the bytes as the tool wrote them; carriage returns are stripped
    // afterwards, from both stdout and the stderr file.
    std::FILE* pipe = ::_popen(command.c_str(), "rb");
    if (!pipe)
        return run;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.Out.append(buffer, n);
    // _pclose gives the command's exit status, which the tests compare with 0, 1, 2 and 3.
    run.Exit = ::_pclose(pipe);
    run.Out = WithoutCarriageReturns(run.Out);
    run.Err = WithoutCarriageReturns(Slurp(ErrorFile));
    return run;
}

// "COMn" for the "\\.\COMn" the variable names.
std::string ShortName(const std::string& port) {
    unsigned number = 0;
    // A name that does not parse fails the test but still returns a string, so the test carries
    // on.
    EXPECT_TRUE(platform::ParseComPortName(port, number)) << port;
    return "COM" + std::to_string(number);
}

std::string Expected(const char* file) {
    const char* dir = std::getenv("QB_EXPECT_DIR");
    // An unset QB_EXPECT_DIR gives empty text, which the callers treat as a reason to skip.
    return dir ? Slurp(std::string(dir) + "\\" + file) : "";
}

struct AnswerCase {
    const char* Name;
    const char* Command;
    const char* ExpectedFile;
};

class Answers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(Answers, AreWhatTheLinuxBuildPrintedForTheSameBlock) {
    QB_NEED_PORT(port, "QB_TEST_PORT");
    const std::string expected = Expected(GetParam().ExpectedFile);
    if (expected.empty())
        GTEST_SKIP() << "QB_EXPECT_DIR holds no " << GetParam().ExpectedFile;
    // The output must match the Linux build's output byte for byte once carriage returns are gone.
    const TRun run =
        RunCli(std::string(GetParam().Command) + " --port " + ShortName(port) + " --timeout 50");
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(run.Out, expected);
}

const AnswerCase AnswerCases[] = {
    {"Ident", "ident", "ident.txt"},
    {"Times", "times", "times.txt"},
    {"Faults", "faults", "faults.txt"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Answers, ::testing::ValuesIn(AnswerCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Cli, LiveCountRecordsOneLinePerPollUnderTheLinuxHeader) {
    QB_NEED_PORT(port, "QB_TEST_PORT");
    const std::string header = Expected("live-header.txt");
    if (header.empty())
        GTEST_SKIP() << "QB_EXPECT_DIR holds no live-header.txt";
    const TRun run =
        RunCli("live --count 5 --period 5 --port " + ShortName(port) + " --timeout 50");
    EXPECT_EQ(run.Exit, 0) << run.Err;
    std::istringstream lines(run.Out);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    // getline drops the newline, so it is put back before comparing with the file's full text.
    EXPECT_EQ(line + "\n", header);
    // Counts commas, so every data row must have as many fields as the header.
    const auto fields = [](const std::string& l) { return std::count(l.begin(), l.end(), ','); };
    int rows = 0;
    while (std::getline(lines, line)) {
        ++rows;
        EXPECT_EQ(fields(line), fields(header)) << line;
    }
    // One row per poll: --count 5 must give exactly five rows.
    EXPECT_EQ(rows, 5);
}

TEST(Cli, APortThatIsNotThereExits3AndSaysWhy) {
    QB_NEED_PORT(port, "QB_TEST_MISSING_PORT");
    const std::string name = ShortName(port);
    const TRun run = RunCli("ident --port " + name);
    EXPECT_EQ(run.Exit, 3);
    EXPECT_NE(run.Err.find("Port " + name + " does not exist or, is already used."),
              std::string::npos)
        << run.Err;
    // Besides the short COMn form, the full name the variable holds must appear, followed by ": ".
    EXPECT_NE(run.Err.find(port + ": "), std::string::npos) << run.Err;
}

TEST(Cli, ABlockThatDoesNotAnswerExits1WithThePopUpText) {
    QB_NEED_PORT(port, "QB_TEST_SILENT_PORT");
    // A 5 ms timeout keeps the wait on the silent simulator short.
    const TRun run = RunCli("ident --timeout 5 --port " + ShortName(port));
    EXPECT_EQ(run.Exit, 1);
    EXPECT_NE(run.Err.find("Data not coming from the electronic block."), std::string::npos)
        << run.Err;
}

TEST(Cli, ThePortDoctorSaysItIsNotAvailableHere) {
    // Needs no simulator: on this build the ports command exits with 2.
    const TRun run = RunCli("ports");
    EXPECT_EQ(run.Exit, 2);
    EXPECT_NE(run.Err.find("not available"), std::string::npos) << run.Err;
}

TEST(Cli, WrongUsageExits2WithTheUsage) {
    const TRun run = RunCli("--no-such-option");
    EXPECT_EQ(run.Exit, 2);
    // The usage text names the tool.
    EXPECT_NE(run.Err.find("quenbor-cli"), std::string::npos) << run.Err;
}

} // namespace
