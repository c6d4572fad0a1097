# Run by CPack once the Debian package is made (CPACK_POST_BUILD_SCRIPTS).
#
# CPack gives a package maintainer scripts that run ldconfig whenever it holds
# a shared object in a folder below /usr/lib, and the print module PM01.so is
# one, in the program folder /usr/lib/ordovan. It is no library of the system:
# the program loads it by its full path, so the system's library cache has
# nothing to learn of it and the scripts only cost each installation a run of
# ldconfig. They are the package's only maintainer scripts, so the package is
# made again from its own contents without them.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(tree ${deb}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb --raw-extract ${deb} ${tree} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-deb --raw-extract ${deb}: ${rc}")
  endif()
  foreach(script postinst postrm)
    if(NOT EXISTS ${tree}/DEBIAN/${script})
      continue()
    endif()
    file(READ ${tree}/DEBIAN/${script} text OFFSET 0 LIMIT 4096)
    string(REGEX REPLACE "#[^\n]*\n|set -e|if \\[ \"\\$1\" = \"[a-z]+\" \\]; then|ldconfig|fi|[ \t\n]" "" rest "${text}")
    if(NOT rest STREQUAL "")
      message(FATAL_ERROR "${script} does more than run ldconfig:\n${text}")
    endif()
    file(REMOVE ${tree}/DEBIAN/${script})
  endforeach()
  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build ${tree} ${deb} RESULT_VARIABLE rc
                  OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-deb --build ${tree}: ${rc}")
  endif()
  file(REMOVE_RECURSE ${tree})
endforeach()
