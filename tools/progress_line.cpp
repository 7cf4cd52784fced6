/*
 * Draws a byte count and percentage on standard error; Shown_ holds the percentage on screen, or
 * -1 when no line stands there, so that a repeated Clear does nothing.
 */
#include "progress_line.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

ProgressLine::ProgressLine(std::int64_t Total) : Active_(isatty(fileno(stderr)) != 0), Total_(Total) {}

void ProgressLine::Update(std::int64_t Done) {
    // A total of zero would divide by zero below.
    if (!Active_ || Total_ <= 0)
        return;
    const int Percent = static_cast<int>(Done * 100 / Total_);
    if (Percent == Shown_)
        return;
    Shown_ = Percent;
    std::fprintf(stderr, "\r%lld of %lld bytes (%d%%)", static_cast<long long>(Done),
                 static_cast<long long>(Total_), Percent);
    std::fflush(stderr);
}

void ProgressLine::Clear() {
    if (!Active_ || Shown_ < 0)
        return;
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    Shown_ = -1;
}
