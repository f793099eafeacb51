// Root writes through any permission bits; tests of unwritable files and
// folders drop to an unprivileged user for their duration.
#pragma once

#include <unistd.h>

inline constexpr uid_t kNobody = 65534; // nobody, nogroup

class Unprivileged {
public:
    // The group too, so that neither owner nor group permissions apply.
    Unprivileged()
        : switched_(geteuid() == 0 && setegid(kNobody) == 0 && seteuid(kNobody) == 0)
    {
    }
    ~Unprivileged()
    {
        if (switched_ && (seteuid(0) != 0 || setegid(0) != 0))
            _exit(3); // the rest of the run would test the wrong thing
    }
    Unprivileged(const Unprivileged &) = delete;
    Unprivileged &operator=(const Unprivileged &) = delete;

private:
    bool switched_;
};
