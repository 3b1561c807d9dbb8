#pragma once

// The signals that end the program from outside: SIGTERM (kill, logout),
// SIGHUP (its terminal closed), SIGINT (Ctrl+C) and SIGQUIT (Ctrl+\).
// Caught, each one only writes its number into a pipe, the one thing a
// signal handler can safely do; the program watches the pipe's read end in
// its event loop and ends as on Exit, then ends by the same signal so that
// whoever started it sees it.
namespace platform {

// Installs the handlers. False when the pipe or a handler could not be set
// up (the signals then keep their default action).
bool CatchTerminationSignals();
// The pipe's read end, readable once a signal came; -1 before
// CatchTerminationSignals.
int TerminationSignalFd();
// Takes one signal number from the pipe; 0 when none waits.
int TakeTerminationSignal();
// Gives the four signals their default action back: a second one while the
// program winds up ends it at once.
void ReleaseTerminationSignals();
// Ends the process by signo with its default action, without a core image.
// Returns only if the signal does not end it.
void EndBySignal(int signo);

} // namespace platform
