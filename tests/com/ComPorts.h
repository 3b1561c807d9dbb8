#pragma once

#include <string>

// The ports of the suites that reach the block simulator through the
// system's own COM ports (the Windows build, run under Wine by
// scripts/wine-test.sh, or on a real Windows machine). The simulators run
// outside the test; the environment names their ports:
//   QB_TEST_PORT          a frozen simulator that answers ("\\.\COM1")
//   QB_TEST_SILENT_PORT   one that echoes and never answers
//   QB_TEST_HANGUP_PORT   one that closes its line at the first frame
//   QB_TEST_MISSING_PORT  a port that does not exist
// A test whose port is not named is skipped, saying which variable it needs.
namespace comtest {

// The port the variable names, or empty.
std::string PortFrom(const char* variable);

// True when the program runs on Wine rather than on Windows itself.
bool UnderWine();

// What Wine cannot show, by name, with the reason.
extern const char* const WineSharesComPorts;
extern const char* const WineHasNoModemLines;

} // namespace comtest

// Skips the test when the variable names no port; else sets port to it.
#define QB_NEED_PORT(port, variable)                                                               \
    const std::string port = comtest::PortFrom(variable);                                          \
    if (port.empty())                                                                              \
    GTEST_SKIP() << variable << " names no port"
