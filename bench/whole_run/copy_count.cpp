// Counts the copies a program makes: every call of memcpy and memmove (the
// program's own and its C++ library's, through their link tables) and the
// bytes they copy, written to standard error at exit. Loaded with LD_PRELOAD
// by bench/whole_runs, for a run of N calculations and a run of none.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

unsigned long calls = 0;
unsigned long bytes = 0;

using CopyFunction = void* (*)(void*, const void*, std::size_t);

CopyFunction next(CopyFunction& function, const char* name) {
    if (function == nullptr) function = reinterpret_cast<CopyFunction>(dlsym(RTLD_NEXT, name));
    return function;
}

CopyFunction realMemcpy = nullptr;
CopyFunction realMemmove = nullptr;

__attribute__((destructor)) void report() {
    char line[96];
    const int length = std::snprintf(line, sizeof line, "copies %lu bytes %lu\n", calls, bytes);
    if (length > 0) (void)!write(STDERR_FILENO, line, static_cast<std::size_t>(length));
}

}  // namespace

extern "C" void* memcpy(void* to, const void* from, std::size_t count) {
    ++calls;
    bytes += count;
    return next(realMemcpy, "memcpy")(to, from, count);
}

extern "C" void* memmove(void* to, const void* from, std::size_t count) {
    ++calls;
    bytes += count;
    return next(realMemmove, "memmove")(to, from, count);
}
