# cmake -DXGETTEXT=... -DPYTHON3=... -DVERSION=... -DSOURCE_DIR=... -DOUT=words.pot -P words_template.cmake
# The hosts' and tools' words, from every C++ file of src/host, src/main.cpp
# and tools/; the page's and the studio's, from web/*.js (tr(), trf()) and
# their HTML (po/html_words.py).
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/src/host/*.cpp ${SOURCE_DIR}/src/host/*.h ${SOURCE_DIR}/tools/*.cpp
  ${SOURCE_DIR}/tools/*.h)
list(SORT sources)
list(APPEND sources src/main.cpp)
file(GLOB scripts RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/web/*.js)
file(GLOB pages RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/web/*.html)
list(SORT scripts)
list(SORT pages)
set(common --from-code=UTF-8 --keyword= --keyword=tr:1 --keyword=trf:1 --add-comments=cells:
  --package-name=zoq-words --package-version=${VERSION} --sort-output)
execute_process(
  COMMAND ${PYTHON3} ${SOURCE_DIR}/po/html_words.py ${OUT}.html ${pages}
  COMMAND_ERROR_IS_FATAL ANY
  WORKING_DIRECTORY ${SOURCE_DIR})
execute_process(
  COMMAND ${XGETTEXT} ${common} --language=C++ --keyword=words_id:1 --keyword=words_text:1
          --flag=trf:1:c-format -o ${OUT} ${sources}
  COMMAND_ERROR_IS_FATAL ANY
  WORKING_DIRECTORY ${SOURCE_DIR})
execute_process(
  COMMAND ${XGETTEXT} ${common} --language=JavaScript --flag=trf:1:javascript-format -j
          -o ${OUT} ${scripts}
  COMMAND_ERROR_IS_FATAL ANY
  WORKING_DIRECTORY ${SOURCE_DIR})
execute_process(
  COMMAND ${XGETTEXT} ${common} --language=PO -j -o ${OUT} ${OUT}.html
  COMMAND_ERROR_IS_FATAL ANY
  WORKING_DIRECTORY ${SOURCE_DIR})
file(REMOVE ${OUT}.html)
