# Installation for hosts: the shared libraries, their public headers under one include folder with
# the paths they have here (include/vertal3d/vw3surf/surface/surface.h), the CMake package
# Vertal3D with an imported target Vertal3D::<library> per library, and a pkg-config file per
# library (<library>.pc; vertal3d-core.pc for the header-only core).
#
# A library a host links stays loaded even when the host calls nothing in it: several register
# what they hold (stream classes above all) from static objects when they load, and a reader then
# needs them although no call of the host refers to them. The imported targets and the pkg-config
# files therefore name each library between --push-state,--no-as-needed and --pop-state, so that a
# linker that drops unused libraries (--as-needed, the system compiler's default) keeps them.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VW_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/vertal3d)
set(VW_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vertal3D)
set(VW_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# What pkg-config says of each library (its Description), by target.
set(VW_DESCRIPTION_core "Container templates, NURBS algorithms, shared numerics and fixed thresholds (header only)")
set(VW_DESCRIPTION_codepage "The system's 8-bit code page and its conversions to UTF-8 and UTF-16, message texts")
set(VW_DESCRIPTION_dynload "Libraries loaded at run time by absolute path, and the modules of the process")
set(VW_DESCRIPTION_winui "A headless, message-driven window system: windows, dialogs, controls")
set(VW_DESCRIPTION_registry "A per-user registry store")
set(VW_DESCRIPTION_automation "In-process late-bound automation")
set(VW_DESCRIPTION_vw3doc "The object stream, catalogs and entry streams, documents, file names, system variables")
set(VW_DESCRIPTION_vrtsys "System services of the attribute dialogs: dialogs, files, catalog trees, options")
set(VW_DESCRIPTION_vw2math "2D geometry: 2D values, curves and contours")
set(VW_DESCRIPTION_vwdraw "Presentation objects and the drawing tool of the 2D drawing library")
set(VW_DESCRIPTION_vwprint "The print view client: device points to page points")
set(VW_DESCRIPTION_gdi "Device contexts: memory contexts, DIB sections, palettes, PNG pictures of bitmaps; vector contexts over cairo with pens, lines, text and clip regions")
set(VW_DESCRIPTION_wgl "OpenGL pixel formats and rendering contexts over off-screen Mesa, the OpenGL library by name")
set(VW_DESCRIPTION_editors "Recording stand-ins of the drawing and parts list editors")
set(VW_DESCRIPTION_vw3curve "3D value types, tolerances, 3D and free-form curves, 2D curve algorithms")
set(VW_DESCRIPTION_vw3surf "Surfaces, surface curves, intersections, projectors, outlines and grids")
set(VW_DESCRIPTION_vw3topo "Boundary representation of solids, topological names, named contours and hidden lines")
set(VW_DESCRIPTION_vw3scene "3D part documents and their reader, components, colours and the document registry")
set(VW_DESCRIPTION_vrtattr "Attribute types, type libraries, attribute values and their dialogs")
set(VW_DESCRIPTION_vrtprjw "The channel window between the drawing and parts list editors")
set(VW_DESCRIPTION_odmagate "The document-management open/save provider (an automation server)")
set(VW_DESCRIPTION_vrtres "The image table")

# The pkg-config name of a target.
function(vw_pkg_config_name target out)
  if(target STREQUAL "core")
    set(${out} vertal3d-core PARENT_SCOPE)
  else()
    set(${out} ${target} PARENT_SCOPE)
  endif()
endfunction()

# Installs the headers of `folder` (absolute, in the source tree) and of its subfolders at the path
# they have here, except those of tests/, fuzz/, bench/ and detail/ folders (the detail/ headers
# that installed headers include follow at the end: vw_install_package).
function(vw_install_headers folder)
  file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${folder})
  install(
    DIRECTORY ${folder}/
    DESTINATION ${VW_INSTALL_INCLUDEDIR}/${path}
    FILES_MATCHING
    PATTERN "*.h"
    PATTERN tests EXCLUDE
    PATTERN fuzz EXCLUDE
    PATTERN bench EXCLUDE
    PATTERN detail EXCLUDE)
endfunction()

# Installs target `name` (a shared library, or the header-only core) into the package, with the
# headers of the folder it is made in. A shared library's users keep it loaded (see above).
function(vw_install_library name)
  if(NOT DEFINED VW_DESCRIPTION_${name})
    message(FATAL_ERROR "library ${name}: give it a VW_DESCRIPTION_${name} in cmake/package.cmake")
  endif()
  install(TARGETS ${name} EXPORT Vertal3DTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  vw_install_headers(${CMAKE_CURRENT_SOURCE_DIR})
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN")
    target_link_options(
      ${name} INTERFACE
      "-Wl,--push-state,--no-as-needed,$<TARGET_FILE:$<BUILD_INTERFACE:${name}>$<INSTALL_INTERFACE:Vertal3D::${name}>>,--pop-state"
    )
  endif()
  set_property(GLOBAL APPEND PROPERTY VW_PACKAGE_TARGETS ${name})
endfunction()

# Writes the pkg-config file of an installed target from its link interface: the project's
# libraries it links become Requires, other libraries -l flags.
function(vw_write_pkg_config name targets)
  vw_pkg_config_name(${name} pcName)
  get_target_property(type ${name} TYPE)
  get_target_property(links ${name} INTERFACE_LINK_LIBRARIES)
  set(requires "")
  set(libs "")
  if(type STREQUAL "SHARED_LIBRARY")
    set(libs "-L\${libdir} -Wl,--push-state,--no-as-needed,-l${name},--pop-state")
  endif()
  if(links)
    foreach(link IN LISTS links)
      if(link IN_LIST targets)
        vw_pkg_config_name(${link} linkName)
        string(APPEND requires " ${linkName}")
      elseif(link MATCHES "^[A-Za-z0-9_+-]+$" AND NOT TARGET ${link})
        string(APPEND libs " -l${link}")
      else()
        message(FATAL_ERROR "${name} links ${link}: say in cmake/package.cmake how pkg-config gives it")
      endif()
    endforeach()
  endif()
  file(RELATIVE_PATH toPrefix /${VW_INSTALL_PKGCONFIGDIR} /)
  string(REGEX REPLACE "/$" "" toPrefix "${toPrefix}")
  string(CONCAT text
    "prefix=\${pcfiledir}/${toPrefix}\n"
    "libdir=\${prefix}/${CMAKE_INSTALL_LIBDIR}\n"
    "includedir=\${prefix}/${VW_INSTALL_INCLUDEDIR}\n"
    "\n"
    "Name: ${pcName}\n"
    "Description: ${VW_DESCRIPTION_${name}}\n"
    "Version: ${PROJECT_VERSION}\n"
    "Requires:${requires}\n"
    "Libs: ${libs}\n"
    "Cflags: -I\${includedir}\n")
  file(WRITE ${PROJECT_BINARY_DIR}/pkgconfig/${pcName}.pc "${text}")
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${pcName}.pc DESTINATION ${VW_INSTALL_PKGCONFIGDIR})
endfunction()

# The package files, called once every library is made: the CMake package Vertal3D, the pkg-config
# files, and at install time the headers that installed headers include from outside the installed
# folders (cmake/install_included_headers.cmake).
function(vw_install_package)
  install(EXPORT Vertal3DTargets NAMESPACE Vertal3D:: DESTINATION ${VW_INSTALL_CMAKEDIR})
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/Vertal3DConfig.cmake.in
                                ${PROJECT_BINARY_DIR}/Vertal3DConfig.cmake INSTALL_DESTINATION ${VW_INSTALL_CMAKEDIR})
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/Vertal3DConfigVersion.cmake
                                   COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/Vertal3DConfig.cmake ${PROJECT_BINARY_DIR}/Vertal3DConfigVersion.cmake
          DESTINATION ${VW_INSTALL_CMAKEDIR})

  get_property(targets GLOBAL PROPERTY VW_PACKAGE_TARGETS)
  foreach(name IN LISTS targets)
    vw_write_pkg_config(${name} "${targets}")
  endforeach()

  install(CODE "set(VW_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")
set(VW_INCLUDE_DESTINATION \"${VW_INSTALL_INCLUDEDIR}\")
include(\"${PROJECT_SOURCE_DIR}/cmake/install_included_headers.cmake\")")
endfunction()
