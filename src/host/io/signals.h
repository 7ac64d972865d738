// The signals a run meets from outside. SIGINT, SIGTERM, SIGHUP (the
// terminal went away) and SIGQUIT only ask the run to end: the host ends it
// at its next frame with status 128 + N and its outputs whole. A write to a
// closed pipe or past the file-size limit fails as a write error, said and
// with status 2, instead of killing the process over half-written files.
#pragma once

namespace host {

void catch_signals();
// The signal that asked the run to end, or 0.
int ending_signal();
// "SIGHUP" for SIGHUP: the names of the signals that end a run.
const char* signal_name(int sig);

} // namespace host
