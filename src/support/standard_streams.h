// SPDX-License-Identifier: MIT
// Start-up and exit handling of the three standard descriptors.
#pragma once

// Occupies any of descriptors 0, 1 and 2 that the caller left closed, so
// that no file or pipe the program opens can land on them. A closed
// standard output is replaced by a read-only descriptor, so that writing to
// it still fails and is reported.
void reserve_standard_descriptors();

// Registers the exit check of standard output: however the program ends
// normally, buffered output is flushed and the descriptor closed, and a
// failure of either is reported as "write error" with exit status 1. Called
// before anything is written: it also gives standard output its buffer.
// False when the check cannot be registered, which can only be for want of
// memory; the caller then ends the program at once, since without the check
// a write error would pass unreported with status 0.
[[nodiscard]] bool check_stdout_at_exit();

// Flushes standard output ahead of any message on standard error. error()
// flushes it too, but drops the reason when that flush fails, and the
// stream's error indicator alone does not keep it; kept here, it lets the
// exit check report the failure with its description. Every report made
// after output may have been written calls this first.
void flush_standard_output();
