# `cmake --install build --prefix P` lays Lexorin out as a Linux program:
#   P/lib/lexorin/       the program, libZUVire.so beside it (the dictionary
#                        plug-in is loaded from the program's own folder only),
#                        Bmps/, Data/ (About and Help pages, the sample module)
#                        and the marker that sends the learner's files to
#                        $XDG_DATA_HOME/Lexorin
#   P/bin/lexorin        a link to the program (it finds its folder through
#                        /proc/self/exe, so the link may lie anywhere)
#   P/bin/lx-makemodule  the module maker's command
#   P/bin/lx-speechcheck a spoken attempt compared with a sentence's sound
#   P/share/applications/org.lexorin.Lexorin.desktop  the menu entry
#   P/share/metainfo/org.lexorin.Lexorin.metainfo.xml  what software centres show
#   P/share/icons/hicolor/*/apps/lexorin.*
#   P/share/man/man1/      the manual pages (man/CMakeLists.txt)
# `cpack -G DEB` (in the build folder) packs the same tree for /usr.
set(LX_PROGRAM_DIR lib/lexorin)

install(TARGETS lexorin RUNTIME DESTINATION ${LX_PROGRAM_DIR})
if(TARGET ZUVire)
  install(TARGETS ZUVire LIBRARY DESTINATION ${LX_PROGRAM_DIR})
endif()
foreach(cmd lx-makemodule lx-speechcheck)
  if(TARGET ${cmd})
    install(TARGETS ${cmd} RUNTIME DESTINATION ${LX_PROGRAM_DIR})
  endif()
endforeach()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/Bmps/ DESTINATION ${LX_PROGRAM_DIR}/Bmps
        FILES_MATCHING PATTERN "*.png" PATTERN "src" EXCLUDE)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/Data/ DESTINATION ${LX_PROGRAM_DIR}/Data)
install(FILES ${CMAKE_SOURCE_DIR}/assets/lexorin-installed DESTINATION ${LX_PROGRAM_DIR})

# Relative links, so that a DESTDIR (cpack's staging) or a moved prefix keeps them right.
foreach(cmd lexorin lx-makemodule lx-speechcheck)
  if(TARGET ${cmd})
    install(CODE "
      set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
      file(MAKE_DIRECTORY \"\${bin}\")
      file(REMOVE \"\${bin}/${cmd}\")
      file(CREATE_LINK \"../${LX_PROGRAM_DIR}/${cmd}\" \"\${bin}/${cmd}\" SYMBOLIC)
      message(STATUS \"Installing: \${bin}/${cmd} -> ../${LX_PROGRAM_DIR}/${cmd}\")")
  endif()
endforeach()

# The desktop entry's file name is the AppStream id: software centres join
# the two by it.
install(FILES ${CMAKE_SOURCE_DIR}/assets/org.lexorin.Lexorin.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/assets/org.lexorin.Lexorin.metainfo.xml DESTINATION share/metainfo)
foreach(size 32 48 128)
  install(FILES ${CMAKE_SOURCE_DIR}/assets/icons/lexorin-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME lexorin.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/assets/icons/lexorin.svg DESTINATION share/icons/hicolor/scalable/apps)

# What Debian wants beside every package: the copyright file and, for a
# package without a Debian revision, the changelog, compressed (gzip -9n).
set(LX_DEB_MAINTAINER "Lexorin developers <developers@lexorin.org>" CACHE STRING
    "Maintainer of the Debian package (name <address>)")
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.gz
                   COMMAND ${LX_GZIP} -9nkf changelog
                   DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog
                   WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/debian)
add_custom_target(lexorin_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.gz)
add_dependencies(lexorin lexorin_changelog)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.gz
        DESTINATION share/doc/lexorin)

# The Debian package: its dependencies come from the libraries the program and
# the plug-in link (dpkg-shlibdeps); the rest is what Lexorin uses when present.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lexorin)
set(CPACK_PACKAGE_VENDOR "Lexorin")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "trainer for learning English from real spoken sentences")
set(CPACK_PACKAGE_DESCRIPTION "Lexorin drills the sentences of a recording (an audiobook, a lesson, a film's
sound) with their transcript and translations: as a puzzle of word tiles, by
typing their words, and by speaking them after the recording. A scheduler picks
the next sentence from how well each was answered. Modules are made from a
recording and its text or subtitles inside the program.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LX_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "mueller7-dict | dict-freedict-eng-rus")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "flite")
include(CPack)
