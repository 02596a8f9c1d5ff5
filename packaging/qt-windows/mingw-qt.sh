# shellcheck shell=bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT
# Sourced by the Windows scripts (packaging/windows/build.sh, package.sh, scripts/test.sh, release/release.sh, ...); not run by itself.
#
# The Windows build uses a Qt 6.4.2 for mingw-w64 (qtbase and qtserialport) made by
# the recipe in packaging/qt-windows/ (build-qt.sh, its sources' checksums and our
# patches to Qt). A Qt is used only when the recipe checked out made it: its
# RECIPE file holds the recipe's identity (build-qt.sh --print-id). Where it comes
# from, first match wins:
# 1. the cache (ZACHS_CACHE, default ~/.cache/zachs-panel), mingw-qt-r<identity>/;
# 2. ZACHS_MINGW_QT, a tarball (qt-6.4.2-mingw-w64-x86_64.tar.xz) or a folder, or
#    else the tarball in ../shared/mingw-qt/ beside the checkout: taken into the
#    cache when it holds the recipe's build;
# 3. built by the recipe into the cache (about 26 minutes on 2 cores).

# mingw_qt_recipe_id ROOT: the identity of the recipe checked out.
mingw_qt_recipe_id() {
  bash "$1/packaging/qt-windows/build-qt.sh" --print-id
}

mingw_qt_cache_dir() {
  echo "${ZACHS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zachs-panel}"
}

# mingw_qt_source ROOT: prints the tarball or folder offered, or nothing.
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

# mingw_qt_cached ROOT: prints the prefix of the cached build of the recipe
# checked out, or nothing.
mingw_qt_cached() {
  local id prefix
  id="$(mingw_qt_recipe_id "$1")"
  prefix="$(mingw_qt_cache_dir)/mingw-qt-r$id/mingw-qt/6.4.2"
  if [ -f "$prefix/lib/cmake/mingw-w64-x86_64.toolchain.cmake" ] &&
    [ "$(cat "$prefix/RECIPE" 2>/dev/null)" = "$id" ]; then
    echo "$prefix"
  fi
}

# mingw_qt_hint: one line for a machine without that Qt.
mingw_qt_hint() {
  echo "no Qt for mingw-w64 built by packaging/qt-windows/ here: set ZACHS_MINGW_QT to its tarball or folder, or ZACHS_WINDOWS=required to build it (about 26 min); see docs/windows.md"
}

# The Qt prefix inside a folder (the folder itself, or mingw-qt/6.4.2 in it).
_mingw_qt_in() {
  local dest
  for dest in "$1" "$1/mingw-qt/6.4.2" "$1/6.4.2"; do
    if [ -f "$dest/lib/cmake/mingw-w64-x86_64.toolchain.cmake" ]; then
      realpath "$dest"
      return 0
    fi
  done
  return 1
}

# mingw_qt_prefix ROOT: prints the prefix of the Qt of the recipe checked out (the
# folder holding lib/cmake/mingw-w64-x86_64.toolchain.cmake), taking it from the
# cache, from what is offered, or building it; messages go to stderr.
mingw_qt_prefix() {
  local root="$1" id cache dest src found
  id="$(mingw_qt_recipe_id "$root")"
  cache="$(mingw_qt_cache_dir)"
  dest="$cache/mingw-qt-r$id"
  found="$(mingw_qt_cached "$root")"
  if [ -n "$found" ]; then
    echo "$found"
    return 0
  fi
  src="$(mingw_qt_source "$root")"
  if [ -n "$src" ]; then
    rm -rf "$dest.tmp"
    mkdir -p "$dest.tmp"
    if [ -f "$src" ]; then
      tar -xJf "$src" -C "$dest.tmp" || { rm -rf "$dest.tmp"; return 1; }
      found="$(_mingw_qt_in "$dest.tmp" || true)"
    elif [ -d "$src" ]; then
      found="$(_mingw_qt_in "$src" || true)"
      if [ -n "$found" ] && [ "$(cat "$found/RECIPE" 2>/dev/null)" = "$id" ]; then
        rm -rf "$dest.tmp"
        echo "$found"
        return 0
      fi
    fi
    if [ -n "$found" ] && [ "$(cat "$found/RECIPE" 2>/dev/null)" = "$id" ]; then
      rm -rf "$dest"
      mv "$dest.tmp" "$dest"
      echo "mingw-qt: took the recipe's Qt from $src into $dest" >&2
      mingw_qt_cached "$root"
      return 0
    fi
    rm -rf "$dest.tmp"
    echo "mingw-qt: $src was not made by the recipe checked out (packaging/qt-windows/, $id)" >&2
  fi
  # One build at a time per cache: a second run waits for the first and then
  # finds its Qt.
  mkdir -p "$cache"
  local lock
  exec {lock}>"$cache/qt-windows.lock"
  if ! flock -n "$lock"; then
    echo "mingw-qt: another run is building Qt in $cache; waiting for it" >&2
    flock "$lock"
  fi
  found="$(mingw_qt_cached "$root")"
  if [ -z "$found" ]; then
    echo "mingw-qt: building Qt by packaging/qt-windows/build-qt.sh into $dest (about 26 min; log: $cache/qt-windows-$id.log)" >&2
    if bash "$root/packaging/qt-windows/build-qt.sh" --work "$cache/qt-windows-work" \
      "$dest/mingw-qt/6.4.2" >"$cache/qt-windows-$id.log" 2>&1; then
      rm -rf "$cache/qt-windows-work"
      grep '^== build-qt' "$cache/qt-windows-$id.log" >&2 || true
      found="$(mingw_qt_cached "$root")"
    else
      tail -30 "$cache/qt-windows-$id.log" >&2
      echo "mingw-qt: the Qt build failed (log: $cache/qt-windows-$id.log)" >&2
    fi
  fi
  exec {lock}>&-
  [ -n "$found" ] || return 1
  echo "$found"
}

# mingw_qt_sources ROOT: prints a folder holding the sources of the recipe's Qt
# (the three files of Debian's qt6-base source package and qtserialport's
# tarball), each checked against packaging/qt-windows/sources.sha256: from the
# cache (one folder for each list of sources, so a change of a patch or of the
# script fetches nothing), else fetched by build-qt.sh --fetch-only (Debian's
# archive; a folder already holding them can be named by ZACHS_QT_SOURCES).
# Messages go to stderr.
mingw_qt_sources() {
  local root="$1" id dir
  id="$(sha256sum <"$root/packaging/qt-windows/sources.sha256" | cut -c1-16)"
  dir="$(mingw_qt_cache_dir)/qt-source-$id"
  if [ -f "$dir/.checked" ]; then
    echo "$dir"
    return 0
  fi
  rm -rf "$dir.tmp"
  if ! bash "$root/packaging/qt-windows/build-qt.sh" --fetch-only "$dir.tmp" >&2; then
    rm -rf "$dir.tmp"
    echo "mingw-qt: could not get the sources of Qt (packaging/qt-windows/build-qt.sh --fetch-only)" >&2
    return 1
  fi
  touch "$dir.tmp/.checked"
  rm -rf "$dir"
  mv "$dir.tmp" "$dir"
  echo "$dir"
}
