# Run at install time (vw_install_package): installs the headers that installed headers include but
# that the folder rules left out (detail/ internals a public header needs, header-only interfaces
# outside the libraries' folders), until every header an installed header includes is installed.
# Fails on an include that names no header of the project that a host may have (tests, fuzz,
# bench, testkit, examples). Needs VW_SOURCE_DIR and VW_INCLUDE_DESTINATION (under the prefix).
set(destination "${CMAKE_INSTALL_PREFIX}/${VW_INCLUDE_DESTINATION}")
# Where the installed headers are now: file(INSTALL) puts DESTDIR in front of the destination itself.
set(root "$ENV{DESTDIR}${destination}")
file(GLOB_RECURSE pending RELATIVE "${root}" "${root}/*.h")
list(SORT pending)
set(include "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
while(pending)
  list(POP_FRONT pending header)
  file(STRINGS "${root}/${header}" lines REGEX "${include}")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "${include}" line "${line}")
    set(included "${CMAKE_MATCH_1}")
    if(EXISTS "${root}/${included}")
      continue()
    endif()
    if(NOT EXISTS "${VW_SOURCE_DIR}/${included}" OR included MATCHES "(^|/)(tests|fuzz|bench|testkit|examples)/")
      message(FATAL_ERROR "installed header ${header} includes \"${included}\", which is no header a host may have")
    endif()
    get_filename_component(folder "${included}" DIRECTORY)
    file(INSTALL "${VW_SOURCE_DIR}/${included}" DESTINATION "${destination}/${folder}")
    list(APPEND pending "${included}")
  endforeach()
endwhile()
