# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# Flags for every target of the project, set before the first target exists.
# Included from the top-level CMakeLists.txt.
#
# Reproducible binaries: the same commit built in two folders gives the same
# programs. The compilers write the source and build folders into debug
# information and __FILE__, and the linker's build ID is a checksum over all of
# it, so a stripped program would still differ. The folders are mapped to "."
# (the source) and "./build" (the build folder; given last, it wins where the
# build folder lies inside the source folder). Qt's resource compiler writes
# file times into the program unless SOURCE_DATE_EPOCH is set: scripts/build.sh
# and packaging/debian/package.sh set it to the time of the last commit. A build folder
# kept across commits keeps the time of the commit at which a resource was last
# compiled (nothing tells the build that the time changed), so a package meant to
# be the same as another is built in a fresh folder, as
# packaging/debian/check-reproducible.sh does.
#
# Hardening as Debian builds its packages (dpkg-buildflags, with bindnow): the
# stack protector, fortified C library calls (optimised builds only, and not
# with the sanitizers, which check those calls themselves), format string
# checks, and read-only relocations resolved at start. Linux only: the Windows
# build keeps the flags of its own toolchain.

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
                      "-ffile-prefix-map=${PROJECT_BINARY_DIR}=./build"
                      # __DATE__ and __TIME__ would differ from build to build.
                      -Wdate-time)
endif()

if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  if(NOT ZACHS_SANITIZE AND NOT ZACHS_FUZZ)
    set(_zachs_optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
    add_compile_options("$<${_zachs_optimised}:-U_FORTIFY_SOURCE>"
                        "$<${_zachs_optimised}:-D_FORTIFY_SOURCE=2>")
  endif()
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
