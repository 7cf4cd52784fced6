#pragma once

#include "WinControl.h"

#include <vector>

// A window that holds other controls: it reflects their notifications back to them, lays out the
// top-aligned ones and paints a background made of its colour and the pictures placed on it. Labels
// take their transparent background from the same image.
class TWinContainer : public TWinControl {
  public:
    // The background behind child, as a brush aligned to the child's own client area in dc.
    HBRUSH BackdropBrush(HDC dc, const TControl& child);
    void InvalidateBackdrop();
    void Realign();

  protected:
    TWinContainer(TWinContainer* Parent, DWORD style, DWORD exStyle, HWND owner = nullptr);

    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  private:
    friend class TControl;
    void Add(TControl* child);
    void Remove(TControl* child);
    void Shown(TControl* child);
    void Paint();
    // Composes the background again when it was invalidated or the client area changed size.
    void EnsureBackdrop();

    std::vector<TControl*> children_;
    std::vector<TControl*> alignOrder_;
    BitmapHandle backdrop_;
    BrushHandle backdropBrush_;
    SIZE backdropSize_{};
};
