# The program's layers. Each is a static library that shows other targets
# only its own headers: they are reached through a folder of forwarding
# headers that belongs to the layer, handed on to whatever links it. A layer
# therefore sees the headers of the layers below it and no others, and an
# include that reaches upwards (or sideways) fails to compile.
#
#   ordovan_layer(<target> FILES <glob>... [EXCLUDE <file>...] [DEPENDS <target>...] [QT <component>...])
#
# Globs are relative to the source root. Project headers are included by their
# path from the root: #include "db/RecordSet.h".

function(ordovan_layer target)
  cmake_parse_arguments(L "" "" "FILES;EXCLUDE;DEPENDS;QT" ${ARGN})
  set(sources)
  foreach(pattern IN LISTS L_FILES)
    file(GLOB matched CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${pattern})
    list(APPEND sources ${matched})
  endforeach()
  list(REMOVE_DUPLICATES sources)
  foreach(excluded IN LISTS L_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${excluded})
  endforeach()
  set(forward ${CMAKE_BINARY_DIR}/layers/${target})
  foreach(file IN LISTS sources)
    if(file MATCHES "\\.h$")
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${file})
      # Written only when it changes, so a new configure rebuilds nothing.
      file(CONFIGURE OUTPUT ${forward}/${rel} CONTENT "#include \"${file}\"\n")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY ORDOVAN_LAYERS ${target})
  set_property(GLOBAL PROPERTY ORDOVAN_LAYER_${target} TRUE)
  set_property(GLOBAL PROPERTY ORDOVAN_SOURCES_${target} ${sources})
  set(private)
  foreach(excluded IN LISTS L_EXCLUDE)
    list(APPEND private ${CMAKE_SOURCE_DIR}/${excluded})
  endforeach()
  set_property(GLOBAL PROPERTY ORDOVAN_PRIVATE_${target} ${private})
  set_property(GLOBAL PROPERTY ORDOVAN_QT_${target} ${L_QT})
  set_property(GLOBAL PROPERTY ORDOVAN_DEPS_${target} ${L_DEPENDS})
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${forward})
  set(qt_targets)
  foreach(component IN LISTS L_QT)
    list(APPEND qt_targets Qt6::${component})
  endforeach()
  target_link_libraries(${target} PUBLIC ${L_DEPENDS} ${qt_targets})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/CheckLayers.cmake)
