# Cross-builds for the machine's board, arm64 (aarch64) Debian 12, with Debian's cross
# compiler against a sysroot of Debian's arm64 packages (scripts/build-arm64.sh makes
# it). VQX_ARM64_SYSROOT names it; build/arm64-sysroot of the checkout by default.
# The test programs and the programs the tests start run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# The Debian architecture of the package (package/build-deb.sh).
set(VQX_DEB_ARCH arm64)

if(NOT VQX_ARM64_SYSROOT)
  get_filename_component(VQX_ARM64_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/../build/arm64-sysroot ABSOLUTE)
endif()
set(VQX_ARM64_SYSROOT ${VQX_ARM64_SYSROOT} CACHE PATH "The arm64 sysroot")
set(CMAKE_SYSROOT ${VQX_ARM64_SYSROOT})

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# One compiler builds every part of the programs: its notes that GCC 10.1 changed how
# a pair of doubles is passed on arm64 concern no call here.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)

# Libraries and headers come from the sysroot only; programs that run during the
# build (the Thrift compiler, Python) are the build machine's.
set(CMAKE_FIND_ROOT_PATH ${CMAKE_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${CMAKE_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR}
    ${CMAKE_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig)

# -L lets the emulated programs load the sysroot's dynamic loader and libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L ${CMAKE_SYSROOT})
