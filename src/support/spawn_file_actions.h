// SPDX-License-Identifier: MIT
// Owns a set of spawn file actions and destroys it on destruction.
#pragma once

#include <spawn.h>

class spawn_file_actions {
public:
    spawn_file_actions() { ready_ = posix_spawn_file_actions_init(&actions_) == 0; }
    spawn_file_actions(const spawn_file_actions&) = delete;
    spawn_file_actions& operator=(const spawn_file_actions&) = delete;
    ~spawn_file_actions()
    {
        if (ready_)
            posix_spawn_file_actions_destroy(&actions_);
    }

    // False when the set could not be initialised; nothing may be added then.
    explicit operator bool() const { return ready_; }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

    // Each returns 0 or an error number, like the calls they wrap.
    int add_dup2(int fd, int new_fd)
    {
        return posix_spawn_file_actions_adddup2(&actions_, fd, new_fd);
    }
    int add_close(int fd) { return posix_spawn_file_actions_addclose(&actions_, fd); }

private:
    posix_spawn_file_actions_t actions_;
    bool ready_ = false;
};
