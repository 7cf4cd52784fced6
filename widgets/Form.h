#pragma once

#include "Container.h"
#include "Font.h"

#include <functional>

// A top-level window with a sizeable border, system menu, minimise and maximise buttons. Closing the
// main form ends the application.
class TForm : public TWinContainer {
  public:
    TForm(const std::string& Caption, const TFontSpec& Font, bool MainForm);

    // The form's own font, which controls that do not name one use.
    const TFontSpec Font;

    // In 96-DPI pixels; the window keeps its top-left corner.
    void SetClientSize(int Width, int Height);
    void CentreOnScreen();
    void SetIcon(int resourceId);

  protected:
    // Runs the creation handler; an error is shown by the default handler and the form opens all the same.
    void DoCreate(const std::function<void()>& handler);

    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  private:
    bool mainForm_;
    HWND lastFocus_ = nullptr;
    IconHandle bigIcon_, smallIcon_;
};
