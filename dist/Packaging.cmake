# Installing and packaging: the game, its manual page, a desktop entry with its icon, the
# metainfo, and the README, news, replay format, copyright and changelog under doc; `cpack -G DEB` (or `make
# package`) makes a Debian package.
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

# Who answers for the package: the Maintainer field, the copyright's contact and the changelog's
# signature.
set(ZENDRAK_CONTACT "The Zendrak developers <zendrak-devel@zendrak.org>"
    CACHE STRING "The package's maintainer, as \"Name <address>\"")

# Where the champions are kept by default, as the manual page says it.
if(ZENDRAK_CHAMPS STREQUAL "data")
  set(ZENDRAK_CHAMPS_PLACE [=[in the player's data folder,
.IR $XDG_DATA_HOME/zendrak/CHAMPS
(or
.I ~/.local/share/zendrak/CHAMPS
where
.B XDG_DATA_HOME
is not set or not an absolute path)]=])
  set(ZENDRAK_CHAMPS_ENVIRONMENT [=[.TP
.BR XDG_DATA_HOME ", " HOME
Where the player's data folder is, and with it
.BR CHAMPS ;
the folders missing on the way to it are made, for the player alone, the first time the
table is used.
]=])
else()
  set(ZENDRAK_CHAMPS_PLACE [=[in the current directory]=])
  set(ZENDRAK_CHAMPS_ENVIRONMENT "")
endif()

# The package's copyright, in Debian's machine-readable form (the game's licence and the font's),
# and its changelog, made from the news.
include(${dist}/Changelog.cmake)
configure_file(${dist}/copyright ${dist_out}/copyright @ONLY)
zendrak_changelog(${dist_out}/changelog "${ZENDRAK_CONTACT}")
execute_process(COMMAND gzip -9nc ${dist_out}/changelog OUTPUT_FILE ${dist_out}/changelog.gz
                RESULT_VARIABLE gzip_status)
if(NOT gzip_status EQUAL 0)
  message(FATAL_ERROR "zendrak: gzip could not compress the changelog: ${gzip_status}")
endif()

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS zendrak RUNTIME DESTINATION ${ZENDRAK_INSTALL_GAMESDIR})
# A release build installs the game stripped as Debian strips it, without the compiler's notes.
if(IS_ABSOLUTE "${ZENDRAK_INSTALL_GAMESDIR}")
  set(installed_game "${ZENDRAK_INSTALL_GAMESDIR}/zendrak")
else()
  set(installed_game "\${CMAKE_INSTALL_PREFIX}/${ZENDRAK_INSTALL_GAMESDIR}/zendrak")
endif()
if(CMAKE_BUILD_TYPE MATCHES "^(Release|MinSizeRel)$" AND CMAKE_STRIP)
  install(CODE "
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                            --strip-unneeded \"\$ENV{DESTDIR}${installed_game}\"
                    RESULT_VARIABLE strip_status)
    if(NOT strip_status EQUAL 0)
      message(FATAL_ERROR \"zendrak: strip failed: \${strip_status}\")
    endif()
  ")
endif()

# The manual page names the doc folder of the install (`cmake --install --prefix` and the
# package may change it), so it is made as the game is installed, and compressed as Debian
# installs manual pages.
if(IS_ABSOLUTE "${CMAKE_INSTALL_DOCDIR}")
  set(doc_dir "${CMAKE_INSTALL_DOCDIR}")
else()
  set(doc_dir "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_DATADIR}")
  set(demo_file "${CMAKE_INSTALL_DATADIR}/games/zendrak/demo.zr")
else()
  set(demo_file "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/games/zendrak/demo.zr")
endif()
install(CODE "
  set(ZENDRAK_DOC_DIR \"${doc_dir}\")
  set(ZENDRAK_DEMO_INSTALLED \"${demo_file}\")
  set(ZENDRAK_RELEASE_DATE \"${ZENDRAK_RELEASE_DATE}\")
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  set(ZENDRAK_CHAMPS_PLACE [=[${ZENDRAK_CHAMPS_PLACE}]=])
  set(ZENDRAK_CHAMPS_ENVIRONMENT [=[${ZENDRAK_CHAMPS_ENVIRONMENT}]=])
  configure_file(\"${dist}/zendrak.6.in\" \"${dist_out}/zendrak.6\" @ONLY)
  execute_process(COMMAND gzip -9nc \"${dist_out}/zendrak.6\" OUTPUT_FILE \"${dist_out}/zendrak.6.gz\"
                  RESULT_VARIABLE gzip_status)
  if(NOT gzip_status EQUAL 0)
    message(FATAL_ERROR \"zendrak: gzip could not compress the manual page: \${gzip_status}\")
  endif()
")
install(FILES ${dist_out}/zendrak.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
# The licences are in copyright, where Debian looks; what the README links to beside it.
# What a player reads: the README with its pictures, the news, the replay format, the palettes
# and the hall of fame a game can be sent to (the developers' HACKING.md, architecture and
# figures stay with the sources).
install(FILES README.md NEWS ${dist_out}/copyright ${dist_out}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES docs/playfield.svg docs/window.png docs/replays.md docs/hall.md docs/settings.md
              docs/palettes.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
# The demo's recording, where --demo looks for it (src/cli/CMakeLists.txt names the place).
install(FILES ${dist}/demo.zr DESTINATION ${CMAKE_INSTALL_DATADIR}/games/zendrak)
install(FILES ${dist}/icons/zendrak.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${dist}/icons/zendrak-256.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
        RENAME zendrak.png)
# The small sizes are drawn pixel by pixel (dist/icons/small.py): the large one shrunk is a blur.
foreach(size 16 24 32 48)
  install(FILES ${dist}/icons/zendrak-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME zendrak.png)
endforeach()

# The desktop entry names the game by its installed path, so a menu finds it whatever the PATH;
# the path is the one of the install (`cmake --install --prefix` may change it), not of the
# configuration.
install(CODE "
  set(zendrak_exec \"${installed_game}\")
  configure_file(\"${dist}/zendrak.desktop.in\" \"${dist_out}/zendrak.desktop\" @ONLY)
")
install(FILES ${dist_out}/zendrak.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# What software centres show: the game, its release and its desktop entry.
configure_file(${dist}/zendrak.metainfo.xml.in ${dist_out}/org.zendrak.Zendrak.metainfo.xml @ONLY)
install(FILES ${dist_out}/org.zendrak.Zendrak.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The Debian package.
set(CPACK_PACKAGE_NAME zendrak)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${ZENDRAK_CONTACT}")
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
# The hall of fame's server, in a package of its own beside the game's: zendrak-hall, CMake's
# component "hall" (src/hall installs the server and its manual page in it; the rules above are
# the game's, the component "Unspecified"). `make package` makes both packages; `cmake --install
# build --component hall` installs the server, with DESTDIR for the absolute places below.
if(ZENDRAK_HALL_ON)
  # Debian 12 keeps the units of its packages in /lib; systems that merged /usr use /usr/lib.
  set(ZENDRAK_HALL_UNIT_DIR "/lib/systemd/system" CACHE PATH "Where the hall's systemd unit goes")
  set(ZENDRAK_HALL_DEFAULTS_DIR "/etc/default" CACHE PATH "Where the unit's environment file goes")
  # The manual page, compressed as Debian installs manual pages; in place of the plain page that
  # src/hall installs.
  execute_process(COMMAND gzip -9nc ${dist}/zendrak-hall.1 OUTPUT_FILE ${dist_out}/zendrak-hall.1.gz
                  RESULT_VARIABLE gzip_status)
  if(NOT gzip_status EQUAL 0)
    message(FATAL_ERROR "zendrak: gzip could not compress the hall's manual page: ${gzip_status}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${dist}/zendrak-hall.1)
  install(FILES ${dist_out}/zendrak-hall.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT hall EXCLUDE_FROM_ALL)
  install(CODE "
    file(REMOVE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1/zendrak-hall.1\")
  " COMPONENT hall EXCLUDE_FROM_ALL)
  # Stripped as the game is, in a release build.
  if(CMAKE_BUILD_TYPE MATCHES "^(Release|MinSizeRel)$" AND CMAKE_STRIP)
    install(CODE "
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                              --strip-unneeded
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/zendrak-hall\"
                      RESULT_VARIABLE strip_status)
      if(NOT strip_status EQUAL 0)
        message(FATAL_ERROR \"zendrak: strip failed: \${strip_status}\")
      endif()
    " COMPONENT hall EXCLUDE_FROM_ALL)
  endif()
  # The source's copyright and changelog, as every package of one source has them, and the API
  # that the manual page refers to.
  install(FILES ${dist_out}/copyright ${dist_out}/changelog.gz docs/hall.md
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/zendrak-hall COMPONENT hall EXCLUDE_FROM_ALL)
  # The unit starts the installed server, wherever the install put it.
  install(CODE "
    set(ZENDRAK_HALL_EXEC \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/zendrak-hall\")
    configure_file(\"${dist}/zendrak-hall.service.in\" \"${dist_out}/zendrak-hall.service\" @ONLY)
  " COMPONENT hall EXCLUDE_FROM_ALL)
  install(FILES ${dist_out}/zendrak-hall.service DESTINATION ${ZENDRAK_HALL_UNIT_DIR}
          COMPONENT hall EXCLUDE_FROM_ALL)
  install(FILES ${dist}/zendrak-hall.default DESTINATION ${ZENDRAK_HALL_DEFAULTS_DIR}
          RENAME zendrak-hall COMPONENT hall EXCLUDE_FROM_ALL)
  # The environment file is the administrator's: an upgrade asks before it replaces a changed one.
  file(WRITE ${dist_out}/hall-control/conffiles "${ZENDRAK_HALL_DEFAULTS_DIR}/zendrak-hall\n")

  # One package for each component, each with its own summary (CPack would put the game's
  # before both descriptions).
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL Unspecified hall)
  set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME zendrak)
  set(CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION
      "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n${CPACK_PACKAGE_DESCRIPTION}")
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
  set(CPACK_DEBIAN_HALL_PACKAGE_NAME zendrak-hall)
  set(CPACK_DEBIAN_HALL_PACKAGE_SOURCE zendrak)
  # A server, not a game: Debian's section games is for what /usr/games holds.
  set(CPACK_DEBIAN_HALL_PACKAGE_SECTION net)
  set(CPACK_DEBIAN_HALL_DESCRIPTION [=[shared champions table for zendrak that plays every replay it is sent
A server for the hall of fame of the text-mode arcade game zendrak: players
send the replays of their games over HTTP, and the server plays each one
with the game's own rules before it keeps the score, so that no score it
shows was only claimed. The table is kept in SQLite, or in PostgreSQL for
several servers; the API is JSON.

The package holds the server, its manual page and a hardened systemd unit,
which is installed but not enabled.]=])
  # The game's window library is none of the server's business.
  set(CPACK_DEBIAN_HALL_PACKAGE_RECOMMENDS "")
  set(CPACK_DEBIAN_HALL_PACKAGE_CONTROL_EXTRA ${dist_out}/hall-control/conffiles)
endif()

include(CPack)
