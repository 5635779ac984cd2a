#include "config/privatefile.h"

#include <QDir>

#include <memory>
#include <vector>

#include <windows.h>

#include <aclapi.h>
#include <io.h>

namespace config
{

namespace
{

// The user this process runs as.
std::vector<BYTE> currentUser()
{
    HANDLE token = nullptr;
    std::vector<BYTE> user;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return user;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> info(size);
    if (size && GetTokenInformation(token, TokenUser, info.data(), size, &size)) {
        const PSID sid = reinterpret_cast<TOKEN_USER *>(info.data())->User.Sid;
        user.assign(static_cast<BYTE *>(sid), static_cast<BYTE *>(sid) + GetLengthSid(sid));
    }
    CloseHandle(token);
    return user;
}

bool isWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type)
{
    BYTE known[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof known;
    return CreateWellKnownSid(type, nullptr, known, &size) && EqualSid(sid, known);
}

} // namespace

namespace
{

// Whether an allowed entry of the access list lets anyone but the owner, this user or the system's own
// accounts reach the data.
bool othersMayAccess(PSID owner, PACL dacl)
{
    if (!dacl) return true; // no access list: everyone may
    std::vector<BYTE> user = currentUser();
    const DWORD reachesTheData = FILE_READ_DATA | FILE_WRITE_DATA | FILE_APPEND_DATA | GENERIC_READ |
                                 GENERIC_WRITE | GENERIC_ALL | WRITE_DAC | WRITE_OWNER;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void *ace = nullptr;
        if (!GetAce(dacl, i, &ace)) return true;
        const auto *header = static_cast<ACE_HEADER *>(ace);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE)) continue;
        const auto *allowed = static_cast<ACCESS_ALLOWED_ACE *>(ace);
        if (!(allowed->Mask & reachesTheData)) continue;
        const PSID sid = const_cast<DWORD *>(&allowed->SidStart);
        if ((owner && EqualSid(sid, owner)) || (!user.empty() && EqualSid(sid, user.data())) ||
            isWellKnown(sid, WinLocalSystemSid) || isWellKnown(sid, WinBuiltinAdministratorsSid))
            continue;
        return true;
    }
    return false;
}

} // namespace

bool othersMayAccess(const QString &path)
{
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetNamedSecurityInfoW(QDir::toNativeSeparators(path).toStdWString().c_str(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr, &dacl,
                              nullptr, &sd) != ERROR_SUCCESS)
        return true; // what cannot be checked is not taken for private
    const std::unique_ptr<void, decltype(&LocalFree)> freed(sd, &LocalFree);
    return othersMayAccess(owner, dacl);
}

void makePrivate(QFileDevice &file)
{
    std::vector<BYTE> user = currentUser();
    if (user.empty() || file.handle() < 0) return;
    const HANDLE open = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    const HANDLE h =
        ReOpenFile(open, WRITE_DAC | READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
    if (h == INVALID_HANDLE_VALUE) return;
    const std::unique_ptr<void, decltype(&CloseHandle)> closed(h, &CloseHandle);
    // A file that is private already (the usual case: it inherits the user's own folder's list) keeps its
    // list.
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                        nullptr, &dacl, nullptr, &sd) == ERROR_SUCCESS) {
        const std::unique_ptr<void, decltype(&LocalFree)> freed(sd, &LocalFree);
        if (!othersMayAccess(owner, dacl)) return;
    }
    // Otherwise a list of its own (nothing inherited from the folder) with one entry: this user, all rights.
    EXPLICIT_ACCESS_W entry{};
    entry.grfAccessPermissions = FILE_ALL_ACCESS;
    entry.grfAccessMode = SET_ACCESS;
    entry.grfInheritance = NO_INHERITANCE;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = TRUSTEE_IS_USER;
    entry.Trustee.ptstrName = reinterpret_cast<LPWSTR>(user.data());
    PACL acl = nullptr;
    if (SetEntriesInAclW(1, &entry, nullptr, &acl) == ERROR_SUCCESS) {
        SetSecurityInfo(h, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                        nullptr, nullptr, acl, nullptr);
        LocalFree(acl);
    }
}

} // namespace config
