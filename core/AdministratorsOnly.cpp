/*
 * Builds, in the struct's own arrays, the Administrators and SYSTEM SIDs, an ACL with one
 * full-access entry for each, and a descriptor pointing at both. `attributes` then points at
 * `descriptor`, so every pointer inside stays good only while this object lives. owns compares an
 * object's owner with the SIDs make filled, so make must succeed first.
 */
#include "core/AdministratorsOnly.h"

bool AdministratorsOnly::make(BYTE aceFlags) {
    DWORD size = sizeof administrators;
    DWORD systemSize = sizeof system;
    auto* list = reinterpret_cast<PACL>(acl);
    // The steps run in order and stop at the first failure, leaving `attributes` unset. `acl`
    // holds just the ACL header and two allowed entries with SIDs of the largest size.
    if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size) ||
        !CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &systemSize) ||
        !InitializeAcl(list, sizeof acl, ACL_REVISION) ||
        !AddAccessAllowedAceEx(list, ACL_REVISION, aceFlags, GENERIC_ALL, administrators) ||
        !AddAccessAllowedAceEx(list, ACL_REVISION, aceFlags, GENERIC_ALL, system) ||
        !InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorOwner(&descriptor, administrators, FALSE) ||
        !SetSecurityDescriptorDacl(&descriptor, TRUE, list, FALSE)) {
        return false;
    }
    attributes = {sizeof attributes, &descriptor, FALSE};
    return true;
}

bool AdministratorsOnly::owns(HANDLE object, SE_OBJECT_TYPE type) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR found = nullptr;
    if (GetSecurityInfo(object, type, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr, &found) !=
        ERROR_SUCCESS) {
        return false;
    }
    // An object with no owner counts as not ours.
    const bool ours = owner != nullptr && (EqualSid(owner, administrators) || EqualSid(owner, system));
    // `owner` points into `found`, the descriptor GetSecurityInfo allocated, so the comparison
    // must come before this free.
    LocalFree(found);
    return ours;
}
