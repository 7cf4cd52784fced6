#pragma once

#include "KernelHandle.h"

#include <windows.h>
#include <string>
#include <string_view>
#include <vector>

// Setup and the uninstaller run one at a time: two runs would change the same folder and entry. Each
// holds the claim for as long as it runs.
//
// The claim is a mutex in a private namespace whose boundary holds one SID: the administrators' for an
// elevated run, so that elevated runs exclude each other across sessions and users, and the user's own
// for the same user's runs for themselves alone. Only a token with that SID in force can make such a
// namespace, so no other user can make the object first and block those runs.

// A private namespace, closed by ClosePrivateNamespace.
inline void ClosePrivateNamespaceHandle(HANDLE handle) noexcept {
    ClosePrivateNamespace(handle, 0);
}
using UniqueNamespace = UniqueHandle<NullHandleTraits<HANDLE, ClosePrivateNamespaceHandle>>;

// One boundary's part of the claim: its namespace (none where the system makes no private namespaces),
// the mutex, and the record of who holds it.
struct TOneRunLock {
    UniqueNamespace Namespace;
    UniqueKernelHandle Mutex;
    UniqueKernelHandle Holder;
};

class TOneRunClaim {
  public:
    // Held: the run may go on.
    explicit operator bool() const { return !locks_.empty(); }

    // Of a claim that another run holds: what this run says before it ends, having changed nothing, with
    // the holder's process, program and user when the system can tell.
    const std::string& Refusal() const { return refusal_; }

    // For the uninstaller's copy, which holds the claim until it ends: handles to the same objects that a
    // child process inherits, and their values for its command line.
    TOneRunClaim Inheritable() const;
    std::string Argument() const;

    // In the copy: the claim that Argument handed over, recorded as held by this process now.
    static TOneRunClaim Inherited(std::wstring_view Argument);

  private:
    friend TOneRunClaim ClaimOneRun();
    std::vector<TOneRunLock> locks_;
    std::string refusal_;
};

// The claim, or a refused one while another setup or uninstall holds it. Raises a message for the user
// when it cannot be made.
TOneRunClaim ClaimOneRun();
