# shellcheck shell=bash
# Sourced by the Windows scripts (build-windows.sh, test.sh); not run by itself.
#
# The Windows build uses a Qt 6.4.2 for mingw-w64 (qtbase and qtserialport) made
# on Debian by a recipe outside this repository (mingw-qt/build.sh, beside the
# checkout in ../shared/ on the team's machines). ZACHS_MINGW_QT names it: the
# tarball (qt-6.4.2-mingw-w64-x86_64.tar.xz) or a folder where it is unpacked.
# Without it, the tarball in ../shared/mingw-qt/ beside the checkout is taken
# when it is there.

# mingw_qt_source ROOT: prints the tarball or folder to use, or nothing.
mingw_qt_source() {
  local root="$1" shared
  if [ -n "${ZACHS_MINGW_QT:-}" ]; then
    echo "$ZACHS_MINGW_QT"
    return
  fi
  for shared in "$root"/../shared/mingw-qt/qt-6.4.2-mingw-w64-x86_64.tar.xz; do
    [ -f "$shared" ] && realpath "$shared"
  done
}

# mingw_qt_hint: one line for a machine without that Qt.
mingw_qt_hint() {
  echo "no Qt for mingw-w64 here: build it with the recipe mingw-qt/build.sh (Debian's qt6-base 6.4.2 source and qtserialport v6.4.2, about 26 min), then set ZACHS_MINGW_QT to its tarball or folder; see docs/windows.md"
}

# mingw_qt_prefix SOURCE: prints the Qt prefix (the folder holding
# lib/cmake/mingw-w64-x86_64.toolchain.cmake). A tarball is unpacked once into a
# cache folder outside the source tree (ZACHS_CACHE, default
# ~/.cache/zachs-panel), named after its checksum, so a later run finds it there.
mingw_qt_prefix() {
  local src="$1" cache sum dest
  if [ -d "$src" ]; then
    for dest in "$src" "$src/mingw-qt/6.4.2" "$src/6.4.2"; do
      if [ -f "$dest/lib/cmake/mingw-w64-x86_64.toolchain.cmake" ]; then
        realpath "$dest"
        return 0
      fi
    done
    echo "mingw-qt: $src holds no Qt for mingw-w64" >&2
    return 1
  fi
  [ -f "$src" ] || { echo "mingw-qt: $src not found" >&2; return 1; }
  cache="${ZACHS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zachs-panel}"
  sum="$(sha256sum "$src" | cut -c1-16)"
  dest="$cache/mingw-qt-$sum"
  if [ ! -f "$dest/.unpacked" ]; then
    rm -rf "$dest" "$dest.tmp"
    mkdir -p "$dest.tmp"
    tar -xJf "$src" -C "$dest.tmp" || { rm -rf "$dest.tmp"; return 1; }
    mv "$dest.tmp" "$dest"
    touch "$dest/.unpacked"
    echo "mingw-qt: unpacked $(basename "$src") into $dest" >&2
  fi
  mingw_qt_prefix "$dest"
}
