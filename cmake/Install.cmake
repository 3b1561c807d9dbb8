# Installing and the Debian packages, used with -DQB_PACKAGE=ON (as
# scripts/package.sh configures): three packages built by CPack's DEB
# generator, their dependencies found by dpkg-shlibdeps.
#   quenbor           the windowed program, its menu entry, icons, metainfo
#   quenbor-cli       the command-line tool and the port doctor (no Qt)
#   quenbor-blocksim  the simulated block, for training and demonstrations
# Each carries the copyright file, the changelog and its manual page.
option(QB_PACKAGE "Install rules and the Debian packages" OFF)
if(NOT QB_PACKAGE)
  return()
endif()

set(qb_pkg ${CMAKE_SOURCE_DIR}/packaging)
set(qb_app_id org.quenbor.Quenbor)

# The version is the newest entry of the changelog.
file(STRINGS ${qb_pkg}/changelog qb_changelog_top LIMIT_COUNT 1)
if(NOT qb_changelog_top MATCHES "^quenbor \\(([^)]+)\\)")
  message(FATAL_ERROR "packaging/changelog: no version in its first line")
endif()
set(QB_VERSION ${CMAKE_MATCH_1})

find_program(QB_GZIP gzip REQUIRED)
find_program(QB_RSVG_CONVERT rsvg-convert)
if(NOT QB_RSVG_CONVERT)
  message(FATAL_ERROR "QB_PACKAGE needs rsvg-convert (librsvg2-bin) to draw the icons")
endif()

# Compressed as Debian wants them: gzip -9n (no name, no time stamp).
set(qb_made "")
set(qb_gz ${CMAKE_BINARY_DIR}/packaging)
function(qb_gzip source gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${qb_gz}
    COMMAND ${QB_GZIP} -9nc ${source} > ${gz}
    DEPENDS ${source} VERBATIM)
  set(qb_made ${qb_made} ${gz} PARENT_SCOPE)
endfunction()

qb_gzip(${qb_pkg}/changelog ${qb_gz}/changelog.gz)
foreach(page quenbor quenbor-cli quenbor-blocksim)
  qb_gzip(${qb_pkg}/man/${page}.1 ${qb_gz}/${page}.1.gz)
endforeach()

set(qb_icon_sizes 16 22 24 32 48 64 128 256)
foreach(size IN LISTS qb_icon_sizes)
  set(png ${qb_gz}/icons/${size}/${qb_app_id}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${qb_gz}/icons/${size}
    COMMAND ${QB_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${qb_pkg}/icons/${qb_app_id}.svg
    DEPENDS ${qb_pkg}/icons/${qb_app_id}.svg VERBATIM)
  list(APPEND qb_made ${png})
endforeach()
add_custom_target(qb_package_files ALL DEPENDS ${qb_made})

include(GNUInstallDirs)
set(qb_share ${CMAKE_INSTALL_DATAROOTDIR})

# Every package: its program, manual page, copyright and changelog.
foreach(comp gui cli blocksim)
  if(comp STREQUAL gui)
    set(pkg quenbor)
  else()
    set(pkg quenbor-${comp})
  endif()
  install(FILES ${qb_gz}/${pkg}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${comp})
  install(FILES ${qb_pkg}/copyright ${qb_gz}/changelog.gz DESTINATION ${qb_share}/doc/${pkg}
          COMPONENT ${comp})
endforeach()

install(TARGETS quenbor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT gui)
install(FILES ${qb_pkg}/${qb_app_id}.desktop DESTINATION ${qb_share}/applications COMPONENT gui)
install(FILES ${qb_pkg}/${qb_app_id}.metainfo.xml DESTINATION ${qb_share}/metainfo COMPONENT gui)
install(FILES ${qb_pkg}/icons/${qb_app_id}.svg DESTINATION ${qb_share}/icons/hicolor/scalable/apps
        COMPONENT gui)
foreach(size IN LISTS qb_icon_sizes)
  install(FILES ${qb_gz}/icons/${size}/${qb_app_id}.png
          DESTINATION ${qb_share}/icons/hicolor/${size}x${size}/apps COMPONENT gui)
endforeach()

install(TARGETS quenbor-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
install(FILES ${qb_pkg}/completion/quenbor-cli DESTINATION ${qb_share}/bash-completion/completions
        COMPONENT cli)
install(FILES ${qb_pkg}/examples/99-quenbor-ftdi-latency.rules
        DESTINATION ${qb_share}/doc/quenbor-cli/examples COMPONENT cli)

# The simulator's build name stays blocksim (the scripts and benchmarks use
# it); installed, it carries the package's name.
install(TARGETS blocksim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT blocksim)
install(CODE "file(RENAME \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/blocksim\"
                          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quenbor-blocksim\")"
        COMPONENT blocksim)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quenbor)
set(CPACK_PACKAGE_VERSION ${QB_VERSION})
set(CPACK_PACKAGE_VENDOR "Quenbor developers")
set(CPACK_PACKAGE_CONTACT "Quenbor developers <quenbor@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL gui cli blocksim)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE quenbor)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_GUI_PACKAGE_NAME quenbor)
set(CPACK_DEBIAN_CLI_PACKAGE_NAME quenbor-cli)
set(CPACK_DEBIAN_BLOCKSIM_PACKAGE_NAME quenbor-blocksim)
# A font for the windows' texts; Qt's own dependencies bring no font.
set(CPACK_DEBIAN_GUI_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_GUI_PACKAGE_SUGGESTS "quenbor-cli, quenbor-blocksim")
set(CPACK_DEBIAN_BLOCKSIM_PACKAGE_SECTION misc)

# A summary line, then the long description (CPack indents it).
set(CPACK_COMPONENT_GUI_DESCRIPTION
"service tool for a diesel engine's control block
Talks to the electronic control block of a diesel engine over a serial
line: watches up to 15 live engine values, reads the block's
identification and the engine's working times, reads and clears the
stored faults, and keeps the chosen port, period and channels between
runs. Started from the menu, it keeps its files in the user's data
folder.")
set(CPACK_COMPONENT_CLI_DESCRIPTION
"engine control block service tool, command line
Reads the identification, working times and faults of a diesel engine's
electronic control block, clears faults, and records live engine values
as CSV, over the same serial link as the windowed program and without a
display. Its port doctor shows the serial adapters, whether this user
may open them, which program holds them and the FTDI latency timer, and
links a port to an adapter.")
set(CPACK_COMPONENT_BLOCKSIM_DESCRIPTION
"simulated engine control block for training
Plays the electronic control block of a diesel engine on a
pseudo-terminal, with moving engine values and stored faults, so the
service tool can be shown and learnt without an engine. It can also
disturb the line (silence, wrong checksums, refusals, late bytes).")

include(CPack)
