#pragma once
// The host's requests to stop, routed to one handler that gets a POSIX signal number:
// SIGINT, SIGTERM and SIGHUP on a POSIX host; on Win32, Ctrl-C and Ctrl-Break as SIGINT (2),
// a closed console window as SIGHUP (1), logging off and shutting down as SIGTERM (15).
// On POSIX the handler runs in signal context (async-signal-safe calls only), on Win32 on a
// thread of its own. The system ends a Win32 program a few seconds after a close, log-off
// or shutdown event; until then the event waits while `busy` answers true, so that a run
// under way can write its record.
void RouteStopSignals(void (*handler)(int signal), bool (*busy)());
