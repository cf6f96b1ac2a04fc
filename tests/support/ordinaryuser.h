#pragma once

// Runs as an ordinary user for its lifetime when the tests run as root, whom
// file permissions do not stop. The one place where tests change their user;
// on Windows the tests' account is taken as it is.
class OrdinaryUser
{
public:
    OrdinaryUser();
    ~OrdinaryUser();
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

    bool isOrdinary() const;

private:
    bool m_switched = false;
};
