# Cross-building for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu.
# The libraries the tests need come from Debian's arm64 packages installed
# beside the host's (multiarch: libgtest-dev:arm64, libvterm-dev:arm64,
# libstdc++6:arm64);
# the built programs run on this machine under qemu-aarch64-static.
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Headers and libraries of the target only; programs of this machine.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# ctest and the test discovery start the built programs through the
# emulator; the ARM64 loader and libraries are those of the arm64 packages.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)
