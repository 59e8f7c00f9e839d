# Installation and the Debian package, in one place. `cmake --install build --prefix P` puts
# the commands in P/bin, the demo's data in P/share/<package>, the demo program itself in
# P/libexec/<package>, and the desktop entry, icons and man pages where desktops and `man`
# look; `cpack -G DEB` (scripts/package.sh) wraps the same files as a .deb for /usr.
#
# A command for users joins the install with one line beside its add_executable:
#   install_program(target)
# which installs it in bin with the man page docs/<command>.1 (<command> is the target's
# OUTPUT_NAME, else the target's name).
include(GNUInstallDirs)

# The installed name of the demo and of the package: "demo" is taken on Debian, so outside
# the build tree the demo goes by a name of its own. build/demo keeps its name. A maker's
# release (scripts/package.sh --data DIR --name NAME, in a build folder of its own) gives it
# another, under which the command, data, program, documents, desktop entry, icons and man
# page all install, so that it sits beside ringpulse; the makers' tools stay ringpulse's.
set(DEMO_NAME ringpulse)
set(DEMO_PACKAGE_NAME ${DEMO_NAME} CACHE STRING "The installed demo's command and the package's name")
set(DEMO_PACKAGE_DATA "" CACHE PATH "A folder of the demo's files to install instead of those the build makes")
set(PACKAGE_NAME ${DEMO_PACKAGE_NAME})
# The desktop's name for it: the name with a capital.
string(SUBSTRING ${PACKAGE_NAME} 0 1 initial)
string(SUBSTRING ${PACKAGE_NAME} 1 -1 rest)
string(TOUPPER ${initial} initial)
set(DESKTOP_NAME ${initial}${rest})
set(INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/${PACKAGE_NAME})
set(INSTALL_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/${PACKAGE_NAME})
set(INSTALL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${PACKAGE_NAME})
foreach(dir CMAKE_INSTALL_BINDIR INSTALL_DATA_DIR INSTALL_PROGRAM_DIR)
  if(IS_ABSOLUTE "${${dir}}")
    message(FATAL_ERROR "${dir} must be relative to the install prefix: the installed demo finds its files relative to its command")
  endif()
endforeach()
# The launcher (app/launcher.cpp) reaches the data and the demo program from bin by these; the
# installed frame and capture tools find the data by the first.
file(RELATIVE_PATH DATA_DIR_FROM_BIN /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${INSTALL_DATA_DIR})
file(RELATIVE_PATH LAUNCHER_PROGRAM_DIR /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${INSTALL_PROGRAM_DIR})

# Everything installs as one component named after the package. The package build and the
# tests install that component, which keeps their file lists out of build/install_manifest.txt:
# that one lists what the user's own `cmake --install` put where, for removing it again.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME ${PACKAGE_NAME})

set(INSTALL_BUILD_DIR ${CMAKE_BINARY_DIR}/install-files)
file(MAKE_DIRECTORY ${INSTALL_BUILD_DIR}/man ${INSTALL_BUILD_DIR}/doc)

# A file gzipped at build time as Debian wants it: best compression, no name or time stamp,
# so the same input always gives the same bytes. Adds the target `target`.
function(gzip_for_install target source output)
  get_filename_component(name ${output} NAME_WLE)
  get_filename_component(folder ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${folder}/${name}
    COMMAND gzip -9nf ${folder}/${name}
    DEPENDS ${source}
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()

function(install_program target)
  get_target_property(command ${target} OUTPUT_NAME)
  if(NOT command)
    set(command ${target})
  endif()
  set(page ${PROJECT_SOURCE_DIR}/docs/${command}.1)
  if(command STREQUAL PACKAGE_NAME AND NOT PACKAGE_NAME STREQUAL DEMO_NAME)
    # The demo under a maker's name: its own page, with that name in every place.
    set(source ${PROJECT_SOURCE_DIR}/docs/${DEMO_NAME}.1)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    file(READ ${source} text)
    string(TOUPPER ${DEMO_NAME} upper_from)
    string(TOUPPER ${PACKAGE_NAME} upper_to)
    string(REPLACE ${DEMO_NAME} ${PACKAGE_NAME} text "${text}")
    string(REPLACE ${upper_from} ${upper_to} text "${text}")
    set(page ${INSTALL_BUILD_DIR}/${command}.1)
    file(WRITE ${page} "${text}")
  endif()
  if(NOT EXISTS ${page})
    message(FATAL_ERROR "install_program(${target}): ${page} is missing; every installed command has a man page")
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  gzip_for_install(man_${command} ${page} ${INSTALL_BUILD_DIR}/man/${command}.1.gz)
  install(FILES ${INSTALL_BUILD_DIR}/man/${command}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  set_property(GLOBAL APPEND PROPERTY INSTALLED_COMMANDS ${command})  # for the tests
endfunction()

# The data files the demo reads at start-up, by name: those made at build time in
# DEMO_DATA_DIR, or those of them that a maker's DEMO_PACKAGE_DATA holds (one it lacks is left
# out, as the demo would find it missing; demo-check has said so before the release).
function(install_data)
  set(folder ${DEMO_DATA_DIR})
  if(NOT DEMO_PACKAGE_DATA STREQUAL "")
    set(folder ${DEMO_PACKAGE_DATA})
  endif()
  foreach(name ${ARGN})
    if(NOT DEMO_PACKAGE_DATA STREQUAL "" AND NOT EXISTS ${folder}/${name})
      continue()
    endif()
    install(FILES ${folder}/${name} DESTINATION ${INSTALL_DATA_DIR})
    set_property(GLOBAL APPEND PROPERTY INSTALLED_DATA_FILES ${name})  # for the tests
  endforeach()
endfunction()

# The desktop entry and the icon, painted by tools/make_icon in the sizes desktops ask for.
configure_file(${CMAKE_CURRENT_LIST_DIR}/desktop_entry.in ${INSTALL_BUILD_DIR}/${PACKAGE_NAME}.desktop @ONLY)
install(FILES ${INSTALL_BUILD_DIR}/${PACKAGE_NAME}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
set(icon_outputs)
foreach(size 32 48 64 128 256)
  set(icon ${INSTALL_BUILD_DIR}/icons/${size}x${size}/${PACKAGE_NAME}.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${INSTALL_BUILD_DIR}/icons/${size}x${size}
    COMMAND make_icon ${size} ${icon}
    DEPENDS make_icon
    COMMENT "Painting the ${size}x${size} icon"
    VERBATIM)
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  list(APPEND icon_outputs ${icon})
endforeach()
add_custom_target(icons ALL DEPENDS ${icon_outputs})

# A maker's package names its maker (scripts/package.sh --maintainer); empty means ours.
set(DEMO_PACKAGE_CONTACT "" CACHE STRING "The package's maintainer, \"Name <email>\"")
set(PACKAGE_CONTACT "Ringpulse developers <ringpulse@example.org>")
if(NOT DEMO_PACKAGE_CONTACT STREQUAL "")
  set(PACKAGE_CONTACT "${DEMO_PACKAGE_CONTACT}")
endif()

# Debian wants a copyright file and a changelog with every package.
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${INSTALL_BUILD_DIR}/changelog @ONLY)
gzip_for_install(changelog_gz ${INSTALL_BUILD_DIR}/changelog ${INSTALL_BUILD_DIR}/doc/changelog.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${INSTALL_BUILD_DIR}/doc/changelog.gz
        DESTINATION ${INSTALL_DOC_DIR})
# The makers' documents, which every man page names: the data folder and the .ebr format.
install(FILES ${PROJECT_SOURCE_DIR}/docs/data-folder.md ${PROJECT_SOURCE_DIR}/docs/ebr-format.md
        DESTINATION ${INSTALL_DOC_DIR})

# The Debian package: the files above under /usr. Its dependencies are worked out from the
# installed programs by dpkg-shlibdeps (dpkg-dev) and file, which scripts/package.sh
# installs; CPack strips the programs as it packs them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time 3D demo with its own music")
# The summary line comes first by itself; this is the long description beneath it: what the
# demo shows (its own files, or a maker's), then the tools when the package holds them.
if(DEMO_PACKAGE_DATA STREQUAL "")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "About ninety seconds of OpenGL animation drawn live at 800 x 600,
fullscreen, while a synthesized soundtrack plays: a starfield around a turning
mirror-like knot, then a pictured room with a ring of panels pulsing on the
beat. It ends by itself, or earlier on Escape. Every mesh, texture and note is
made by the project's own tools.")
else()
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "About ninety seconds of OpenGL animation drawn live at 800 x 600,
fullscreen, while its music plays: a starfield around a turning model, then a
pictured room with a ring of panels pulsing on the beat. It ends by itself, or
earlier on Escape. The models, pictures and music are its maker's own, shown by
the ${DEMO_NAME} demo's program; the command is ${PACKAGE_NAME}.")
endif()
if(DEMO_TOOLS)
  string(APPEND CPACK_DEBIAN_PACKAGE_DESCRIPTION "
.
The package also holds demo-frames, which draws chosen moments of the demo to
PNG files without a display; demo-capture, which renders the whole demo with
its music to a video file, frame-exact, through ffmpeg; ebr-tool, which
inspects, converts (from and to Wavefront OBJ) and previews the demo's .ebr
models; demo-player, which plays the demo in a window with seeking, a
loop and the music in step, reloading each file as soon as it is saved; and
demo-check, which checks a folder of the demo's files as the demo will load
them.")
  # demo-frames and demo-capture draw on a private Xvfb when they can, else on the display
  # they are given; demo-capture encodes with the ffmpeg program. Neither is needed to watch
  # the demo.
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xvfb, ffmpeg")
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};${PACKAGE_NAME};/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Not "games": Debian keeps that section for games, installed in /usr/games.
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The one library no binary names: SDL opens the GLX library, libGL.so.1, while it runs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libgl1)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
