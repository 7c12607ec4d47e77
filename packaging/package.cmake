# The Debian package: `cmake --build DIR --target package` makes
# rentora_<version>_amd64.deb. The package always holds an installed build,
# one that keeps its data in the user's data folder; in any other build tree
# the package target first makes such a build beside it (DIR/installed-build).

set(RENTORA_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})

if(RENTORA_INSTALLED)
  include(GNUInstallDirs)
  target_compile_definitions(rentora PRIVATE RENTORA_INSTALLED=1)
  target_compile_definitions(rentora-db PRIVATE RENTORA_INSTALLED=1)
  set_target_properties(rentora-shots PROPERTIES EXCLUDE_FROM_ALL ON)

  set(id org.rentora.Rentora)
  set(staged ${CMAKE_BINARY_DIR}/packaging)
  configure_file(${RENTORA_PACKAGING_DIR}/${id}.metainfo.xml ${staged}/${id}.metainfo.xml @ONLY)
  # Manual pages and the changelog go in compressed, as Debian wants them.
  set(compressed)
  foreach(page rentora.1 rentora-db.1 changelog)
    configure_file(${RENTORA_PACKAGING_DIR}/${page} ${staged}/${page} @ONLY)
    add_custom_command(OUTPUT ${staged}/${page}.gz
      COMMAND gzip -9nf -k ${staged}/${page}
      DEPENDS ${staged}/${page} VERBATIM)
    list(APPEND compressed ${staged}/${page}.gz)
  endforeach()
  add_custom_target(rentora-packagefiles ALL DEPENDS ${compressed})

  install(TARGETS rentora rentora-db RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${RENTORA_PACKAGING_DIR}/${id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${staged}/${id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/cd.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    RENAME ${id}.svg)
  install(FILES ${staged}/rentora.1.gz ${staged}/rentora-db.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${RENTORA_PACKAGING_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${staged}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME changelog.gz)
else()
  # cpack reads this file before it packs: it builds the installed flavour and packs that instead.
  configure_file(${RENTORA_PACKAGING_DIR}/installedbuild.cmake.in ${CMAKE_BINARY_DIR}/installedbuild.cmake @ONLY)
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/installedbuild.cmake)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rentora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Rentora")
set(CPACK_PACKAGE_CONTACT "Rentora developers <maintainers@users.noreply.c-seed-68ab64cd.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "counter of a shop that sells and rents film discs")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Rentora sells, rents and takes back film discs at the counter, and keeps\n"
  "the catalogue, the members, the administrators and the price lists in one\n"
  "encrypted database file. Every text it shows is Chinese. rentora-db makes\n"
  "and looks after that file.")
string(JOIN "" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_DEBIAN_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the binaries load without linking it: the SVG pictures' plugin; a font
# with Chinese characters, without which every text shows as boxes; and Qt's own
# Chinese, which the buttons of message boxes and the folder picker read. The
# library's own symbols ask only for SQLCipher 2.2, but an older release cannot
# open a file made by 4.6 (Debian 12 has it in bookworm-backports only).
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libsqlcipher1 (>= 4.6), libqt6svg6, fonts-wqy-zenhei | fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
