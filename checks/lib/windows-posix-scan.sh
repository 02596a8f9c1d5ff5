# shellcheck shell=bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT
# Sourced by the Windows checks (checks/core-windows.sh, checks/windows-compile.sh); not run
# by itself.
#
# mingw-w64 ships some POSIX headers and, behind feature macros, POSIX functions
# that MSVC does not have, so a clean mingw-w64 compile does not prove that a
# file builds with MSVC. The preprocessed text with its #include and #define
# directives (g++ -E -dI -dD) shows what the files under src/ include and define
# on Windows, also where an include guard makes the header itself be skipped;
# code inside #ifndef _WIN32 does not show up in it.

# mingw_cxx: prints the mingw-w64 g++ to use, or nothing when there is none. The
# posix thread model gives std::thread and std::mutex, as MSVC has them.
mingw_cxx() {
  local c
  for c in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++; do
    if command -v "$c" >/dev/null 2>&1; then echo "$c"; return; fi
  done
}

# posix_only_use_in <src-dir/>: reads `g++ -E -dI -dD` output for a Windows target
# on stdin and prints each POSIX-only include or feature macro of a file under
# <src-dir/>, one a line, sorted. Prints nothing when there is none.
posix_only_use_in() {
  awk -v src="$1" '
    /^# [0-9]+ "/ { file = $3; gsub(/"/, "", file); next }
    index(file, src) != 1 { next }
    /^[[:space:]]*#[[:space:]]*include[[:space:]]*</ {
      h = $0; sub(/^[^<]*</, "", h); sub(/>.*/, "", h)
      if (h ~ /^(unistd|pthread[a-z_]*|sched|semaphore|dirent|dir|strings|libgen|getopt|ftw|utime|_bsd_types)\.h$/ ||
          h ~ /^sys\/(time|param|file|unistd|cdefs)\.h$/)
        printf "%s: #include <%s> (a POSIX header that MSVC does not have)\n", file, h
    }
    /^[[:space:]]*#[[:space:]]*define[[:space:]]+_(POSIX_C_SOURCE|POSIX_THREAD_SAFE_FUNCTIONS|POSIX|XOPEN_SOURCE|GNU_SOURCE|DEFAULT_SOURCE|BSD_SOURCE)([[:space:]]|$)/ {
      printf "%s: %s (switches on POSIX parts of the mingw-w64 headers)\n", file, $0
    }' | sort -u
}
