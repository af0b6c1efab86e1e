# Installing TARN as a desktop program (cmake --install, DESTDIR and
# CMAKE_INSTALL_PREFIX as usual) and its Debian package (cpack -G DEB).
include(GNUInstallDirs)

set(TARN_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/tarn)
set(TARN_INSTALL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/tarn)

# tarn finds its free ROMs from its own place, so the installed tree can be
# moved (DESTDIR, an unpacked package) and still work.
file(RELATIVE_PATH TARN_DATA_FROM_BIN ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${TARN_INSTALL_DATA_DIR})
set_property(SOURCE ${PROJECT_SOURCE_DIR}/config/places.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             TARN_DATA_FROM_BIN="${TARN_DATA_FROM_BIN}")

set(tarn_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(tarn_staged ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${tarn_staged})

install(TARGETS tarn tarn-vz RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET tarn_rom)
  install(FILES ${TARN_ROM_IMAGE} DESTINATION ${TARN_INSTALL_DATA_DIR})
endif()
if(TARGET tarn_dos)
  install(FILES ${TARN_DOS_IMAGE} DESTINATION ${TARN_INSTALL_DATA_DIR})
endif()

install(FILES ${tarn_packaging}/tarn.desktop ${tarn_packaging}/tarn-open.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${tarn_packaging}/tarn-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME tarn.xml)
install(FILES ${tarn_packaging}/tarn.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The PNG sizes are drawn from the SVG at build time.
set(TARN_ICON_SIZES 16 24 32 48 64 128 256)
find_program(TARN_RSVG_CONVERT rsvg-convert)
if(TARN_RSVG_CONVERT)
  set(tarn_icons)
  foreach(size ${TARN_ICON_SIZES})
    set(png ${tarn_staged}/icons/${size}x${size}/tarn.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${tarn_staged}/icons/${size}x${size}
      COMMAND ${TARN_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${tarn_packaging}/tarn.svg
      DEPENDS ${tarn_packaging}/tarn.svg
      VERBATIM)
    list(APPEND tarn_icons ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(tarn_icons ALL DEPENDS ${tarn_icons})
else()
  message(WARNING "rsvg-convert not found: only the SVG icon is installed (run scripts/setup.sh)")
endif()

# Manual pages, with the version filled in, and compressed as Debian keeps
# them.
set(TARN_VERSION ${PROJECT_VERSION})
find_program(TARN_GZIP gzip REQUIRED)
set(tarn_man_pages)
foreach(page tarn tarn-vz)
  configure_file(${tarn_packaging}/${page}.1 ${tarn_staged}/${page}.1 @ONLY)
  add_custom_command(OUTPUT ${tarn_staged}/${page}.1.gz
    COMMAND ${TARN_GZIP} -9nf -k ${tarn_staged}/${page}.1
    DEPENDS ${tarn_staged}/${page}.1
    VERBATIM)
  list(APPEND tarn_man_pages ${tarn_staged}/${page}.1.gz)
endforeach()
add_custom_target(tarn_man_pages ALL DEPENDS ${tarn_man_pages})
install(FILES ${tarn_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${tarn_packaging}/tarn.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tarn)
install(FILES ${tarn_packaging}/tarn.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tarn-vz)

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${TARN_INSTALL_DOC_DIR})
foreach(licence LICENSE LICENSE.md COPYING)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${licence})
    install(FILES ${PROJECT_SOURCE_DIR}/${licence} DESTINATION ${TARN_INSTALL_DOC_DIR})
  endif()
endforeach()

# The Debian package: cpack -G DEB in a Release build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarn)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The TARN project")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "emulator of the VZ200 and VZ300 home computers")
set(CPACK_PACKAGE_DESCRIPTION
    "TARN emulates the VZ200 and VZ300 home computers (also sold as Laser 200/210/310): Z80, MC6847 video, keyboard, speaker, cassette, floppy disk, printer and memory expansions. It comes with a free system ROM and a free DOS ROM of its own, a monitor for debugging, and tarn-vz, a tool for program files and disk images.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The TARN project")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils, hicolor-icon-theme")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "pasmo")
include(CPack)
