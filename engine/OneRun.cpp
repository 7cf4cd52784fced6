#include "OneRun.h"

#include "InstallAccessories.h"
#include "Product.h"
#include "Text.h"

#include <windows.h>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <optional>
#include <sddl.h>
#include <stdexcept>

namespace {

// What the holder of a lock writes for a refused run to name it.
struct THolderRecord {
    DWORD ProcessId;
    wchar_t Program[1024];
    wchar_t User[257];
};

void UnmapView(void* view) noexcept {
    UnmapViewOfFile(view);
}
using UniqueView = UniqueHandle<NullHandleTraits<void*, UnmapView>>;

void DeleteBoundary(HANDLE boundary) noexcept {
    DeleteBoundaryDescriptor(boundary);
}
using UniqueBoundary = UniqueHandle<NullHandleTraits<HANDLE, DeleteBoundary>>;

[[noreturn]] void CannotClaim(DWORD error) {
    throw std::runtime_error(std::string("Cannot make sure that no other setup or uninstall of ") +
                             Product::Name + " is running: " + SystemMessage(error) + ".");
}

// Whose runs one lock keeps apart: the SID of its boundary, the name of its namespace (or, where there
// is none, of its objects), and the access list of all it makes, which lets in that SID alone.
struct TBoundary {
    std::vector<BYTE> Sid;
    std::wstring Name;
    UniqueLocalMemory Access;
};

TBoundary Boundary(PSID sid, const std::wstring& suffix, const std::wstring& trustee) {
    TBoundary boundary;
    const auto* bytes = static_cast<const BYTE*>(sid);
    boundary.Sid.assign(bytes, bytes + GetLengthSid(sid));
    boundary.Name = Wide(Product::OneRunLock) + L"." + suffix;
    const std::wstring access = L"D:P(A;;GA;;;" + trustee + L")";
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(access.c_str(), SDDL_REVISION_1,
                                                              boundary.Access.put(), nullptr))
        CannotClaim(GetLastError());
    return boundary;
}

TBoundary Administrators() {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &size))
        CannotClaim(GetLastError());
    return Boundary(sid, L"Administrators", L"BA");
}

// The user this run acts for: the thread's token when it impersonates, as IsAdministrator reads it.
TBoundary OwnUser() {
    UniqueKernelHandle token;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, token.put()) &&
        !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put()))
        CannotClaim(GetLastError());
    std::vector<BYTE> user(sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE);
    DWORD size = 0;
    if (!GetTokenInformation(token.get(), TokenUser, user.data(), static_cast<DWORD>(user.size()), &size))
        CannotClaim(GetLastError());
    const PSID sid = reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
    UniqueLocalMemory text;
    if (!ConvertSidToStringSidW(sid, reinterpret_cast<wchar_t**>(text.put())))
        CannotClaim(GetLastError());
    const std::wstring name = static_cast<const wchar_t*>(text.get());
    return Boundary(sid, name, name);
}

// The boundary's namespace, made or opened; none where the system makes no boundary descriptors (Wine,
// whose stub returns none and sets no error).
UniqueNamespace OpenNamespace(const TBoundary& boundary) {
    SetLastError(ERROR_SUCCESS);
    UniqueBoundary descriptor(CreateBoundaryDescriptorW(boundary.Name.c_str(), 0));
    if (!descriptor) {
        if (const DWORD error = GetLastError(); error != ERROR_SUCCESS)
            CannotClaim(error);
        return {};
    }
    HANDLE grown = descriptor.release();
    const BOOL added = AddSIDToBoundaryDescriptor(&grown, const_cast<BYTE*>(boundary.Sid.data()));
    descriptor.reset(grown);
    if (!added)
        CannotClaim(GetLastError());
    SECURITY_ATTRIBUTES security{sizeof security, boundary.Access.get(), FALSE};
    // A namespace goes with its last handle: one that another run let go of between the two calls is
    // made again.
    for (int attempt = 0;; ++attempt) {
        UniqueNamespace made(CreatePrivateNamespaceW(&security, descriptor.get(), boundary.Name.c_str()));
        if (made)
            return made;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            CannotClaim(GetLastError());
        UniqueNamespace opened(OpenPrivateNamespaceW(descriptor.get(), boundary.Name.c_str()));
        if (opened)
            return opened;
        const DWORD error = GetLastError();
        if (attempt == 10 || (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND))
            CannotClaim(error);
    }
}

// Names this process in a lock's record. A record that cannot be written only leaves a refused run
// without the name.
void RecordHolder(HANDLE holder) {
    const UniqueView view(MapViewOfFile(holder, FILE_MAP_WRITE, 0, 0, sizeof(THolderRecord)));
    if (!view)
        return;
    THolderRecord record{GetCurrentProcessId(), {}, {}};
    GetModuleFileNameW(nullptr, record.Program, static_cast<DWORD>(std::size(record.Program)));
    DWORD size = static_cast<DWORD>(std::size(record.User));
    if (!GetUserNameW(record.User, &size))
        record.User[0] = L'\0';
    std::memcpy(view.get(), &record, sizeof record);
}

// The sentence that names the holder, from the record beside its mutex; empty when there is none to read.
std::string HolderSentence(const std::wstring& mutexName) {
    const UniqueKernelHandle holder(OpenFileMappingW(FILE_MAP_READ, FALSE, (mutexName + L".Holder").c_str()));
    const UniqueView view(holder ? MapViewOfFile(holder.get(), FILE_MAP_READ, 0, 0, sizeof(THolderRecord))
                                 : nullptr);
    if (!view)
        return {};
    THolderRecord record;
    std::memcpy(&record, view.get(), sizeof record);
    record.Program[std::size(record.Program) - 1] = L'\0';
    record.User[std::size(record.User) - 1] = L'\0';
    if (record.ProcessId == 0)
        return {};
    try {
        return " It is \"" + Narrow(record.Program) + "\", process " + std::to_string(record.ProcessId) +
               ", run by " + Narrow(record.User) + ".";
    } catch (const std::exception&) {
        // A record that is no text names nobody.
        return {};
    }
}

// The boundary's lock for this run; none when another run holds it, with Refusal saying so.
std::optional<TOneRunLock> TakeLock(const TBoundary& boundary, std::string& refusal) {
    TOneRunLock lock;
    lock.Namespace = OpenNamespace(boundary);
    // Without private namespaces, a name of its own for each boundary in the namespace every session
    // shares, which any program may make first.
    const std::wstring name = lock.Namespace ? boundary.Name + L"\\Run" : L"Global\\" + boundary.Name;
    SECURITY_ATTRIBUTES security{sizeof security, boundary.Access.get(), FALSE};
    SetLastError(ERROR_SUCCESS);
    lock.Mutex.reset(CreateMutexW(&security, FALSE, name.c_str()));
    const DWORD error = GetLastError();
    if (!lock.Mutex)
        CannotClaim(error);
    if (error == ERROR_ALREADY_EXISTS) {
        refusal = std::string("Another setup or uninstall of ") + Product::Name +
                  " is running. Wait until it ends, then try again." + HolderSentence(name);
        return std::nullopt;
    }
    lock.Holder.reset(CreateFileMappingW(INVALID_HANDLE_VALUE, &security, PAGE_READWRITE, 0,
                                         sizeof(THolderRecord), (name + L".Holder").c_str()));
    if (lock.Holder)
        RecordHolder(lock.Holder.get());
    return lock;
}

std::string HandleText(HANDLE handle) {
    return std::to_string(reinterpret_cast<std::uintptr_t>(handle));
}

} // namespace

TOneRunClaim ClaimOneRun() {
    std::vector<TBoundary> boundaries;
    // An elevated run takes its user's lock too: the same person's runs for all users and for themselves
    // alone read and write the same HKEY_CURRENT_USER (the other mode's entry, which refuses a second
    // mode), so they must not run at once either.
    if (IsAdministrator())
        boundaries.push_back(Administrators());
    boundaries.push_back(OwnUser());
    TOneRunClaim claim;
    for (const TBoundary& boundary : boundaries) {
        std::optional<TOneRunLock> lock = TakeLock(boundary, claim.refusal_);
        if (!lock) {
            claim.locks_.clear();
            return claim;
        }
        claim.locks_.push_back(std::move(*lock));
    }
    return claim;
}

TOneRunClaim TOneRunClaim::Inheritable() const {
    const auto inheritable = [](HANDLE handle) -> HANDLE {
        HANDLE duplicate = nullptr;
        if (handle && !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &duplicate, 0, TRUE,
                                       DUPLICATE_SAME_ACCESS))
            throw std::runtime_error(
                "Cannot hand over to the uninstaller's copy: " + SystemMessage(GetLastError()) + ".");
        return duplicate;
    };
    TOneRunClaim handed;
    for (const TOneRunLock& lock : locks_) {
        TOneRunLock& copy = handed.locks_.emplace_back();
        copy.Namespace.reset(inheritable(lock.Namespace.get()));
        copy.Mutex.reset(inheritable(lock.Mutex.get()));
        copy.Holder.reset(inheritable(lock.Holder.get()));
    }
    return handed;
}

std::string TOneRunClaim::Argument() const {
    std::string text;
    for (const TOneRunLock& lock : locks_)
        text += (text.empty() ? "" : ",") + HandleText(lock.Namespace.get()) + ":" +
                HandleText(lock.Mutex.get()) + ":" + HandleText(lock.Holder.get());
    return text;
}

TOneRunClaim TOneRunClaim::Inherited(std::wstring_view Argument) {
    const std::wstring text(Argument);
    TOneRunClaim claim;
    for (const wchar_t* at = text.c_str(); *at;) {
        HANDLE handles[3] = {};
        for (HANDLE& handle : handles) {
            wchar_t* end = nullptr;
            handle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::wcstoull(at, &end, 10)));
            at = *end ? end + 1 : end;
        }
        TOneRunLock& lock = claim.locks_.emplace_back();
        lock.Namespace.reset(handles[0]);
        lock.Mutex.reset(handles[1]);
        lock.Holder.reset(handles[2]);
        if (lock.Holder)
            RecordHolder(lock.Holder.get());
    }
    return claim;
}
