# Run by CPack on the .deb's tree once it is installed, before packing: what
# only a Debian package has. Debian keeps games in /usr/games (a plain
# install keeps GNU's bin/; zoq finds ../share/zoq from either), and a
# native package's changelog, naming its maintainer, in its doc folder.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
file(GLOB programs "${root}/bin/*")
file(MAKE_DIRECTORY "${root}/games")
foreach(program IN LISTS programs)
  get_filename_component(name "${program}" NAME)
  file(RENAME "${program}" "${root}/games/${name}")
endforeach()
file(REMOVE_RECURSE "${root}/bin")

set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")
set(ZOQ_VERSION "${CPACK_PACKAGE_VERSION}")
set(ZOQ_MAINTAINER "${CPACK_DEBIAN_PACKAGE_MAINTAINER}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/changelog.in" "${doc}/changelog" @ONLY)
execute_process(COMMAND gzip -9nf "${doc}/changelog" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip could not compress ${doc}/changelog")
endif()
