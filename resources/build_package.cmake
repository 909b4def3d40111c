# cmake -DSRC=<resources> -DOUT=<package> -DMAKE_PLACEHOLDERS=<tool> -P build_package.cmake
#
# Brings the package folder up to date with the content sources. It runs on every build
# and decides by contents, never by times: a file whose bytes differ from what the sources
# make is written (an edit made within the same second as the last build, or a hand edit
# of the package, is caught as well), and a file that already holds them is not touched.
file(MAKE_DIRECTORY ${OUT})

# Copies one file unless the target holds the same bytes already.
function(copy_if_different from to)
  get_filename_component(_dir ${to} DIRECTORY)
  file(MAKE_DIRECTORY ${_dir})
  file(COPY_FILE ${from} ${to} ONLY_IF_DIFFERENT)
endfunction()

# Everything under resources/package, as it stands (real art included).
file(GLOB_RECURSE _files RELATIVE ${SRC}/package ${SRC}/package/*)
foreach(_f IN LISTS _files)
  copy_if_different(${SRC}/package/${_f} ${OUT}/${_f})
endforeach()

# Every line of fonts.txt: <name in the game> <Debian package> <file>.
file(STRINGS ${SRC}/fonts.txt _font_lines REGEX "^[^#]")
foreach(_line IN LISTS _font_lines)
  string(REGEX MATCHALL "[^ \t]+" _f "${_line}")
  list(LENGTH _f _n)
  if(NOT _n EQUAL 3)
    message(FATAL_ERROR "fonts.txt: not <name> <package> <file>: ${_line}")
  endif()
  list(GET _f 0 _name)
  list(GET _f 1 _deb)
  list(GET _f 2 _file)
  if(NOT EXISTS ${_file})
    message(FATAL_ERROR "missing ${_file}: run scripts/setup (package ${_deb})")
  endif()
  copy_if_different(${_file} ${OUT}/fonts/${_name})
endforeach()

# Each resources/sql/<name>.sql becomes <name>.db, built aside and copied in when it differs.
file(GLOB _sql ${SRC}/sql/*.sql)
foreach(_f IN LISTS _sql)
  get_filename_component(_name ${_f} NAME_WE)
  set(_db ${OUT}/${_name}.db)
  file(REMOVE ${_db}.new)
  execute_process(COMMAND sqlite3 ${_db}.new INPUT_FILE ${_f} RESULT_VARIABLE _rc ERROR_VARIABLE _err)
  if(NOT _rc EQUAL 0)
    file(REMOVE ${_db}.new)
    message(FATAL_ERROR "sqlite3 failed on ${_f}: ${_err}")
  endif()
  copy_if_different(${_db}.new ${_db})
  file(REMOVE ${_db}.new)
endforeach()

# Placeholder images for the art that resources/package does not have yet.
if(EXISTS ${SRC}/placeholders.txt)
  execute_process(COMMAND ${MAKE_PLACEHOLDERS} ${SRC}/placeholders.txt ${OUT} ${SRC}/package RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "make_placeholders failed on ${SRC}/placeholders.txt")
  endif()
endif()
