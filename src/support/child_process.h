// SPDX-License-Identifier: MIT
// Owns a child process and waits for it on destruction, so that no child
// outlives its owner as a zombie.
#pragma once

#include <cerrno>
#include <sys/types.h>
#include <sys/wait.h>
#include <utility>

class child_process {
public:
    child_process() = default;
    explicit child_process(pid_t id) : id_(id) {}
    child_process(child_process&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
    child_process& operator=(child_process&& other) noexcept
    {
        if (this != &other) {
            wait();
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;
    ~child_process() { wait(); }

    pid_t id() const { return id_; }
    explicit operator bool() const { return id_ > 0; }

    // Waits until the child has ended and returns its wait status, or -1
    // when there is no child (or it cannot be waited for). A signal that
    // interrupts the wait does not abandon the child.
    int wait()
    {
        if (id_ <= 0)
            return -1;
        pid_t id = std::exchange(id_, 0);
        int status;
        while (waitpid(id, &status, 0) < 0) {
            if (errno != EINTR)
                return -1;
        }
        return status;
    }

    // Reaps the child if it has already ended, without waiting; true when
    // there is no child left to wait for.
    bool try_wait()
    {
        if (id_ <= 0)
            return true;
        int status;
        pid_t reaped = waitpid(id_, &status, WNOHANG);
        if (reaped == 0 || (reaped < 0 && errno == EINTR))
            return false;
        id_ = 0;
        return true;
    }

private:
    pid_t id_ = 0;
};
