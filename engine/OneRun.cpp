#include "OneRun.h"

#include "Product.h"
#include "Text.h"

#include <windows.h>
#include <stdexcept>

std::string AnotherRunMessage() {
    return std::string("Another setup or uninstall of ") + Product::Name +
           " is running. Wait until it ends, then try again.";
}

UniqueKernelHandle ClaimOneRun() {
    UniqueKernelHandle claim(CreateMutexW(nullptr, FALSE, Wide(Product::OneRunLock).c_str()));
    const DWORD error = GetLastError();
    if (claim && error != ERROR_ALREADY_EXISTS)
        return claim;
    if (claim || error == ERROR_ACCESS_DENIED)
        return {};
    throw std::runtime_error(std::string("Cannot make sure that no other setup or uninstall of ") +
                             Product::Name + " is running: " + SystemMessage(error) + ".");
}
