# Builds the fuzz targets the way the README's fuzz command does (clang, libFuzzer, ASan + UBSan) in a
# folder of the calling build tree, so a change that breaks that build fails the tests. Unoptimised,
# which compiles several times faster and meets the same compiler checks; the folder is kept, so later
# runs only rebuild what changed.
#   cmake -DSOURCE=... -DBINARY=... -DCLANG=... -DCLANGXX=... -DTARGETS=a,b -DJOBS=N -P BuildCheck.cmake
if(NOT EXISTS ${BINARY}/CMakeCache.txt)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env CC=${CLANG} CXX=${CLANGXX}
            ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G Ninja -DHP_FUZZ=ON -DBUILD_TESTING=OFF
            -DCMAKE_BUILD_TYPE=Debug
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "configuring the fuzz build failed")
  endif()
endif()
string(REPLACE "," ";" names "${TARGETS}")
set(targets)
foreach(t IN LISTS names)
  list(APPEND targets fuzz-${t})
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} -j ${JOBS} --target ${targets} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building the fuzz targets failed")
endif()
