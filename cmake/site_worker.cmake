# Writes the site's service worker: cmake -DSITE=DIR -DTEMPLATE=web/sw.js -P
# site_worker.cmake. Its lists are every file in DIR, whoever put it there:
# the studio and its tools (studio.*, zoq-import.*, zoq-preview.*), which
# the player's page never loads, to keep when first fetched; the rest to
# keep at install. Its cache's name a hash of their names and contents and
# of the worker's code, so that any change to the site is a new worker.
# Written only when it changes.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${SITE} ${SITE}/*)
list(FILTER files EXCLUDE REGEX "(^|/)\\.") # hidden: an output being written
list(REMOVE_ITEM files sw.js)
list(SORT files)
file(SHA256 ${TEMPLATE} sums) # the worker's own code too
string(APPEND sums " sw.js\n")
foreach(f IN LISTS files)
  if(f MATCHES "['\\\\]")
    message(FATAL_ERROR "site_worker: ${f}: a name the worker's list cannot hold")
  endif()
  file(SHA256 ${SITE}/${f} sum)
  string(APPEND sums "${f} ${sum}\n")
endforeach()
string(SHA256 ZOQ_SITE_VERSION "${sums}")
string(SUBSTRING ${ZOQ_SITE_VERSION} 0 16 ZOQ_SITE_VERSION)
set(later ${files})
list(FILTER later INCLUDE REGEX "^(studio|zoq-import|zoq-preview)\\.")
if(later)
  list(REMOVE_ITEM files ${later})
endif()
list(JOIN files "', '" ZOQ_SITE_FILES)
list(JOIN later "', '" ZOQ_SITE_LATER)
configure_file(${TEMPLATE} ${SITE}/sw.js @ONLY)
