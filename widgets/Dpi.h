#pragma once

// Positions, sizes and font heights are given in pixels at 96 DPI; the screen may have more.
int ScreenDpi();

// Device pixels for a length in 96-DPI pixels.
int Scale(int pixels);
