# Installing and packaging: the game, its manual page, a desktop entry with its icon, and the
# README, licence and news under doc; `cpack -G DEB` (or `make package`) makes a Debian package.
include(GNUInstallDirs)

# Debian keeps games in /usr/games (and /usr/local/games), both on its default PATH; other
# systems use bin: -DZENDRAK_INSTALL_GAMESDIR=bin.
set(ZENDRAK_INSTALL_GAMESDIR "games" CACHE STRING "Where the game goes, under the prefix or absolute")
# The release's date, from its entry in the news: a version without one is not released.
file(STRINGS ${PROJECT_SOURCE_DIR}/NEWS release_line REGEX "^${PROJECT_VERSION} \\(")
if(NOT release_line MATCHES "\\(([0-9-]+)\\)")
  message(FATAL_ERROR "zendrak: NEWS has no entry \"${PROJECT_VERSION} (YYYY-MM-DD)\"")
endif()
set(ZENDRAK_RELEASE_DATE ${CMAKE_MATCH_1})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/NEWS)

set(dist ${PROJECT_SOURCE_DIR}/dist)
set(dist_out ${PROJECT_BINARY_DIR}/dist)

# The manual page, with the version, compressed as Debian installs manual pages. It is made
# as the build is configured, so that an install after `make run` finds it.
set(ZENDRAK_DOC_DIR ${CMAKE_INSTALL_FULL_DOCDIR})
set(ZENDRAK_DEMO_INSTALLED ${CMAKE_INSTALL_FULL_DATADIR}/games/zendrak/demo.zr)
configure_file(${dist}/zendrak.6.in ${dist_out}/zendrak.6 @ONLY)
execute_process(COMMAND gzip -9nc ${dist_out}/zendrak.6 OUTPUT_FILE ${dist_out}/zendrak.6.gz
                RESULT_VARIABLE gzip_status)
if(NOT gzip_status EQUAL 0)
  message(FATAL_ERROR "zendrak: gzip could not compress the manual page: ${gzip_status}")
endif()

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS zendrak RUNTIME DESTINATION ${ZENDRAK_INSTALL_GAMESDIR})
install(FILES ${dist_out}/zendrak.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES README.md LICENSE NEWS DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright) # where Debian looks
install(FILES docs/playfield.svg DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs) # the README's picture
# The demo's recording, where --demo looks for it (src/cli/CMakeLists.txt names the place).
install(FILES ${dist}/demo.zr DESTINATION ${CMAKE_INSTALL_DATADIR}/games/zendrak)
install(FILES ${dist}/icons/zendrak.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${dist}/icons/zendrak-256.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
        RENAME zendrak.png)

# The desktop entry names the game by its installed path, so a menu finds it whatever the PATH;
# the path is the one of the install (`cmake --install --prefix` may change it), not of the
# configuration.
if(IS_ABSOLUTE "${ZENDRAK_INSTALL_GAMESDIR}")
  set(exec_path "${ZENDRAK_INSTALL_GAMESDIR}/zendrak")
else()
  set(exec_path "\${CMAKE_INSTALL_PREFIX}/${ZENDRAK_INSTALL_GAMESDIR}/zendrak")
endif()
install(CODE "
  set(zendrak_exec \"${exec_path}\")
  configure_file(\"${dist}/zendrak.desktop.in\" \"${dist_out}/zendrak.desktop\" @ONLY)
")
install(FILES ${dist_out}/zendrak.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The Debian package.
set(CPACK_PACKAGE_NAME zendrak)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
if(NOT CPACK_PACKAGE_CONTACT)
  set(CPACK_PACKAGE_CONTACT "The Zendrak developers <zendrak@invalid>")
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text-mode arcade game: defend a refinery against missiles")
# The long description, under the summary.
set(CPACK_PACKAGE_DESCRIPTION [=[Move an AA gun along the ground of an 80 x 25 colour text screen and fire
its beam straight up, to defend the oil refinery against falling missiles,
aircraft, satellites and a radar guided cruise missile.

It plays in any terminal of 80 x 25 or more, with sound through ALSA, and
keeps a table of 20 champions.]=])
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(ZENDRAK_WINDOW_ON)
  # The window loads SDL2 when it opens, so shlibdeps does not see it. Recommended, not a
  # dependency: the terminal game runs without it, and --window without it says what to
  # install. 2.0.16 is the first with the smoothed stretch of the 4:3 picture.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsdl2-2.0-0 (>= 2.0.16)")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/node_modules/")
include(CPack)
