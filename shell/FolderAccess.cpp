#include "InstallAccessories.h"

#include "KernelHandle.h"
#include "Text.h"

#include <windows.h>
#include <aclapi.h>
#include <memory>
#include <optional>
#include <sddl.h>
#include <stdexcept>

namespace {

// Owned by the administrators; full control for the system and the administrators; reading and running
// for users and for apps; nothing inherited from above; inherited by every folder and file inside.
const wchar_t ProtectedAccess[] =
    L"O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)(A;OICI;0x1200a9;;;AC)";

// Every right that changes a folder, what it holds or who may change it.
const ACCESS_MASK ChangeRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                                 FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                 GENERIC_ALL;

bool IsAdministrativeSid(PSID sid) {
    for (const WELL_KNOWN_SID_TYPE type : {WinLocalSystemSid, WinBuiltinAdministratorsSid})
        if (IsWellKnownSid(sid, type))
            return true;
    // The system's own TrustedInstaller service.
    UniqueLocalMemory trustedInstaller;
    return ConvertStringSidToSidW(L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",
                                  trustedInstaller.put()) &&
           EqualSid(sid, trustedInstaller.get());
}

// A folder's owner and access list, which point into its security descriptor.
struct TFolderAccess {
    UniqueLocalMemory Descriptor;
    PSID Owner = nullptr;
    PACL List = nullptr;
};

std::optional<TFolderAccess> ReadFolderAccess(const std::string& folder) {
    TFolderAccess access;
    if (GetNamedSecurityInfoW(Wide(folder).c_str(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &access.Owner, nullptr,
                              &access.List, nullptr, access.Descriptor.put()) != ERROR_SUCCESS)
        return std::nullopt;
    return access;
}

[[noreturn]] void FailToProtect(const std::string& folder, DWORD error) {
    throw std::runtime_error(
        "Setup cannot keep users who are not administrators from changing the folder \"" + folder +
        "\": " + SystemMessage(error) +
        ". Please choose a folder on a drive that keeps access lists (NTFS), such as one "
        "inside Program Files.");
}

} // namespace

void ProtectFolderForAllUsers(const std::string& Folder) {
    UniqueLocalMemory descriptor;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(ProtectedAccess, SDDL_REVISION_1,
                                                              descriptor.put(), nullptr))
        FailToProtect(Folder, GetLastError());
    PSID owner = nullptr;
    PACL list = nullptr;
    BOOL present = FALSE, defaulted = FALSE;
    GetSecurityDescriptorOwner(descriptor.get(), &owner, &defaulted);
    GetSecurityDescriptorDacl(descriptor.get(), &present, &list, &defaulted);
    std::wstring path = Wide(Folder);
    if (const DWORD error = SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT,
                                                  OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                                      PROTECTED_DACL_SECURITY_INFORMATION,
                                                  owner, nullptr, list, nullptr))
        FailToProtect(Folder, error);
}

std::function<void()> SaveFolderAccess(const std::string& Folder) {
    std::optional<TFolderAccess> access = ReadFolderAccess(Folder);
    if (!access)
        return [] {};
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(access->Descriptor.get(), &control, &revision);
    auto saved = std::make_shared<TFolderAccess>(std::move(*access));
    return [Folder, saved, control] {
        std::wstring path = Wide(Folder);
        // The entries it inherited are made again from the folder above.
        SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                  (control & SE_DACL_PROTECTED ? PROTECTED_DACL_SECURITY_INFORMATION
                                                               : UNPROTECTED_DACL_SECURITY_INFORMATION),
                              saved->Owner, nullptr, saved->List, nullptr);
    };
}

bool OnlyAdministratorsChange(const std::string& Folder) {
    const std::optional<TFolderAccess> access = ReadFolderAccess(Folder);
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
        if ((allowed->Mask & ChangeRights) && !IsAdministrativeSid(const_cast<DWORD*>(&allowed->SidStart)))
            return false;
    }
    return true;
}
