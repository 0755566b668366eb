// SPDX-License-Identifier: MIT
// An ordered set of names, compared with strcoll under the current
// LC_COLLATE: two names are one entry exactly when strcoll says they are
// equal. The set holds copies of its names and gives them back when it is
// destroyed.
#pragma once

class name_set {
public:
    name_set() = default;
    name_set(const name_set&) = delete;
    name_set& operator=(const name_set&) = delete;
    ~name_set();

    // Inserts a heap copy of name unless an equal name is present.
    void add_copy(const char* name);
    bool contains(const char* name) const;
    // Writes every name once, in ascending order, one per line.
    void print() const;

private:
    // Returns the name the set holds: name itself, or the equal one that
    // was there before.
    const char* insert(const char* name);
    void* root_ = nullptr;
};
