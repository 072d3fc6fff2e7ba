# cmake -DSRC=<src folder> -P layer_includes_check.cmake
# Refuses the includes that get past the layer roots, which the compiler
# cannot refuse: a path that climbs out of its folder ("../"), and Qt
# Widgets named through its module folder (<QtWidgets/...>, found under the
# Qt include root that every layer has) below the widgets layer.
file(GLOB_RECURSE sources "${SRC}/*.cpp" "${SRC}/*.h")
set(found "")
foreach(file IN LISTS sources)
  file(RELATIVE_PATH name "${SRC}" "${file}")
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "[\"<]\\.\\./" OR (line MATCHES "<QtWidgets" AND NOT name MATCHES "^(widgets|screens|app)/"))
      list(APPEND found "${name}: ${line}")
    endif()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " text)
  message(FATAL_ERROR "includes past the layer roots:\n  ${text}")
endif()
