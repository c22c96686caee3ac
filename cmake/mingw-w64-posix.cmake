# SPDX-License-Identifier: MIT
# What the two Windows toolchain files share; each sets CMAKE_SYSTEM_PROCESSOR (i686 or x86_64)
# and then includes this file.
# The compilers are named with their thread model: the plain names may point at the win32-thread
# ones, which lack std::thread and std::mutex.
set(CMAKE_SYSTEM_NAME Windows)

set(_triplet ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
set(CMAKE_C_COMPILER ${_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${_triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program statically linked: no DLL of the compiler's runtime has to lie beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs and the command-line tool run under Wine when CTest runs them.
find_program(QUILLMARK_WINE wine)
if(QUILLMARK_WINE AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUILLMARK_WINE})
endif()
