# Run by CPack on the .deb's tree once it is installed, before packing: what
# only a Debian package has. Debian keeps games in /usr/games, the tools in
# /usr/bin (a plain install keeps zoq in GNU's bin/ too, unless ZOQ_GAME_DIR
# says otherwise; zoq finds ../share/zoq from either), and a native
# package's changelog, naming its maintainer, in its doc folder.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(EXISTS "${root}/bin/zoq")
  file(MAKE_DIRECTORY "${root}/games")
  file(CHMOD "${root}/games" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  file(RENAME "${root}/bin/zoq" "${root}/games/zoq")
endif()

set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")
set(ZOQ_VERSION "${CPACK_PACKAGE_VERSION}")
set(ZOQ_MAINTAINER "${CPACK_DEBIAN_PACKAGE_MAINTAINER}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/changelog.in" "${doc}/changelog" @ONLY)
execute_process(COMMAND gzip -9nf "${doc}/changelog" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip could not compress ${doc}/changelog")
endif()
# Debian has the licences in the copyright file (lintian: extra-license-file).
file(REMOVE "${doc}/LICENSE" "${doc}/LICENSE.CC0")
# Made here, not installed: its mode as every installed file's, whatever
# the builder's umask (0002 under git archive's tree gave 0664).
file(CHMOD "${doc}/changelog.gz" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
