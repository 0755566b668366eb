// SPDX-License-Identifier: MIT
// Runs a program to completion and captures what it did, for tests that
// check the real binary end to end.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

struct run_options {
    // The child's whole environment: tests start from nothing but what the
    // case sets, so the machine's own locale variables cannot leak in.
    std::vector<std::string> env;
    std::string stdin_data;
    // Standard input closed instead of a pipe of stdin_data.
    bool close_stdin = false;
    // Standard output redirected to this file instead of captured.
    std::optional<std::string> stdout_path;
    bool close_stdout = false;
    bool ignore_sigpipe = false;
    std::optional<std::string> working_dir;
    // Seconds after which the child is killed, so that a run that hangs
    // fails its test instead of holding up the suite; 0 for no limit.
    int timeout_seconds = 0;
};

struct run_result {
    int status = -1;         // exit status, or -1 when ended by a signal
    int signal = 0;          // the signal that ended it, or 0
    bool timed_out = false;  // killed after the run's timeout
    std::string out;
    std::string err;
};

run_result run_program(const std::vector<std::string>& argv, const run_options& options = {});

// Marks every descriptor of this test process above standard error
// close-on-exec, so that the programs it runs start with the three standard
// ones alone and a descriptor limit leaves them exactly the room the test
// says (a test runner may hand down a log file or a pipe of its own).
void hand_down_standard_descriptors_only();

// Renders a result so that a failing assertion explains itself.
std::ostream& operator<<(std::ostream& stream, const run_result& result);

// The production binary and the fixture-rooted test binary.
inline const char* locale_binary() { return LOCALE_BINARY; }
inline const char* fixture_binary() { return LOCALE_FIXTURE_BINARY; }
// The fixture binary as it is built for a target whose atomics are not
// lock-free: its charmap listing starts no worker processes.
inline const char* unshared_fixture_binary() { return LOCALE_UNSHARED_FIXTURE_BINARY; }

// Convenience: the production binary with the given operands and environment.
run_result run_locale(const std::vector<std::string>& args,
                      const std::vector<std::string>& env = {});
// The fixture binary rooted at root.
run_result run_fixture(const std::string& root, const std::vector<std::string>& args,
                       std::vector<std::string> env = {});
