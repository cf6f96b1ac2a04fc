#include "ordinaryuser.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#ifdef Q_OS_UNIX

OrdinaryUser::OrdinaryUser()
{
    m_switched = geteuid() == 0 && seteuid(65534) == 0; // nobody
}

OrdinaryUser::~OrdinaryUser()
{
    if (m_switched && seteuid(0) != 0)
        qFatal("cannot get back the test's own user");
}

bool OrdinaryUser::isOrdinary() const
{
    return geteuid() != 0;
}

#else

OrdinaryUser::OrdinaryUser() = default;
OrdinaryUser::~OrdinaryUser() = default;

bool OrdinaryUser::isOrdinary() const
{
    return true;
}

#endif
