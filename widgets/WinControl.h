#pragma once

#include "Control.h"
#include "Font.h"
#include "Handles.h"

#include <string>

// A control with a window of its own, which it owns. Standard controls (buttons, edits, statics) are
// subclassed; their notifications come back from the container through Command, CtlColor and DrawItem.
class TWinControl : public TControl {
  public:
    HWND Handle() const { return handle_.get(); }

    bool Enabled() const;
    void SetEnabled(bool Enabled);
    std::string Text() const;
    void SetText(const std::string& Text);
    // Last among its siblings, so last in the keyboard order.
    void SendToBack();
    // Paints now whatever waits to be painted, this window's children included.
    void Update();

    static TWinControl* FromHandle(HWND window);

  protected:
    explicit TWinControl(TWinContainer* Parent);
    ~TWinControl() override;

    // A standard control of the given class, or a window of this library's own class when className is
    // null. The control starts hidden when WS_VISIBLE is not in style. A window without a parent control
    // may have an owner window.
    void CreateHandle(const wchar_t* className, DWORD style, DWORD exStyle, const std::string& text = {},
                      HWND owner = nullptr);

    // Makes the font and gives it to the window, which keeps it for its life.
    void SetFont(const TFont& font);
    HFONT HFont() const { return font_.get(); }

    // Returns true with result set when the message was handled; otherwise the default procedure runs.
    virtual bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    virtual void Command(WORD /*notification*/) {}
    virtual HBRUSH CtlColor(HDC /*dc*/) { return nullptr; }
    virtual void DrawItem(const DRAWITEMSTRUCT& /*item*/) {}
    // Returns true with result set when the notification was handled.
    virtual bool Notify(const NMHDR& /*header*/, LRESULT& /*result*/) { return false; }

    void BoundsChanged() override;
    void VisibleChanged() override;

  private:
    friend class TWinContainer;
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR data);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    void Detach();

    WindowHandle handle_;
    FontHandle font_;
    bool subclassed_ = false;
};
