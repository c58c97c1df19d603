# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: `cpack -G DEB` in the build folder makes pelmora_<version>_<arch>.deb
# from the install rules (packaging/CMakeLists.txt).
set(CPACK_PACKAGE_NAME pelmora)
set(CPACK_PACKAGE_VENDOR "The Pelmora developers")
set(CPACK_PACKAGE_CONTACT "The Pelmora developers <hello@pelmora.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chat sticker maker")
# One string: set() joins several with ";", which would start lines of the
# package's description. Lines stay within 80 columns, as Debian asks.
set(CPACK_PACKAGE_DESCRIPTION "\
Pelmora composes chat stickers: pick a body and faces or props from picture
lists, arrange them on a canvas, add two captions and save the sticker as a
numbered JPEG that is also put on the clipboard. A sample material library is
included.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY pelmora)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A native package: its version is the project's, with no Debian revision, so its
# Debian changelog (packaging/debian/changelog) is installed as changelog.gz.
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
# The shared libraries (Qt 6, libcurl, giflib, libzip, libc ...) come from dpkg-shlibdeps;
# what the program loads at run time without linking it is listed here: Qt's
# platform plugins (xcb), its TIFF writer, a font with Chinese characters, and the
# Chinese texts of Qt's own dialogs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qt6-qpa-plugins, qt6-wayland, qt6-image-formats-plugins, fonts-wqy-zenhei | fonts-noto-cjk, libimagequant0, libwebp7, libwebpmux3, libwebpdemux2, libdeflate0, qt6-translations-l10n")
# xdg-open opens the picture folder and the web pages.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")

set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build.*/" "/bundle/" "__pycache__")
include(CPack)
