# The two rules an include of a layer must keep, checked on the sources
# themselves, since the compiler cannot keep them:
#  - a header included by its bare name ("Foo.h") from a file in the same
#    folder must belong to the same layer: the compiler finds a file's
#    neighbours before any include folder, so a folder that holds files of two
#    layers would otherwise let one reach the other;
#  - a Qt header must come from a Qt component the layer (or a layer below
#    it) declares: every component's headers sit below one include root, so
#    <QtWidgets/QMessageBox> would otherwise compile in a layer of Qt Core.
#
# ordovan_layer_violations(<out> LAYER <name> FILES <file>... FOREIGN <file>...
#                          ALLOWED_QT <component>... QT_ROOT <dir>)
# puts one message per broken include into <out>.
#
# Run as a script with -DPROBE_DIR=<empty folder> -DQT_ROOT=<dir>, it writes a
# probe layer that breaks both rules and one that keeps them, and fails unless
# the first is refused twice and the second not at all.

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_policy(VERSION 3.25)
endif()

function(ordovan_layer_violations out)
  cmake_parse_arguments(C "" "LAYER;QT_ROOT" "FILES;FOREIGN;ALLOWED_QT" ${ARGN})
  set(messages)
  file(GLOB qt_dirs LIST_DIRECTORIES true ${C_QT_ROOT}/Qt*)
  foreach(file IN LISTS C_FILES)
    get_filename_component(folder ${file} DIRECTORY)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
      if(line MATCHES "#[ \t]*include[ \t]*\"([^\"/]+)\"")
        set(neighbour ${folder}/${CMAKE_MATCH_1})
        if(neighbour IN_LIST C_FOREIGN)
          list(APPEND messages "${file}: \"${CMAKE_MATCH_1}\" belongs to another layer than ${C_LAYER}")
        endif()
      elseif(line MATCHES "#[ \t]*include[ \t]*<(Qt[A-Za-z0-9]+)/([^>]+)>")
        set(header ${CMAKE_MATCH_1}/${CMAKE_MATCH_2})
        string(REGEX REPLACE "^Qt" "" component ${CMAKE_MATCH_1})
        if(NOT component IN_LIST C_ALLOWED_QT)
          list(APPEND messages "${file}: <${header}> is Qt ${component}, which ${C_LAYER} does not use")
        endif()
      elseif(line MATCHES "#[ \t]*include[ \t]*<(Q[A-Za-z0-9_]+)>")
        set(header ${CMAKE_MATCH_1})
        set(found)
        foreach(dir IN LISTS qt_dirs)
          if(EXISTS ${dir}/${header})
            get_filename_component(component ${dir} NAME)
            string(REGEX REPLACE "^Qt" "" component ${component})
            list(APPEND found ${component})
          endif()
        endforeach()
        if(found)
          set(allowed FALSE)
          foreach(component IN LISTS found)
            if(component IN_LIST C_ALLOWED_QT)
              set(allowed TRUE)
            endif()
          endforeach()
          if(NOT allowed)
            list(JOIN found "/" names)
            list(APPEND messages "${file}: <${header}> is Qt ${names}, which ${C_LAYER} does not use")
          endif()
        endif()
      endif()
    endforeach()
  endforeach()
  set(${out} ${messages} PARENT_SCOPE)
endfunction()

# The Qt components a layer may use: its own and those of the layers below it.
function(ordovan_layer_qt out target)
  get_property(own GLOBAL PROPERTY ORDOVAN_QT_${target})
  get_property(deps GLOBAL PROPERTY ORDOVAN_DEPS_${target})
  set(all ${own})
  foreach(dep IN LISTS deps)
    get_property(known GLOBAL PROPERTY ORDOVAN_LAYER_${dep})
    if(known)
      ordovan_layer_qt(below ${dep})
      list(APPEND all ${below})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES all)
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# The folder that holds every Qt component's headers.
function(ordovan_qt_root out)
  get_target_property(core_dirs Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
  set(root)
  foreach(dir IN LISTS core_dirs)
    if(dir MATCHES "^(.*)/QtCore$")
      set(root ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# Checks every layer made with ordovan_layer; a broken rule stops the configure.
# A header is foreign to a layer when it sits in a folder of the layer's files
# and is neither one of them nor one the layer keeps to itself (EXCLUDE).
function(ordovan_check_layers)
  ordovan_qt_root(qt_root)
  get_property(layers GLOBAL PROPERTY ORDOVAN_LAYERS)
  set(all_messages)
  foreach(layer IN LISTS layers)
    get_property(files GLOBAL PROPERTY ORDOVAN_SOURCES_${layer})
    get_property(private GLOBAL PROPERTY ORDOVAN_PRIVATE_${layer})
    set(folders)
    foreach(file IN LISTS files)
      get_filename_component(folder ${file} DIRECTORY)
      list(APPEND folders ${folder})
    endforeach()
    list(REMOVE_DUPLICATES folders)
    set(foreign)
    foreach(folder IN LISTS folders)
      file(GLOB headers ${folder}/*.h)
      foreach(header IN LISTS headers)
        if(NOT header IN_LIST files AND NOT header IN_LIST private)
          list(APPEND foreign ${header})
        endif()
      endforeach()
    endforeach()
    ordovan_layer_qt(allowed ${layer})
    ordovan_layer_violations(messages LAYER ${layer} FILES ${files} FOREIGN ${foreign}
                             ALLOWED_QT ${allowed} QT_ROOT ${qt_root})
    list(APPEND all_messages ${messages})
  endforeach()
  if(all_messages)
    list(JOIN all_messages "\n  " text)
    message(FATAL_ERROR "Includes that break the layers (docs/architecture.md):\n  ${text}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND PROBE_DIR)
  file(REMOVE_RECURSE ${PROBE_DIR})
  file(WRITE ${PROBE_DIR}/mixed/Lower.cpp
       "#include \"Upper.h\"\n#include <QMessageBox>\n#include <QtWidgets/QLabel>\n#include <QString>\n")
  file(WRITE ${PROBE_DIR}/mixed/Upper.h "#pragma once\n")
  file(WRITE ${PROBE_DIR}/mixed/Kept.cpp "#include \"Own.h\"\n#include <QString>\n#include <QtCore/QList>\n")
  file(WRITE ${PROBE_DIR}/mixed/Own.h "#pragma once\n")
  ordovan_layer_violations(broken LAYER probe_lower FILES ${PROBE_DIR}/mixed/Lower.cpp
                           FOREIGN ${PROBE_DIR}/mixed/Upper.h ALLOWED_QT Core QT_ROOT ${QT_ROOT})
  ordovan_layer_violations(kept LAYER probe_lower FILES ${PROBE_DIR}/mixed/Kept.cpp ${PROBE_DIR}/mixed/Own.h
                           FOREIGN ${PROBE_DIR}/mixed/Upper.h ALLOWED_QT Core QT_ROOT ${QT_ROOT})
  list(LENGTH broken refused)
  foreach(m IN LISTS broken)
    message(STATUS "refused: ${m}")
  endforeach()
  if(NOT refused EQUAL 3 OR kept)
    message(FATAL_ERROR "The layer check refused ${refused} of the probe's 3 broken includes "
                        "and ${kept} of its kept ones.")
  endif()
endif()
