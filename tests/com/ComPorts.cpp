/*
 * Reads the port names the test suites get from the environment, tells Wine from Windows, and
 * holds the reasons given when a test cannot show something under Wine.
 */
#include "ComPorts.h"

#include <cstdlib>
#include <windows.h>

namespace comtest {

const char* const WineSharesComPorts =
    "Wine does not enforce the exclusive open of a COM port: a second open succeeds";
const char* const WineHasNoModemLines =
    "under Wine the port is a pseudo-terminal, which refuses the modem-line query, so "
    "GetCommModemStatus fails";

std::string PortFrom(const char* variable) {
    const char* value = std::getenv(variable);
    // An unset variable and an empty one both give empty text, so either way the test is skipped.
    return value ? value : "";
}

bool UnderWine() {
    // Wine's ntdll exports its version; Windows' does not.
    const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

} // namespace comtest
