# Read by cpack when it starts. The package's maintainer is whoever builds
# it: ZOQ_MAINTAINER when configured, else the name and address Debian's own
# tools (dch, debchange) take from DEBFULLNAME and DEBEMAIL.
if(NOT CPACK_DEBIAN_PACKAGE_MAINTAINER)
  if(NOT "$ENV{DEBFULLNAME}" STREQUAL "" AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
  else()
    message(FATAL_ERROR "The .deb needs its maintainer, the one who builds it: configure with "
      "-DZOQ_MAINTAINER=\"Name <address>\", or set DEBFULLNAME and DEBEMAIL")
  endif()
endif()
set(CPACK_PACKAGE_CONTACT "${CPACK_DEBIAN_PACKAGE_MAINTAINER}")
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_PACKAGING_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "A .deb installs into /usr, and zoq finds its data in the prefix it was "
    "built for: configure with -DCMAKE_INSTALL_PREFIX=/usr (not ${CPACK_PACKAGING_INSTALL_PREFIX})")
endif()
