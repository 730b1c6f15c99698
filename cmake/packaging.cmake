# The Debian package, kavelin_<version>_<arch>.deb, made by CPack
# (scripts/package.sh runs it): what `cmake --install` installs, with the
# files Debian asks of every package. Its dependencies are those of the
# binaries, found by dpkg-shlibdeps.

# The day of the release: the changelog's entry and the AppStream release.
set(KAVELIN_RELEASE_EPOCH 1797292800 CACHE STRING "Release day, seconds since 1970 (UTC)")
set(KAVELIN_MAINTAINER "the Kavelin developers <${KAVELIN_EMAIL}>")
set(Saved "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${KAVELIN_RELEASE_EPOCH})
string(TIMESTAMP KAVELIN_RELEASE_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP KAVELIN_RELEASE_DAY "%Y-%m-%d" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${Saved}")

# AppStream metadata, named after the component's id.
set(KAVELIN_APPSTREAM_ID org.example.kavelin)
configure_file(resources/${KAVELIN_APPSTREAM_ID}.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/${KAVELIN_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${KAVELIN_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The copyright file and the changelog (compressed, as Debian has it) in the
# package's documentation folder.
set(KavelinDoc ${PROJECT_BINARY_DIR}/doc)
configure_file(packaging/copyright.in ${KavelinDoc}/copyright @ONLY)
configure_file(packaging/changelog.in ${KavelinDoc}/changelog @ONLY)
add_custom_command(OUTPUT ${KavelinDoc}/changelog.gz COMMAND gzip -9 -n -k -f ${KavelinDoc}/changelog
                   DEPENDS ${KavelinDoc}/changelog VERBATIM)
add_custom_target(kavelin-changelog ALL DEPENDS ${KavelinDoc}/changelog.gz)
install(FILES ${KavelinDoc}/copyright ${KavelinDoc}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kavelin)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kavelin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Kavelin developers")
set(CPACK_PACKAGE_CONTACT "${KAVELIN_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KAVELIN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KAVELIN_WEB_SITE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The SVG icons and pictures are drawn by Qt's SVG plugins, which the program
# loads and does not link: dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libqt6svg6)
# Qt's own texts (message box buttons, the file dialogs) in the Russian
# interface; without them they stay English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "viewer for very large uncompressed BMP pictures
Kavelin shows uncompressed BMP pictures of 1, 8 and 24 bits per pixel of any
size, larger than the screen and larger than memory, fitted to the window at
once: it reads only the rows and columns of the file that it shows. The wheel
zooms about the pointer and the middle button moves the picture, every view
read from the file.
.
The package also holds kavelin-render, which renders the same pictures on the
command line, and a thumbnailer that file managers run for BMP files.")
include(CPack)
