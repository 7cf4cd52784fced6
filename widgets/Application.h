#pragma once

#include "ComScope.h"

#include <windows.h>
#include <functional>
#include <optional>
#include <string>

// The message of an exception as the default error handler shows it: a final "." is added when the last
// character sorts above ".".
std::string ErrorMessageText(const std::string& message);

// The application object: COM and the common controls for the UI thread, the title, the message loop
// and the default error handler that every window procedure hands its exceptions to.
class TApplication {
  public:
    TApplication() = default;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    void Initialize();

    // Runs the message loop until Terminate.
    void Run();
    // Hands one message of a message loop on: to the dialog keyboard handling, or to its window.
    void Dispatch(MSG& message);
    // The loop ends after the current message.
    void Terminate();

    // Paints and answers the system while the UI thread is busy: dispatches the pending messages, and
    // drops the keyboard and mouse input meant for the program's windows.
    void ProcessMessagesWithoutInput();

    // Shows the exception being handled in an error box; call only inside a catch block.
    void HandleException() noexcept;

    // A message box owned by the active window.
    int MessageBox(const std::string& Text, const std::string& Caption, UINT Flags);

    std::string Title;
    bool Terminated = false;

    // When set, message boxes go here instead of to the screen (tests).
    std::function<int(const std::string& Text, const std::string& Caption, UINT Flags)> OnMessageBox;

  private:
    std::optional<ComScope> com_;
};

extern TApplication Application;
