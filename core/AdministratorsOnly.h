// A descriptor that lets Administrators and SYSTEM alone at an object and
// names Administrators its owner: what the program's run lock and its
// records key are made with, since the program runs as administrator and
// anything a user can make or change is a stranger's. And the check that an
// object found made already is theirs.
#pragma once

#include <windows.h>
#include <aclapi.h>

struct AdministratorsOnly {
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    BYTE system[SECURITY_MAX_SID_SIZE];
    BYTE acl[2 * (sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE) + sizeof(ACL)];
    SECURITY_DESCRIPTOR descriptor;
    SECURITY_ATTRIBUTES attributes;

    // `aceFlags` are the entries' inheritance (CONTAINER_INHERIT_ACE for a
    // registry key, whose subkeys get it). False when it can't be made.
    bool make(BYTE aceFlags = 0);

    // Whether `object`'s owner is Administrators or SYSTEM.
    bool owns(HANDLE object, SE_OBJECT_TYPE type);
};
