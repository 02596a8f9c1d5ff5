# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# Installation rules and the Debian package (CPack) of the panel and the simulator.
# Included from the top-level CMakeLists.txt once the panel and simulator targets exist.
#
#   cmake --install build --prefix /usr/local     # install by hand
#   (cd build && cpack -G DEB)                    # build/packages/zachs-panel_<v>_<arch>.deb
#
# Installed layout (relative to the prefix):
#   bin/zachs-panel, bin/zachs-sim
#   share/zachs-panel/zachs_logo.png            the panel reads it from its working directory
#   share/applications/zachs-panel.desktop      starts the panel in share/zachs-panel (Path=)
#   share/pixmaps/zachs-panel.png               the 200-pixel logo
#   share/icons/hicolor/<n>x<n>/apps/zachs-panel.png   scaled copies, made at build time
#   share/doc/zachs-panel/copyright             machine-readable (packaging/debian/copyright)
#   share/doc/zachs-panel/changelog.gz          from CHANGELOG.md (cmake/package-docs.cmake)
#   share/man/man1/zachs-panel.1.gz, zachs-sim.1.gz     manual pages (packaging/man/)
#   share/man/de/man1/zachs-panel.1.gz          the panel's manual page in German
#   share/doc/zachs-panel/Bedienungsanleitung.pdf   the operator's manual (docs/manual/),
#   share/doc/zachs-panel/html/index.html           where "Info" -> "Bedienungsanleitung"
#                                                   finds it (../share/doc/zachs-panel/
#                                                   from the program's folder)

include(GNUInstallDirs)

# ---------------------------------------------------------------------------
# Package version: the VERSION of project() in the top CMakeLists.txt, the one
# place the number is written (the panel shows it as "v" + the number, from the
# header src/version.h.in generates).
set(ZACHS_PACKAGE_VERSION "${PROJECT_VERSION}")
message(STATUS "Package version ${ZACHS_PACKAGE_VERSION} (from project())")
# Who makes the package: its Maintainer field and the signature of its changelog.
set(ZACHS_MAINTAINER "Vantrel <info@vantrel.example>")

# ---------------------------------------------------------------------------
# Programs and the logo.
set(ZACHS_LOGO "${PROJECT_SOURCE_DIR}/assets/zachs_logo.png")
set(ZACHS_DATA_DIR "${CMAKE_INSTALL_DATADIR}/zachs-panel")

install(TARGETS zachs-panel RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
# The simulator runs on POSIX pseudo-terminals: not part of a Windows install.
if(TARGET zachs-sim AND NOT WIN32)
  install(TARGETS zachs-sim RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
endif()
# The panel reads zachs_logo.png from its working directory.
install(FILES "${ZACHS_LOGO}" DESTINATION "${ZACHS_DATA_DIR}")
if(WIN32)
  # On Windows a shortcut starts in the program's folder: the logo goes there too.
  install(FILES "${ZACHS_LOGO}" DESTINATION "${CMAKE_INSTALL_BINDIR}")
endif()

# ---------------------------------------------------------------------------
# Desktop integration (freedesktop.org): menu entry and icons.
if(UNIX AND NOT APPLE)
  set(ZACHS_ICON_NAME "zachs-panel")
  set(_zachs_gen "${PROJECT_BINARY_DIR}/packaging")

  # Icon theme sizes, scaled smoothly from the 200-pixel logo by a small Qt tool.
  add_executable(zachs-scale-icon "${PROJECT_SOURCE_DIR}/packaging/scale_icon.cpp")
  target_link_libraries(zachs-scale-icon PRIVATE Qt6::Gui)
  target_compile_options(zachs-scale-icon PRIVATE -Wall -Wextra -Wpedantic)
  set_target_properties(zachs-scale-icon PROPERTIES AUTOMOC OFF)
  set(_zachs_icon_files "")
  foreach(_size IN ITEMS 32 48 64 128)
    set(_icon "${_zachs_gen}/icons/${_size}x${_size}/${ZACHS_ICON_NAME}.png")
    add_custom_command(
      OUTPUT "${_icon}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${_zachs_gen}/icons/${_size}x${_size}"
      COMMAND zachs-scale-icon "${ZACHS_LOGO}" "${_icon}" ${_size}
      DEPENDS zachs-scale-icon "${ZACHS_LOGO}"
      COMMENT "Scaling the logo to ${_size}x${_size}"
      VERBATIM)
    list(APPEND _zachs_icon_files "${_icon}")
    install(FILES "${_icon}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps")
  endforeach()
  add_custom_target(zachs-icons ALL DEPENDS ${_zachs_icon_files})
  install(FILES "${ZACHS_LOGO}" DESTINATION "${CMAKE_INSTALL_DATADIR}/pixmaps"
          RENAME "${ZACHS_ICON_NAME}.png")

  # The desktop entry names absolute paths (Exec=, TryExec=, Path=), so it is
  # written at install time from the prefix actually used: `cmake --install
  # --prefix X` gives X, the Debian package /usr (CPack installs with DESTDIR).
  install(CODE "
    set(_zachs_template \"${PROJECT_SOURCE_DIR}/packaging/zachs-panel.desktop.in\")
    set(_zachs_entry \"${_zachs_gen}/zachs-panel.desktop\")
    set(_zachs_bindir \"${CMAKE_INSTALL_BINDIR}\")
    set(_zachs_datadir \"${ZACHS_DATA_DIR}\")
    set(ZACHS_ICON_NAME \"${ZACHS_ICON_NAME}\")
  ")
  install(CODE [[
    foreach(_zachs_dir IN ITEMS bindir datadir)
      if(NOT IS_ABSOLUTE "${_zachs_${_zachs_dir}}")
        set(_zachs_${_zachs_dir} "${CMAKE_INSTALL_PREFIX}/${_zachs_${_zachs_dir}}")
      endif()
    endforeach()
    set(ZACHS_EXEC_PATH "${_zachs_bindir}/zachs-panel")
    set(ZACHS_DATA_PATH "${_zachs_datadir}")
    # A literal % in Exec= is written %% (field codes start with %).
    string(REPLACE "%" "%%" ZACHS_EXEC "${ZACHS_EXEC_PATH}")
    # Exec= quotes a path with characters the desktop entry format reserves.
    if(ZACHS_EXEC MATCHES "[ \t\"'\\\\><~|&;$*?#()`]")
      string(REPLACE "\\" "\\\\\\\\" _zachs_quoted "${ZACHS_EXEC}")
      string(REPLACE "\"" "\\\\\"" _zachs_quoted "${_zachs_quoted}")
      string(REPLACE "$" "\\\\$" _zachs_quoted "${_zachs_quoted}")
      string(REPLACE "`" "\\\\`" _zachs_quoted "${_zachs_quoted}")
      set(ZACHS_EXEC "\"${_zachs_quoted}\"")
    endif()
    configure_file("${_zachs_template}" "${_zachs_entry}" @ONLY)
  ]])
  install(FILES "${_zachs_gen}/zachs-panel.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")

  # The copyright file, the changelog and the manual pages. The changelog and the
  # pages carry the version and the date of the last commit, so they are written
  # at every build (unchanged files are left alone).
  find_program(ZACHS_GZIP gzip REQUIRED)
  set(_zachs_docs "${_zachs_gen}/doc")
  set(_zachs_doc_files
      "${_zachs_docs}/changelog.gz" "${_zachs_docs}/man/zachs-panel.1.gz"
      "${_zachs_docs}/man/zachs-panel.de.1.gz" "${_zachs_docs}/man/zachs-sim.1.gz")
  add_custom_target(zachs-package-docs ALL
    COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}" "-DOUT_DIR=${_zachs_docs}"
            "-DVERSION=${ZACHS_PACKAGE_VERSION}" "-DPACKAGE=zachs-panel"
            "-DMAINTAINER=${ZACHS_MAINTAINER}" "-DGZIP=${ZACHS_GZIP}"
            -P "${PROJECT_SOURCE_DIR}/cmake/package-docs.cmake"
    BYPRODUCTS ${_zachs_doc_files}
    COMMENT "Changelog and manual pages of the package"
    VERBATIM)
  set(_zachs_docdir "${CMAKE_INSTALL_DATADIR}/doc/zachs-panel")
  install(FILES "${PROJECT_SOURCE_DIR}/packaging/debian/copyright"
                "${_zachs_docs}/changelog.gz" DESTINATION "${_zachs_docdir}")
  install(FILES "${_zachs_docs}/man/zachs-panel.1.gz" "${_zachs_docs}/man/zachs-sim.1.gz"
          DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
  install(FILES "${_zachs_docs}/man/zachs-panel.de.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/de/man1"
          RENAME "zachs-panel.1.gz")
  # The operator's manual, PDF and HTML.
  if(TARGET zachs-manual)
    install(FILES "${ZACHS_MANUAL_PDF}" DESTINATION "${_zachs_docdir}")
    install(DIRECTORY "${ZACHS_MANUAL_HTML}/" DESTINATION "${_zachs_docdir}/html")
  endif()
endif()

# ---------------------------------------------------------------------------
# Package: a .deb on Linux, a ZIP elsewhere.
set(CPACK_PACKAGE_NAME "zachs-panel")
set(CPACK_PACKAGE_VENDOR "Vantrel")
set(CPACK_PACKAGE_CONTACT "${ZACHS_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${ZACHS_URL}")
set(CPACK_PACKAGE_VERSION "${ZACHS_PACKAGE_VERSION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Z-Achse Steuerung")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "control panel for a motorised Z axis on a USB serial port")
set(CPACK_PACKAGE_DESCRIPTION
"Z-Achse Steuerung is a desktop panel (Qt 6 Widgets, German user interface)
for the operator of a lead-screw Z axis whose stepper controller hangs on a
USB serial port: live state, end switches and position, hold-to-run jogging,
homing, speed, three stored positions with go-to, and JSON project files.
The package also holds zachs-sim, a controller simulator on a pseudo-terminal.

Deutsch: Bedienfeld für eine motorisierte Z-Achse am USB-Seriell-Anschluss.")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/packages")
set(CPACK_STRIP_FILES TRUE)
# The Debian package lives in /usr whatever prefix the build was configured
# with. CPack installs into its staging folder through DESTDIR with the real
# prefix, so the desktop entry written at install time names /usr.
set(_zachs_cpack_config "${PROJECT_BINARY_DIR}/packaging/cpack_project_config.cmake")
file(WRITE "${_zachs_cpack_config}" [[
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_SET_DESTDIR ON)
  set(CPACK_INSTALL_PREFIX "/usr")
  set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
endif()
]])
set(CPACK_PROJECT_CONFIG_FILE "${_zachs_cpack_config}")

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_GENERATOR "DEB")
else()
  set(CPACK_GENERATOR "ZIP")
endif()

set(CPACK_DEBIAN_PACKAGE_NAME "zachs-panel")
set(CPACK_DEBIAN_PACKAGE_VERSION "${ZACHS_PACKAGE_VERSION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZACHS_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ZACHS_URL}")
set(CPACK_DEBIAN_PACKAGE_SECTION "electronics")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
# What no library link shows: Qt's platform plugin package, Qt's own German
# translations (the panel loads them at start, for the texts of Qt's dialogs and
# standard buttons) and the fonts the panel draws with (its style sheets ask for
# Arial, which Debian maps to Liberation Sans; the buttons that clear a stored
# position show the wastebasket emoji).
set(ZACHS_DEB_EXTRA_DEPENDS
    "qt6-qpa-plugins, qt6-translations-l10n, fonts-liberation, fonts-noto-color-emoji")
# No qt6-wayland: the panel places its about dialog over its main window itself,
# which X11 (XWayland on a Wayland desktop) allows and Wayland does not; X11 is
# also what the package test runs the panel on.
find_program(ZACHS_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ZACHS_DPKG_SHLIBDEPS)
  # The library packages (libqt6widgets6, libqt6serialport6, libxcb-xkb1, libc6,
  # ...) with the versions the binaries need, worked out by dpkg-shlibdeps; the
  # list below is added.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${ZACHS_DEB_EXTRA_DEPENDS}")
else()
  # Without dpkg-dev the Qt library packages are named here instead.
  message(STATUS "packaging: dpkg-shlibdeps not found (package dpkg-dev); "
                 "the .deb names its library packages from a fixed list")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libqt6core6 (>= ${Qt6_VERSION}), libqt6gui6 (>= ${Qt6_VERSION}), libqt6widgets6 (>= ${Qt6_VERSION}), libqt6serialport6 (>= ${Qt6_VERSION}), libxcb-xkb1, libc6, libstdc++6, ${ZACHS_DEB_EXTRA_DEPENDS}")
endif()

include(CPack)

# ---------------------------------------------------------------------------
# What the packages hold, and nothing else: packaging/debian/package.sh and
# packaging/windows/package.sh build this target, not the tests, benchmarks and
# fuzzers (and the Debian package's install step is configured without its
# dependency on "all": CMAKE_SKIP_INSTALL_ALL_DEPENDENCY).
add_custom_target(zachs-shipped)
add_dependencies(zachs-shipped zachs-panel)
foreach(_zachs_part IN ITEMS zachs-sim zachs-icons zachs-package-docs zachs-manual)
  if(TARGET ${_zachs_part})
    add_dependencies(zachs-shipped ${_zachs_part})
  endif()
endforeach()
