#pragma once

#include "Container.h"
#include "Font.h"

#include <functional>

enum class TFormKind {
    // Sizeable border, system menu, minimise and maximise; closing it ends the application.
    Main,
    // Fixed border, system menu only, on top of other windows, shown modally over its owner.
    Dialog,
};

// A top-level window.
class TForm : public TWinContainer {
  public:
    TForm(const std::string& Caption, const TFont& Font, TFormKind Kind, HWND Owner = nullptr);

    // The form's own font, which controls that do not name one use.
    const TFont Font;

    // In 96-DPI pixels; the window keeps its top-left corner.
    void SetClientSize(int Width, int Height);
    // The window's top-left corner on the screen, in 96-DPI pixels.
    void SetScreenPosition(int Left, int Top);
    void CentreOnScreen();
    void SetIcon(int resourceId);

    // Shows the form with its owner disabled until ModalResult is set (the close box sets IDCANCEL),
    // then hides it and returns ModalResult.
    int ShowModal();
    int ModalResult = 0;

    // Asked when the user or the system asks the form to close; false keeps it open.
    std::function<bool()> OnCloseQuery;

  protected:
    // Runs the creation handler; an error is shown by the default handler and the form opens all the same.
    void DoCreate(const std::function<void()>& handler);

    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  private:
    TFormKind kind_;
    HWND lastFocus_ = nullptr;
    IconHandle bigIcon_, smallIcon_;
};
