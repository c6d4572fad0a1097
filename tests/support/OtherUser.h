#pragma once
// Files reached as a user who is not root. As root (CI, the development
// machines) permission bits mean nothing, so while an OtherUser lives this
// thread's file-system identity is the unprivileged "nobody" (setfsuid and
// setfsgid drop root's file capabilities with it). A test that is not run as
// root is a user already, and nothing changes.
//
//     OtherUser user;
//     ...   // the code under test meets the permission bits as a user does

#include <sys/fsuid.h>
#include <unistd.h>

class OtherUser {
public:
    static constexpr uid_t kNobody = 65534;

    OtherUser() {
        if (::geteuid() != 0)
            return;
        previousGroup_ = ::setfsgid(kNobody);
        previousUser_ = ::setfsuid(kNobody);
        // Asking with an id that is no one's tells the one in force.
        active_ = uid_t(::setfsuid(uid_t(-1))) == kNobody;
    }
    ~OtherUser() {
        if (::geteuid() != 0)
            return;
        ::setfsuid(previousUser_);
        ::setfsgid(previousGroup_);
    }
    OtherUser(const OtherUser&) = delete;
    OtherUser& operator=(const OtherUser&) = delete;

    // Whether the identity was changed (false when run as a user already).
    bool changed() const { return active_; }

private:
    int previousUser_ = 0;
    int previousGroup_ = 0;
    bool active_ = false;
};
