#pragma once

// Exit status of quenbor-cli.
enum TCliExit : int {
    ExitOk = 0,
    ExitNoAnswer = 1, // the block does not answer (the reason is on standard error)
    ExitUsage = 2,    // wrong usage (the usage is on standard error)
    ExitPort = 3,     // the port cannot be opened (named on standard error)
    ExitOutput = 4,   // the output cannot be written
};

constexpr const char* CliName = "quenbor-cli";
