# What `cmake --install build --prefix P` puts where:
#   P/lib/darvena/   the sealed programs Darvena.exe, setup.exe and Uninstall.exe,
#                    riched32.dll beside the viewer, and the machine's cmd.exe and reg
#                    (the machine copies them into C:\Windows\System32 from here)
#   P/bin/           darvena, a link to the viewer; darvena-filter
#   P/share/         desktop entry, icon, AppStream metadata, man pages, licence
#
# The sealed programs are copied byte for byte (install(PROGRAMS), which never
# strips or rewrites a search path): a changed byte breaks the seal and the program
# refuses to start. Their search path is $ORIGIN already in the build.
include(GNUInstallDirs)

set(DARVENA_APP_ID ru.vel.Darvena)
set(DARVENA_PROGRAM_DIR lib/darvena)

foreach(sealed Darvena setup Uninstall)
  if(TARGET ${sealed})
    install(PROGRAMS $<TARGET_FILE:${sealed}> DESTINATION ${DARVENA_PROGRAM_DIR})
  endif()
endforeach()
install(FILES $<TARGET_FILE:riched32> DESTINATION ${DARVENA_PROGRAM_DIR})
install(PROGRAMS $<TARGET_FILE:darvena_cmd> $<TARGET_FILE:reg> DESTINATION ${DARVENA_PROGRAM_DIR})
install(TARGETS darvena-filter RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# bin/darvena: a relative link, so that the installed tree may be moved.
file(RELATIVE_PATH viewer_link /prefix/${CMAKE_INSTALL_BINDIR}
     /prefix/${DARVENA_PROGRAM_DIR}/Darvena.exe)
install(CODE "
  set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/darvena\")
  message(STATUS \"Installing: \${link} -> ${viewer_link}\")
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(CREATE_LINK \"${viewer_link}\" \"\${link}\" SYMBOLIC)
")

# The desktop's view of the product.
set(desktop ${PROJECT_SOURCE_DIR}/resources/desktop)
configure_file(${desktop}/Darvena.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/share/${DARVENA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${desktop}/Darvena.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        RENAME ${DARVENA_APP_ID}.desktop)
install(FILES ${CMAKE_BINARY_DIR}/share/${DARVENA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/resources/MAINICON.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${DARVENA_APP_ID}.svg)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Man pages, made from the programs' own --help and --version by help2man, so that
# they say what the programs say.
find_program(HELP2MAN help2man)
if(NOT HELP2MAN)
  message(WARNING "help2man is missing (scripts/deps.sh installs it): no man pages are built "
                  "or installed")
  return()
endif()
set(man ${CMAKE_BINARY_DIR}/man)
file(MAKE_DIRECTORY ${man})
# help2man names the page after the file it runs, so the viewer runs as "darvena".
# The NAME lines are in the included files, read as UTF-8 (help2man would misread
# a --name in Russian).
add_custom_command(
  OUTPUT ${man}/darvena.1
  COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:Darvena> ${man}/darvena
  COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1 --locale=C.UTF-8
          --include=${PROJECT_SOURCE_DIR}/resources/man/darvena.h2m
          --output=${man}/darvena.1 ${man}/darvena
  DEPENDS Darvena ${PROJECT_SOURCE_DIR}/resources/man/darvena.h2m
  COMMENT "Writing the man page of darvena"
  VERBATIM)
add_custom_command(
  OUTPUT ${man}/darvena-filter.1
  COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1 --locale=C.UTF-8
          --version-string=${PROJECT_VERSION}
          --include=${PROJECT_SOURCE_DIR}/resources/man/darvena-filter.h2m
          --output=${man}/darvena-filter.1 $<TARGET_FILE:darvena-filter>
  DEPENDS darvena-filter ${PROJECT_SOURCE_DIR}/resources/man/darvena-filter.h2m
  COMMENT "Writing the man page of darvena-filter"
  VERBATIM)
add_custom_target(darvena_man_pages ALL DEPENDS ${man}/darvena.1 ${man}/darvena-filter.1)
install(FILES ${man}/darvena.1 ${man}/darvena-filter.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
