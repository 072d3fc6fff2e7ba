# Tests that the layers keep to their bounds. Each probe is a one-line file
# compiled with one layer's include root and libraries (never part of the
# build itself); its test builds it alone. An include from a layer above, or
# of Qt Widgets below the widgets layer, must be reported as not found; an
# include the layer may use must build, so that the probes themselves work.

# ostrel_layer_probe(<name> <layer> <include> BUILDS|MISSING)
function(ostrel_layer_probe name layer include expect)
  set(source "${CMAKE_BINARY_DIR}/layer_probes/${name}.cpp")
  file(CONFIGURE OUTPUT "${source}" CONTENT "#include ${include}\n")
  add_library(layer_probe_${name} OBJECT EXCLUDE_FROM_ALL "${source}")
  target_link_libraries(layer_probe_${name} PRIVATE ${layer})
  set_target_properties(layer_probe_${name} PROPERTIES AUTOMOC OFF AUTOGEN_ORIGIN_DEPENDS OFF)
  add_test(NAME layer_${name}
    COMMAND "${CMAKE_COMMAND}" --build "${CMAKE_BINARY_DIR}" --target layer_probe_${name})
  # The probes share the build tree with each other.
  set_tests_properties(layer_${name} PROPERTIES RESOURCE_LOCK ostrel_build_tree)
  if(expect STREQUAL "MISSING")
    # Any other failure (a broken layer, say) must not pass for this one.
    string(REGEX REPLACE "^[<\"](.*)[>\"]$" "\\1" header "${include}")
    string(REGEX REPLACE "([.+])" "\\\\\\1" header "${header}")
    set_tests_properties(layer_${name} PROPERTIES
      PASS_REGULAR_EXPRESSION "'${header}' file not found;${header}: No such file")
  elseif(NOT expect STREQUAL "BUILDS")
    message(FATAL_ERROR "ostrel_layer_probe: expected BUILDS or MISSING, not ${expect}")
  endif()
endfunction()

foreach(layer base models network core state providers)
  ostrel_layer_probe(${layer}_includes_widgets ${layer} "<QWidget>" MISSING)
endforeach()
ostrel_layer_probe(widgets_includes_widgets widgets "<QWidget>" BUILDS)
ostrel_layer_probe(core_includes_gui core "<QPainter>" BUILDS)
ostrel_layer_probe(state_includes_providers state "\"providers/app_providers.h\"" MISSING)
ostrel_layer_probe(state_includes_core state "\"core/theme/app_theme.h\"" BUILDS)

# The includes that a layer root cannot stop are looked for in the text.
add_test(NAME layer_includes
  COMMAND "${CMAKE_COMMAND}" "-DSRC=${PROJECT_SOURCE_DIR}/src" -P "${CMAKE_CURRENT_LIST_DIR}/layer_includes_check.cmake")
# The same look over a fixture: both kinds are reported, a widget include
# in the widgets layer is not.
set(_fixture "${CMAKE_BINARY_DIR}/layer_includes_fixture")
file(CONFIGURE OUTPUT "${_fixture}/state/probe.cpp" CONTENT "#include <QtWidgets/QWidget>\n#include <QObject>\n")
file(CONFIGURE OUTPUT "${_fixture}/core/probe.h" CONTENT "#include \"../state/probe.h\"\n")
file(CONFIGURE OUTPUT "${_fixture}/widgets/probe.cpp" CONTENT "#include <QtWidgets/QWidget>\n")
add_test(NAME layer_includes_fixture
  COMMAND "${CMAKE_COMMAND}" "-DSRC=${_fixture}" -P "${CMAKE_CURRENT_LIST_DIR}/layer_includes_check.cmake")
set_tests_properties(layer_includes_fixture PROPERTIES
  PASS_REGULAR_EXPRESSION "core/probe.h: #include \"\\.\\./state/probe.h\"\n +state/probe.cpp: #include <QtWidgets/QWidget>\n"
  FAIL_REGULAR_EXPRESSION "widgets/probe.cpp|QObject")
