# cmake -DXGETTEXT=... -DVERSION=... -DSOURCE_DIR=... -DOUT=words.pot -P words_template.cmake
# The hosts' and tools' words, from every C++ file of src/host, src/main.cpp
# and tools/.
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/src/host/*.cpp ${SOURCE_DIR}/src/host/*.h ${SOURCE_DIR}/tools/*.cpp
  ${SOURCE_DIR}/tools/*.h)
list(SORT sources)
list(APPEND sources src/main.cpp)
execute_process(
  COMMAND ${XGETTEXT} --from-code=UTF-8 --language=C++ --keyword= --keyword=tr:1
          --keyword=trf:1 --keyword=words_id:1 --keyword=words_text:1 --flag=trf:1:c-format --add-comments=cells:
          --package-name=zoq-words --package-version=${VERSION} --sort-output
          -o ${OUT} ${sources}
  WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE status)
if(status)
  message(FATAL_ERROR "xgettext failed")
endif()
