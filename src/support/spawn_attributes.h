// SPDX-License-Identifier: MIT
// Owns a set of spawn attributes and destroys it on destruction.
#pragma once

#include <signal.h>
#include <spawn.h>

class spawn_attributes {
public:
    spawn_attributes() : init_error_(posix_spawnattr_init(&attributes_)) {}
    spawn_attributes(const spawn_attributes&) = delete;
    spawn_attributes& operator=(const spawn_attributes&) = delete;
    ~spawn_attributes()
    {
        if (init_error_ == 0)
            posix_spawnattr_destroy(&attributes_);
    }

    // False when the set could not be initialised; nothing may be set then.
    explicit operator bool() const { return init_error_ == 0; }
    // Why the set could not be initialised (ENOMEM), or 0.
    int init_error() const { return init_error_; }
    const posix_spawnattr_t* get() const { return &attributes_; }

    // Each returns 0 or an error number, like the calls they wrap.
    int set_flags(short flags) { return posix_spawnattr_setflags(&attributes_, flags); }
    int set_signal_default(const sigset_t& signals)
    {
        return posix_spawnattr_setsigdefault(&attributes_, &signals);
    }
    int set_signal_mask(const sigset_t& signals)
    {
        return posix_spawnattr_setsigmask(&attributes_, &signals);
    }

private:
    posix_spawnattr_t attributes_;
    int init_error_;
};
