# The glyphs the PC-98's text screen can show, cut from a Unifont .hex at
# build time (tools/fontcut.cpp), for every build that draws the text screen:
#
#   zoq_cut_font(TARGET name SOURCE unifont_jp.hex OUTPUT cut.zqf)
#
# The tool needs the machine's Shift-JIS table and the host's font code. In a
# cross build CMake runs it through CMAKE_CROSSCOMPILING_EMULATOR (node, for
# Emscripten, where it is linked to read and write the host's files).
set(ZOQ_FONT_CUT_NAME "unifont-pc98.zqf")

function(zoq_cut_font)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "TARGET;SOURCE;OUTPUT" "")
  if(NOT TARGET zoq_fontcut)
    add_executable(zoq_fontcut ${PROJECT_SOURCE_DIR}/tools/fontcut.cpp)
    target_link_libraries(zoq_fontcut PRIVATE zoq_host_render)
    if(EMSCRIPTEN)
      target_link_options(zoq_fontcut PRIVATE -sNODERAWFS=1)
    endif()
  endif()
  get_filename_component(dir ${arg_OUTPUT} DIRECTORY)
  add_custom_command(OUTPUT ${arg_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND zoq_fontcut ${arg_SOURCE} ${arg_OUTPUT}
    DEPENDS zoq_fontcut ${arg_SOURCE}
    COMMENT "Cutting ${arg_SOURCE} to the PC-98's characters"
    VERBATIM)
  add_custom_target(${arg_TARGET} ALL DEPENDS ${arg_OUTPUT})
endfunction()
