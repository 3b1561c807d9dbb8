#pragma once

// Program entry: builds the windows, runs the message loop, and returns a
// non-zero exit code when an exception escapes start-up or the loop.
int RunApplication(int argc, char** argv);

constexpr int UnexpectedErrorExitCode = 1;
