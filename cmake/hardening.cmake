# The build flags of a program a distribution ships: hardened, and the same
# bytes from the same sources wherever they are built.

# No build folder or source folder in the program (the failure report's
# code locations use file base names only). The last map given is tried
# first: the binary folder, which may lie inside the source folder.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                    -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)

# Hardening, on Linux and the like (ELF): checked buffer functions, stack
# canaries, a position-independent program, and relocations read-only once
# loaded. Left to the sanitizer and fuzz builds their own instrumentation,
# and fortified functions to optimised builds, as glibc wants. WebAssembly
# (the web build) is no ELF and runs in the browser's sandbox.
if(NOT WIN32 AND NOT APPLE AND NOT EMSCRIPTEN AND NOT VELTRANE_SANITIZE AND NOT VELTRANE_FUZZ)
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE> $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>
                      -fstack-protector-strong)
  add_link_options(-Wl,-z,relro,-z,now)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
endif()

# The time of the link left out of a Windows program.
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
endif()
