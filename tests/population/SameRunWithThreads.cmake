# Runs the crowd sandbox twice with the same seed, once with one worker thread and once with several,
# and fails unless the two status series are byte for byte the same. ARGS holds the run's options.
separate_arguments(args UNIX_COMMAND "${ARGS}")
file(MAKE_DIRECTORY ${OUT})
foreach(threads 1 6)
  execute_process(COMMAND ${HIVEWALK} --headless ${args} --threads ${threads} --csv ${OUT}/threads${threads}.csv
                  RESULT_VARIABLE rc OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "hivewalk --threads ${threads} failed (${rc})")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/threads1.csv ${OUT}/threads6.csv RESULT_VARIABLE diff)
file(READ ${OUT}/threads1.csv series)
string(LENGTH "${series}" size)
if(NOT diff EQUAL 0)
  message(FATAL_ERROR "the runs with 1 and 6 threads differ (${OUT})")
elseif(size LESS 200)
  message(FATAL_ERROR "the run wrote no series (${OUT}/threads1.csv)")
endif()
