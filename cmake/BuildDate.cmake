# Writes the build date for the About window into OUTPUT: today's date, or
# the one SOURCE_DATE_EPOCH gives when a package is built reproducibly. The
# file changes only when the date does, so a build on the same day compiles
# nothing anew.
string(TIMESTAMP ORDOVAN_BUILD_DATE "%Y-%m-%d" UTC)
file(CONFIGURE OUTPUT "${OUTPUT}"
     CONTENT "#pragma once\n// Generated at every build by cmake/BuildDate.cmake.\n#define ORDOVAN_BUILD_DATE \"${ORDOVAN_BUILD_DATE}\"\n")
