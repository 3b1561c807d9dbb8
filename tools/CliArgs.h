#pragma once

#include <string>
#include <vector>

// The command line of quenbor-cli, parsed without touching the line, the
// store file or the terminal: a pure function from the words to the options.

enum class TCliCommand { None, Help, Ident, Times, Faults, Clear, Live, Ports };

// Where the port comes from: the store file, COM1..COM6 by index, or a path.
enum class TPortSource { StoreFile, ComIndex, Path };

struct TPortChoice {
    TPortSource Source = TPortSource::StoreFile;
    int ComIndex = 0; // 0 = COM1 .. 5 = COM6
    std::string Path;
};

// Limits of what the command line accepts.
constexpr int MinPeriodMs = 5;
constexpr int MaxPeriodMs = 50000;
constexpr int MinTimeoutMs = 1;
constexpr int MaxTimeoutMs = 1000;

struct TCliOptions {
    TCliCommand Command = TCliCommand::None;
    TPortChoice Port;
    int TimeoutMs = 0;  // input time-out of each try; 0: the link's own
    bool Trace = false; // every try of every exchange on standard error

    // clear
    bool ClearAll = false;
    std::vector<int> ClearIndexes; // fault indexes, in the order given

    // ports link COMn DEVICE
    bool PortsLink = false;
    int LinkComIndex = 0; // 0 = COM1 .. 5 = COM6
    std::string LinkDevice;

    // live
    int PeriodMs = 0; // 0: the store file's period
    bool HasChannels = false;
    std::vector<int> ChannelRows; // catalogue rows, in the order given
    double Seconds = 0;           // 0: no time limit
    long Count = 0;               // 0: no limit on the polls
    std::string Output;           // empty: standard output
    bool Stats = false;
    bool Meta = false; // the "#" lines of a recording around the CSV
};

// Parses the words after the program name. False on wrong usage, with a
// one-line reason in error (the list of channel names for an unknown one).
bool ParseCliArguments(const std::vector<std::string>& args, TCliOptions& options,
                       std::string& error);

// The text of --help.
const char* UsageText();
