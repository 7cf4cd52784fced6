#include "InstallAccessories.h"

#include "KernelHandle.h"
#include "Text.h"

#include <windows.h>
#include <aclapi.h>
#include <optional>
#include <sddl.h>
#include <vector>

namespace {

// Owned by the administrators; full control for the system and the administrators; reading and running
// for users and for apps; nothing inherited from above; inherited by every folder and file inside.
const wchar_t ProtectedAccess[] =
    L"O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)(A;OICI;0x1200a9;;;AC)";

// Every right that changes a folder, what it holds or who may change it.
const ACCESS_MASK ChangeRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                                 FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                 GENERIC_ALL;

// The rights on a folder that let one delete or rename what it holds, directly or by granting oneself.
const ACCESS_MASK RemoveChildRights = FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER | GENERIC_ALL;

// The account this process runs as.
std::optional<std::vector<BYTE>> OwnUser() {
    UniqueKernelHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put()))
        return std::nullopt;
    std::vector<BYTE> user(sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE);
    DWORD size = 0;
    if (!GetTokenInformation(token.get(), TokenUser, user.data(), static_cast<DWORD>(user.size()), &size))
        return std::nullopt;
    return user;
}

// The system, the administrators, TrustedInstaller, and the account of this run when it is an
// administrator's in force: what that account owns, no standard user can change.
bool IsAdministrativeSid(PSID sid) {
    for (const WELL_KNOWN_SID_TYPE type : {WinLocalSystemSid, WinBuiltinAdministratorsSid})
        if (IsWellKnownSid(sid, type))
            return true;
    UniqueLocalMemory trustedInstaller;
    if (ConvertStringSidToSidW(L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",
                               trustedInstaller.put()) &&
        EqualSid(sid, trustedInstaller.get()))
        return true;
    if (!IsAdministrator())
        return false;
    const std::optional<std::vector<BYTE>> user = OwnUser();
    return user && EqualSid(sid, reinterpret_cast<const TOKEN_USER*>(user->data())->User.Sid);
}

// A folder's owner and access list, which point into its security descriptor.
struct TFolderAccess {
    UniqueLocalMemory Descriptor;
    PSID Owner = nullptr;
    PACL List = nullptr;
};

// Read from the folder itself: of a link, the link's own, which decides who may remove it.
std::optional<TFolderAccess> ReadFolderAccess(const std::string& folder) {
    const UniqueFileHandle handle(CreateFileW(
        Wide(folder).c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    TFolderAccess access;
    if (!handle || GetSecurityInfo(handle.get(), SE_FILE_OBJECT,
                                   OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &access.Owner,
                                   nullptr, &access.List, nullptr, access.Descriptor.put()) != ERROR_SUCCESS)
        return std::nullopt;
    return access;
}

// Whether only administrative accounts own the folder and hold any of Rights on it.
bool OnlyAdministratorsHold(const std::string& folder, ACCESS_MASK rights) {
    const std::optional<TFolderAccess> access = ReadFolderAccess(folder);
    // The owner may always change the access list; no list at all lets everyone do everything.
    if (!access || !access->Owner || !IsAdministrativeSid(access->Owner) || !access->List)
        return false;
    const PACL list = access->List;
    for (DWORD index = 0; index < list->AceCount; ++index) {
        void* entry = nullptr;
        if (!GetAce(list, index, &entry))
            return false;
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        if (header->AceType == ACCESS_DENIED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE))
            continue;
        // Kinds of entries that setup never makes are not taken on trust.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE)
            return false;
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        if ((allowed->Mask & rights) && !IsAdministrativeSid(const_cast<DWORD*>(&allowed->SidStart)))
            return false;
    }
    return true;
}

} // namespace

bool CreateFolderForAllUsers(const std::string& Folder) {
    UniqueLocalMemory descriptor;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(ProtectedAccess, SDDL_REVISION_1,
                                                              descriptor.put(), nullptr))
        return false;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
    return CreateDirectoryW(Wide(Folder).c_str(), &attributes);
}

bool OnlyAdministratorsChange(const std::string& Folder) {
    return OnlyAdministratorsHold(Folder, ChangeRights);
}

bool OnlyAdministratorsRemoveFrom(const std::string& Folder) {
    return OnlyAdministratorsHold(Folder, RemoveChildRights);
}
