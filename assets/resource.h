// Resource identifiers shared by setup.rc and the program.
#pragma once

#define IDI_QUORVEL 1
#define IDB_SPLASH 101
#define IDR_SPLASH_2X 102    // RCDATA, JPEG
#define IDR_BACKGROUND 201    // RCDATA, JPEG
#define IDR_BACKGROUND_2X 202 // RCDATA, JPEG
#define IDB_FOLDER 301
#define IDB_STARTMENU 302
#define IDR_DIGESTS 401       // RCDATA, the room for the digests of the files beside setup.exe
