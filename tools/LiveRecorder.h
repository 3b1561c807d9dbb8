#pragma once

#include <cstdio>

class TCliLink;
namespace platform {
class StopSignals;
}

// What one recording polls, and when it ends. The channels are the first
// ChannelCount entries of the global ChannelSlots.
struct TLiveRun {
    int PeriodMs = 0;
    int ChannelCount = 0;
    long Count = 0;     // stop after this many polls; 0: no limit
    double Seconds = 0; // stop this long after the first poll; 0: no limit
    bool Stats = false; // print the statistics on standard error at the end
    bool Meta = false;  // the "#" lines around the CSV, as the windows record
};

// Records live data as the live data window polls it: the channel set-up
// (slot 0 to the operation time counter, slots 1..n to the channels), then
// a poll every period, measured from the end of one poll to the start of the
// next, with the set-up sent again first after the link came back. Writes
// through the recording core: the CSV header and one line per answered
// poll; a poll without an answer writes nothing. With Meta, the block's
// identification, working times and faults are read first and the "#"
// lines written around the CSV (a lost link gives a "# gap"). Ends on the
// count, the time or a stop signal, after the line of the poll under way.
// Returns the exit status: 1 when the block is not answering at the end or
// the port took no bytes, 4 when out could not be written.
int RunLive(TCliLink& link, const TLiveRun& run, platform::StopSignals& stop, std::FILE* out);
