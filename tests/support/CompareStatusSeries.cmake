# Runs the crowd sandbox headless with a fixed seed and compares the status series it writes with a
# stored one, byte for byte. Used by the hivewalk/golden/* tests:
#   cmake -DHIVEWALK=... -DCITIZENS=N -DSECONDS=S -DSEED=K -DEXPECTED=file.csv -DOUT=out.csv -P this
# The stored series is regenerated only on a deliberate change of the crowd's behaviour.
foreach(var HIVEWALK CITIZENS SECONDS SEED EXPECTED OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CompareStatusSeries: ${var} is not set")
  endif()
endforeach()
get_filename_component(out_dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${out_dir})
file(REMOVE ${OUT})
execute_process(
  COMMAND ${HIVEWALK} --headless --citizens ${CITIZENS} --seconds ${SECONDS} --seed ${SEED} --csv ${OUT}
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "hivewalk exited with ${rc}\n${out}\n${err}")
endif()
if(NOT EXISTS ${OUT})
  message(FATAL_ERROR "hivewalk wrote no status series to ${OUT}\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${EXPECTED} ${OUT} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  file(READ ${EXPECTED} want)
  file(READ ${OUT} got)
  message(FATAL_ERROR "the status series differs from ${EXPECTED}\n--- expected\n${want}--- got\n${got}")
endif()
message(STATUS "status series identical to ${EXPECTED}")
