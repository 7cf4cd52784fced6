#pragma once

#include <cstddef>
#include <functional>

// Runs Step(0) to Step(Count - 1) on up to Threads threads of their own, for steps that mostly wait on the
// system. Returns when every step has ended; raises the error of the first failing step by its number.
void RunSideBySide(std::size_t Count, unsigned Threads, const std::function<void(std::size_t)>& Step);
