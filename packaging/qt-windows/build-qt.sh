#!/usr/bin/env bash
# Builds the Qt 6.4.2 for Windows x86_64 that the Windows program is built
# against and ships: qtbase (Core, Gui, Widgets, Test; the windows, offscreen and
# minimal platform plugins, the windowsvista style, PNG) and qtserialport, cross-
# compiled on Debian 12 with Debian's mingw-w64 g++ 12 (posix threads) and
# Debian's own Qt 6.4.2 as the host Qt (moc, rcc, uic). Release, shared.
#
#   packaging/qt-windows/build-qt.sh [--jobs N] [--work DIR] [--pack FILE] PREFIX
#
#   PREFIX       where Qt is installed (emptied first when this script made it)
#   --work DIR   sources and build folders, remade each run
#                (default: PREFIX/../qt-windows-work)
#   --jobs N     parallel compile jobs (default: the number of cores)
#   --pack FILE  afterwards pack PREFIX as FILE (.tar.xz); unpacked in the folder
#                two levels above PREFIX it gives PREFIX again
#   --print-id   print the recipe's identity and stop
#   --fetch-only DIR
#                fetch and check the sources into DIR (the three files of
#                Debian's qt6-base source package and qtserialport's tarball),
#                then stop: Qt's corresponding source, as a release ships it
#
# The sources, each checked against sources.sha256 here:
# - Debian's qt6-base 6.4.2+dfsg-10 source package, fetched with apt-get source
#   from Debian's archive ($ZACHS_DEBIAN_MIRROR, default http://deb.debian.org/debian)
#   through a source list of its own (the system's apt set-up is not touched), or
#   taken from $ZACHS_QT_SOURCES when that folder already holds its three files;
#   Debian's upstream security fixes (debian/patches/cve-*) are applied;
# - qtserialport 6.4.2 (Qt's tag v6.4.2), qtserialport-6.4.2.tar.xz here; Debian's
#   archive has no source of it at hand;
# - our own patches to qtbase, patches/*.patch here, in the order of their names.
#
# PREFIX/RECIPE holds the recipe's identity, a checksum of every file in this
# folder but the notes (*.md) and mingw-qt.sh (which finds and caches the Qt, and
# takes no part in making it): mingw-qt.sh uses a Qt only when it was made by the
# recipe checked out.
#
# Needs (Debian 12): g++-mingw-w64-x86-64-posix cmake ninja-build perl xz-utils
# dpkg-dev qt6-base-dev qt6-base-dev-tools. About 26 minutes on 2 cores.
# Reproducible: two builds in differently named folders at different times give
# the same DLLs and plugins, byte for byte.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
QT_VERSION=6.4.2
DEBIAN_VERSION=6.4.2+dfsg-10
TRIPLE=x86_64-w64-mingw32
HOST_QT=/usr
HOST_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
jobs="$(nproc)"
work=""
pack=""
prefix=""
fetch_only=""

die() { echo "build-qt: $*" >&2; exit 1; }
recipe_id() {
  (cd "$here" && find . -type f ! -name '*.md' ! -name mingw-qt.sh | LC_ALL=C sort | xargs sha256sum) | sha256sum | cut -c1-16
}
while [ $# -gt 0 ]; do
  case "$1" in
    --jobs) jobs="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    --pack) pack="$2"; shift 2 ;;
    --print-id) recipe_id; exit 0 ;;
    --fetch-only) fetch_only="$2"; shift 2 ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) die "unknown option $1" ;;
    *) [ -z "$prefix" ] || die "one PREFIX only"; prefix="$1"; shift ;;
  esac
done
if [ -n "$fetch_only" ]; then
  [ -z "$prefix" ] || die "--fetch-only takes no PREFIX"
  prefix="$(realpath -m "$fetch_only")"
  work="$(realpath -m "${work:-$prefix.work}")"
else
  [ -n "$prefix" ] || die "PREFIX is missing (see --help)"
  prefix="$(realpath -m "$prefix")"
  work="$(realpath -m "${work:-$prefix/../qt-windows-work}")"
fi
[ -z "$pack" ] || pack="$(realpath -m "$pack")"

for tool in "$TRIPLE-gcc-posix" "$TRIPLE-g++-posix" "$TRIPLE-windres" "$TRIPLE-strip" \
  cmake ninja perl xz apt-get dpkg-source dpkg-parsechangelog; do
  command -v "$tool" >/dev/null || die "$tool is missing (scripts/setup.sh --windows installs it)"
done
[ -f "$HOST_CMAKE_DIR/Qt6HostInfo/Qt6HostInfoConfig.cmake" ] || die "no host Qt 6 (qt6-base-dev)"
[ -d "$HOST_CMAKE_DIR/Qt6WidgetsTools" ] || die "no host uic (qt6-base-dev-tools)"
[ "$("$TRIPLE-g++-posix" -v 2>&1 | sed -n 's/^Thread model: //p')" = posix ] ||
  die "$TRIPLE-g++-posix does not use posix threads"

started=$SECONDS
step() { printf '== build-qt %s  %s\n' "$(date -u +%H:%M:%S)" "$*"; }

# --- sources -------------------------------------------------------------------------
sources="$work/sources"
mkdir -p "$sources"
orig="qt6-base_${DEBIAN_VERSION%-*}.orig.tar.xz"
debian="qt6-base_${DEBIAN_VERSION}.debian.tar.xz"
dsc="qt6-base_${DEBIAN_VERSION}.dsc"
for f in "$orig" "$debian" "$dsc"; do
  if [ -n "${ZACHS_QT_SOURCES:-}" ] && [ -f "$ZACHS_QT_SOURCES/$f" ]; then
    cp "$ZACHS_QT_SOURCES/$f" "$sources/"
  fi
done
# The lines of sources.sha256 for the files named.
sums_for() { awk -v want=" $* " 'index(want, " " $2 " ") > 0' "$here/sources.sha256"; }
if [ "$(sums_for "$orig" "$debian" "$dsc" | wc -l)" != 3 ]; then
  die "sources.sha256 lacks a line for qt6-base $DEBIAN_VERSION"
fi
# Fetched only when a file is missing or differs; sha256sum -c reports missing files
# on stdout too, so both streams are quiet.
if ! (cd "$sources" && sums_for "$orig" "$debian" "$dsc" | sha256sum --quiet --status -c -) >/dev/null 2>&1; then
  step "fetching Debian's qt6-base $DEBIAN_VERSION source"
  apt_dir="$work/apt"
  rm -rf "$apt_dir"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial"
  echo "deb-src ${ZACHS_DEBIAN_MIRROR:-http://deb.debian.org/debian} bookworm main" >"$apt_dir/sources.list"
  apt_opts=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
    -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache::Archives="$apt_dir/archives"
    -o APT::Sandbox::User=root -o Debug::NoLocking=1)
  apt-get "${apt_opts[@]}" -qq update
  (cd "$sources" && apt-get "${apt_opts[@]}" -qq source --download-only "qt6-base=$DEBIAN_VERSION")
fi
cp "$here/qtserialport-$QT_VERSION.tar.xz" "$sources/"
[ "$(sums_for "$orig" "$debian" "$dsc" "qtserialport-$QT_VERSION.tar.xz" | wc -l)" = 4 ] &&
  (cd "$sources" && sums_for "$orig" "$debian" "$dsc" "qtserialport-$QT_VERSION.tar.xz" |
    sha256sum --quiet -c -) || die "a source does not match packaging/qt-windows/sources.sha256"
if [ -n "$fetch_only" ]; then
  mkdir -p "$prefix"
  cp "$sources/$orig" "$sources/$debian" "$sources/$dsc" "$sources/qtserialport-$QT_VERSION.tar.xz" "$prefix/"
  rm -rf "$work"
  step "sources in $prefix"
  exit 0
fi

step "unpacking qtbase, applying Debian's security fixes and our patches"
rm -rf "$work/qtbase" "$work/qtserialport" "$work/build-qtbase" "$work/build-qtserialport"
mkdir -p "$work/qtbase" "$work/qtserialport" "$work/debian"
tar -xf "$sources/$orig" -C "$work/qtbase" --strip-components=1
tar -xf "$sources/$debian" -C "$work/debian"
# One fixed time for everything the build stamps (strip's PE header time, rcc,
# __DATE__): the date of Debian's source package, so the DLLs do not depend on
# when or where they were built.
SOURCE_DATE_EPOCH="$(dpkg-parsechangelog -l "$work/debian/debian/changelog" -STimestamp)"
export SOURCE_DATE_EPOCH
grep -E '^cve-' "$work/debian/debian/patches/series" | while read -r p; do
  patch -d "$work/qtbase" -p1 -N -s <"$work/debian/debian/patches/$p"
  echo "  debian/patches/$p"
done
for p in "$here"/patches/*.patch; do
  patch -d "$work/qtbase" -p1 -N -s <"$p"
  echo "  $(basename "$p")"
done
tar -xf "$sources/qtserialport-$QT_VERSION.tar.xz" -C "$work/qtserialport" --strip-components=1
grep -q "QT_REPO_MODULE_VERSION \"$QT_VERSION\"" "$work/qtserialport/.cmake.conf" ||
  die "qtserialport-$QT_VERSION.tar.xz is not qtserialport $QT_VERSION"

# --- the install folder and its toolchain file ----------------------------------------
if [ -n "$(ls -A "$prefix" 2>/dev/null)" ]; then
  [ -f "$prefix/RECIPE" ] || die "$prefix is not empty and was not made by this script"
  rm -rf "$prefix"
fi
mkdir -p "$prefix/lib/cmake"
toolchain="$prefix/lib/cmake/mingw-w64-x86_64.toolchain.cmake"
cat >"$toolchain" <<EOF
# Windows x86_64 with Debian's mingw-w64 g++ (posix threads), for the Qt $QT_VERSION
# two folders up. Headers, libraries and CMake packages come only from mingw-w64's
# own tree, that Qt and CMAKE_PREFIX_PATH, never from the Linux system; programs
# from the host.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $TRIPLE-gcc-posix)
set(CMAKE_CXX_COMPILER $TRIPLE-g++-posix)
set(CMAKE_RC_COMPILER $TRIPLE-windres)
get_filename_component(_mingw_qt_prefix "\${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH /usr/$TRIPLE "\${_mingw_qt_prefix}" \${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(NOT DEFINED QT_HOST_PATH)
  set(QT_HOST_PATH "$HOST_QT" CACHE PATH "host Qt")
endif()
if(NOT DEFINED QT_HOST_PATH_CMAKE_DIR)
  set(QT_HOST_PATH_CMAKE_DIR "$HOST_CMAKE_DIR" CACHE PATH "host Qt's CMake packages")
endif()
EOF

# --- qtbase ---------------------------------------------------------------------------
# Left out: OpenGL (the windows plugin paints with GDI), Network, SQL, D-Bus, XML,
# Concurrent, PrintSupport, Vulkan, Direct2D, JPEG, GIF, examples and tests.
# -no-feature-directwrite3: Qt 6.4.2 compiles its DirectWrite font database only
# together with Direct2D, yet the windows plugin refers to it whenever directwrite3
# is on, so qwindows.dll would not link. The plugin keeps the GDI font database.
# -no-feature-tabletevent: Debian's source has no src/3rdparty/wintab.
# The third-party libraries are Qt's bundled ones, so that mingw packages on the
# machine (libz-mingw-w64, pulled in by Wine) change nothing.
# The work and install folders are mapped to fixed names in what is compiled
# (__FILE__ in Qt's assertions and warnings), so the folders' names do not reach
# the DLLs.
prefix_map="-ffile-prefix-map=$work=/qt-windows-work -ffile-prefix-map=$prefix=/qt-windows"
qtbase_options=(
  -prefix "$prefix" -release -shared -xplatform win32-g++ -qt-host-path "$HOST_QT"
  -nomake examples -nomake tests
  -no-opengl -no-dbus -no-direct2d -no-feature-directwrite3 -no-icu -no-feature-tabletevent
  -no-feature-network -no-feature-sql -no-feature-xml -no-feature-concurrent
  -no-feature-printsupport -no-feature-vulkan
  -qt-zlib -qt-libpng -no-libjpeg -no-gif -qt-pcre -qt-doubleconversion -qt-harfbuzz -qt-freetype
  -- -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQT_HOST_PATH_CMAKE_DIR="$HOST_CMAKE_DIR"
  -DCMAKE_C_FLAGS="$prefix_map" -DCMAKE_CXX_FLAGS="$prefix_map"
)
mkdir -p "$work/build-qtbase"
step "qtbase: configure"
(cd "$work/build-qtbase" && nice -n 19 "$work/qtbase/configure" "${qtbase_options[@]}") \
  >"$work/qtbase-configure.log" 2>&1 ||
  { tail -40 "$work/qtbase-configure.log"; die "qtbase: configure failed ($work/qtbase-configure.log)"; }
step "qtbase: build with $jobs jobs"
nice -n 19 cmake --build "$work/build-qtbase" --parallel "$jobs" >"$work/qtbase-build.log" 2>&1 ||
  { grep -B2 -A12 -m3 'error' "$work/qtbase-build.log" | head -60; die "qtbase: build failed ($work/qtbase-build.log)"; }
cmake --install "$work/build-qtbase" >/dev/null

# The mingw runtime beside Qt's DLLs: a program built against this Qt runs with
# PREFIX/bin on its path alone.
gcc_dir="$(dirname "$("$TRIPLE-g++-posix" -print-libgcc-file-name)")"
cp "$gcc_dir/libstdc++-6.dll" "$gcc_dir/libgcc_s_seh-1.dll" "$prefix/bin/"
cp "/usr/$TRIPLE/lib/libwinpthread-1.dll" "$prefix/bin/"

# qt-cmake's toolchain file names ours by its absolute path; made relative, the
# install can be unpacked anywhere.
sed -i "s|\"$toolchain\"|\"\${CMAKE_CURRENT_LIST_DIR}/../$(basename "$toolchain")\"|" \
  "$prefix/lib/cmake/Qt6/qt.toolchain.cmake"

# --- qtserialport ---------------------------------------------------------------------
# qtserialport links against the installed Qt6Core, named by its absolute path. ld
# orders a DLL's imports by the paths of the archives they come from, so the order
# of Qt6Core.dll and mingw-w64's system DLLs (from /usr/x86_64-w64-mingw32/lib)
# would follow where PREFIX lies ("/root/..." before "/usr", "/var/..." after).
# Reached through a link in /tmp, Qt6Core always sorts before them.
qt_link="$(mktemp -d /tmp/qt-windows-prefix.XXXXXX)"
trap 'rm -rf "$qt_link"' EXIT
ln -s "$prefix" "$qt_link/qt"
serialport_map="$prefix_map -ffile-prefix-map=$qt_link/qt=/qt-windows"
step "qtserialport: configure and build"
nice -n 19 cmake -G Ninja -S "$work/qtserialport" -B "$work/build-qtserialport" \
  -DCMAKE_TOOLCHAIN_FILE="$qt_link/qt/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DCMAKE_C_FLAGS="$serialport_map" -DCMAKE_CXX_FLAGS="$serialport_map" \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF >"$work/qtserialport.log" 2>&1 &&
  nice -n 19 cmake --build "$work/build-qtserialport" --parallel "$jobs" >>"$work/qtserialport.log" 2>&1 ||
  { tail -40 "$work/qtserialport.log"; die "qtserialport failed ($work/qtserialport.log)"; }
cmake --install "$work/build-qtserialport" >/dev/null
rm -rf "$qt_link"

# Stripped as shipped: the Windows package copies these DLLs as they are. strip
# writes SOURCE_DATE_EPOCH as the PE header's time stamp.
find "$prefix" -type f \( -name '*.dll' -o -name '*.exe' \) -print0 |
  xargs -0 -r "$TRIPLE-strip" --strip-unneeded
{
  echo "Qt $QT_VERSION for $TRIPLE, made by packaging/qt-windows/build-qt.sh"
  echo "qtbase: Debian's qt6-base $DEBIAN_VERSION with its cve-* patches and:"
  for p in "$here"/patches/*.patch; do echo "  $(basename "$p")"; done
  echo "qtserialport: qtserialport-$QT_VERSION.tar.xz (Qt's tag v$QT_VERSION)"
  echo "compiler: $("$TRIPLE-g++-posix" --version | head -1)"
  echo "SOURCE_DATE_EPOCH: $SOURCE_DATE_EPOCH (Debian's changelog of qt6-base $DEBIAN_VERSION)"
  echo "compiler flags: $prefix_map"
  echo "qtbase configure: ${qtbase_options[*]}"
} >"$prefix/BUILDINFO.txt"
sed -i "s|$prefix|PREFIX|g; s|$work|WORK|g" "$prefix/BUILDINFO.txt"
recipe_id >"$prefix/RECIPE"

if [ -n "$pack" ]; then
  step "packing $pack"
  top="$(dirname "$(dirname "$prefix")")"
  tar -C "$top" --sort=name --owner=0 --group=0 --numeric-owner --mtime=@0 \
    -cf - "${prefix#"$top"/}" | xz -T"$jobs" -9 >"$pack.part"
  mv "$pack.part" "$pack"
fi
step "done in $(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s"
