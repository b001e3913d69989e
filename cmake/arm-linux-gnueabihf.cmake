# Cross-building for 32-bit ARM Linux (armhf: Raspberry Pi OS 32-bit) with
# Debian's g++-arm-linux-gnueabihf. There long double is plain double and the
# compiler has no unsigned __int128, so the build takes the software extended
# format and its 64-bit halves by itself.
# The libraries the tests need come from Debian's armhf packages installed
# beside the host's (multiarch: libgtest-dev:armhf, libvterm-dev:armhf,
# libstdc++6:armhf); the built programs run on this machine under
# qemu-arm-static.
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

# Headers and libraries of the target only; programs of this machine.
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig)

# ctest and the test discovery start the built programs through the
# emulator; the armhf loader and libraries are those of the armhf packages.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm-static)
