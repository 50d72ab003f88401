# The .deb and the .tar.gz (cpack -G DEB, cpack -G TGZ in the build
# folder): both hold the files that the install rules install.

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGE_CONTACT ${QUARZEL_MAINTAINER})
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUARZEL_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "quarzel asks for the name of a text image file of digits, shows the grid,
and then recolours the four-connected region around each start point the
user types with a new colour from 0 to 9, showing the result each time.
The fill keeps its pending positions on a bounded work stack of 10000
entries and says so when the stack runs full.")

# A .deb installs below /usr; the tarball unpacks into a folder of its
# own with the same tree below it.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_generators.cmake)

include(CPack)
