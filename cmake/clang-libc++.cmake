# clang with LLVM's own C++ library (libc++) instead of libstdc++: Debian's
# clang-16 and libc++-16-dev. GoogleTest is built from Debian's googletest
# sources with it, because the installed libgtest is built against libstdc++.
#   cmake -S . -B build-libc++ -DCMAKE_TOOLCHAIN_FILE=cmake/clang-libc++.cmake -DVELTRANE_BENCH=OFF
set(CMAKE_C_COMPILER clang-16)
set(CMAKE_CXX_COMPILER clang++-16)
set(CMAKE_CXX_FLAGS_INIT -stdlib=libc++)
set(VELTRANE_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources, built with the tests")
