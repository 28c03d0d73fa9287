# The Debian package: `cpack -G DEB` in the build folder makes
# selfshow_VERSION_ARCH.deb, installable with `apt-get install ./selfshow_*.deb`.
# dpkg-shlibdeps (dpkg-dev) gives the libraries the command and its modules
# are linked with; the simulated PC draws text with Debian's console fonts.
set(CPACK_PACKAGE_NAME selfshow)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Makes self-displaying DOS pictures and runs them on a simulated PC")
set(CPACK_PACKAGE_CONTACT "the selfshow developers")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS console-setup-linux)
include(CPack)
