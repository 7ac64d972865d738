/*
 * Turns the signals that end a run into a number the host can poll: catch_signals installs the
 * handler, which stores the signal, and ending_signal reads it back.
 */
#include "host/io/signals.h"

#include <csignal>
#include <initializer_list>

namespace host {

namespace {

volatile std::sig_atomic_t asked_to_end = 0;

extern "C" void on_end_signal(int sig) {
    // A handler may do very little, so it only stores the number; a later signal replaces an
    // earlier one.
    asked_to_end = sig;
}

} // namespace

void catch_signals() {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(sig, on_end_signal);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

int ending_signal() {
    return asked_to_end;
}

const char* signal_name(int sig) {
    switch (sig) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    }
    return "a signal";
}

} // namespace host
