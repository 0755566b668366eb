// SPDX-License-Identifier: MIT
// Owns a set of spawn file actions and destroys it on destruction.
#pragma once

#include <spawn.h>
#include <sys/types.h>

class spawn_file_actions {
public:
    spawn_file_actions() : init_error_(posix_spawn_file_actions_init(&actions_)) {}
    spawn_file_actions(const spawn_file_actions&) = delete;
    spawn_file_actions& operator=(const spawn_file_actions&) = delete;
    ~spawn_file_actions()
    {
        if (init_error_ == 0)
            posix_spawn_file_actions_destroy(&actions_);
    }

    // False when the set could not be initialised; nothing may be added then.
    explicit operator bool() const { return init_error_ == 0; }
    // Why the set could not be initialised (ENOMEM), or 0.
    int init_error() const { return init_error_; }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

    // Each returns 0 or an error number, like the calls they wrap.
    int add_dup2(int fd, int new_fd)
    {
        return posix_spawn_file_actions_adddup2(&actions_, fd, new_fd);
    }
    int add_close(int fd) { return posix_spawn_file_actions_addclose(&actions_, fd); }
    // The child opens path onto fd; a failure of that open is the spawn's.
    int add_open(int fd, const char* path, int flags, mode_t mode = 0)
    {
        return posix_spawn_file_actions_addopen(&actions_, fd, path, flags, mode);
    }

private:
    posix_spawn_file_actions_t actions_;
    int init_error_;
};
