# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# Writes the documents of the Debian package, run at build time by the target
# zachs-package-docs (cmake/packaging.cmake):
#
#   cmake -DSOURCE_DIR=<source> -DOUT_DIR=<folder> -DVERSION=<version>
#         -DPACKAGE=<name> -DMAINTAINER=<name <address>> -DGZIP=<gzip>
#         -P cmake/package-docs.cmake
#
# into OUT_DIR:
#   changelog.gz              the Debian changelog: one entry for VERSION, made
#                             from the newest section of CHANGELOG.md, which must
#                             be VERSION's
#   man/zachs-panel.1.gz      the manual pages from packaging/man/*.1.in, with the
#   man/zachs-panel.de.1.gz   version and the date filled in
#   man/zachs-sim.1.gz
#
# The date is that of SOURCE_DATE_EPOCH, read from the environment only: the
# build scripts set it to the time of the last commit (scripts/lib/source-date.sh),
# so the same commit gives the same files. A build started without it (an IDE's)
# dates them 1970-01-01, which no package carries: packaging/debian/package.sh and
# release/release.sh always set it. The version comes from project() alone. Files are
# compressed with gzip -9n (no name, no time in the header) and rewritten only
# when their text changed.

cmake_minimum_required(VERSION 3.25)

foreach(_var IN ITEMS SOURCE_DIR OUT_DIR VERSION PACKAGE MAINTAINER GZIP)
  if("${${_var}}" STREQUAL "")
    message(FATAL_ERROR "package-docs.cmake: ${_var} is not set")
  endif()
endforeach()

# ---------------------------------------------------------------------------
# The date.
set(_epoch "$ENV{SOURCE_DATE_EPOCH}")
if(_epoch STREQUAL "")
  set(_epoch 0)
endif()
if(NOT _epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "package-docs.cmake: SOURCE_DATE_EPOCH '${_epoch}' is not a number of seconds")
endif()
# string(TIMESTAMP) takes the time from SOURCE_DATE_EPOCH when it is set. Names of
# days and months in English whatever the locale (RFC 5322, as Debian wants).
set(ENV{SOURCE_DATE_EPOCH} "${_epoch}")
string(TIMESTAMP _date_iso "%Y-%m-%d" UTC)
string(TIMESTAMP _time "%H:%M:%S" UTC)
string(TIMESTAMP _day "%d" UTC)
string(TIMESTAMP _year "%Y" UTC)
string(TIMESTAMP _weekday "%w" UTC)
string(TIMESTAMP _month "%m" UTC)
set(_weekdays Sun Mon Tue Wed Thu Fri Sat)
set(_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET _weekdays ${_weekday} _weekday_name)
math(EXPR _month_index "${_month} - 1")
list(GET _months ${_month_index} _month_name)
set(_date_rfc "${_weekday_name}, ${_day} ${_month_name} ${_year} ${_time} +0000")

# ---------------------------------------------------------------------------
# write_gzipped(<name> <text>): OUT_DIR/<name>.gz holds <text>, compressed.
function(write_gzipped name text)
  set(_plain "${OUT_DIR}/plain/${name}")
  set(_gz "${OUT_DIR}/${name}.gz")
  set(_old "")
  if(EXISTS "${_plain}")
    file(READ "${_plain}" _old)
  endif()
  if(_old STREQUAL text AND EXISTS "${_gz}")
    return()
  endif()
  file(WRITE "${_plain}" "${text}")
  get_filename_component(_dir "${_gz}" DIRECTORY)
  file(MAKE_DIRECTORY "${_dir}")
  execute_process(COMMAND "${GZIP}" -9n -c "${_plain}" OUTPUT_FILE "${_gz}.tmp"
                  RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "package-docs.cmake: ${GZIP} failed on ${_plain}")
  endif()
  file(RENAME "${_gz}.tmp" "${_gz}")
endfunction()

# ---------------------------------------------------------------------------
# The Debian changelog from the newest section of CHANGELOG.md.
set(_notes_file "${SOURCE_DIR}/CHANGELOG.md")
# Line by line without CMake lists, which would split the text at semicolons.
file(READ "${_notes_file}" _rest)
set(_in_section FALSE)
set(_section_version "")
set(_entries "")
set(_new_item TRUE)
while(NOT _rest STREQUAL "")
  string(FIND "${_rest}" "\n" _eol)
  if(_eol EQUAL -1)
    set(_line "${_rest}")
    set(_rest "")
  else()
    string(SUBSTRING "${_rest}" 0 ${_eol} _line)
    math(EXPR _eol "${_eol} + 1")
    string(SUBSTRING "${_rest}" ${_eol} -1 _rest)
  endif()
  string(REGEX REPLACE "\r$" "" _line "${_line}")
  if(_line MATCHES "^## +([^ ]+)")
    if(_in_section)
      break()
    endif()
    set(_section_version "${CMAKE_MATCH_1}")
    set(_in_section TRUE)
    continue()
  endif()
  if(NOT _in_section)
    continue()
  endif()
  if(_line MATCHES "^[ \t]*$")
    set(_new_item TRUE)
  elseif(_line MATCHES "^- (.*)")
    string(APPEND _entries "  * ${CMAKE_MATCH_1}\n")
    set(_new_item FALSE)
  elseif(_line MATCHES "^[ \t]+(.*)" OR NOT _new_item)
    string(STRIP "${_line}" _text)
    string(APPEND _entries "    ${_text}\n")
  else()
    string(APPEND _entries "  * ${_line}\n")
    set(_new_item FALSE)
  endif()
endwhile()
if(NOT _section_version STREQUAL VERSION)
  if(_section_version STREQUAL "")
    set(_section_version "none")
  endif()
  message(FATAL_ERROR "package-docs.cmake: the newest release notes in CHANGELOG.md are "
                      "for version ${_section_version}, the project's version is ${VERSION}: "
                      "write a section \"## ${VERSION}\" at the top of CHANGELOG.md")
endif()
if(_entries STREQUAL "")
  message(FATAL_ERROR "package-docs.cmake: the section \"## ${VERSION}\" of CHANGELOG.md is empty")
endif()
write_gzipped(changelog
  "${PACKAGE} (${VERSION}) stable; urgency=medium\n\n${_entries}\n -- ${MAINTAINER}  ${_date_rfc}\n")

# ---------------------------------------------------------------------------
# The manual pages.
set(ZACHS_VERSION "${VERSION}")
set(ZACHS_DATE "${_date_iso}")
foreach(_page IN ITEMS zachs-panel.1 zachs-panel.de.1 zachs-sim.1)
  file(READ "${SOURCE_DIR}/packaging/man/${_page}.in" _template)
  string(CONFIGURE "${_template}" _text @ONLY)
  write_gzipped("man/${_page}" "${_text}")
endforeach()
