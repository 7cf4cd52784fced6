// Resource identifiers shared by setup.rc and the program.
#pragma once

#define IDI_QUORVEL 1
#define IDR_SPLASH 101        // RCDATA, BMP in gzip
#define IDR_SPLASH_2X 102     // RCDATA, JPEG
#define IDR_BACKGROUND 201    // RCDATA, JPEG
#define IDR_BACKGROUND_2X 202 // RCDATA, JPEG
#define IDR_FOLDER 301        // RCDATA, BMP in gzip
#define IDR_STARTMENU 302     // RCDATA, BMP in gzip
#define IDR_DIGESTS 401       // RCDATA, the room for the digests of the files beside setup.exe
