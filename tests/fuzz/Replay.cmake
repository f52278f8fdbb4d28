# ctest's replay of the fuzzing inputs: writes the seeds and the hostile
# corpus into DIR and sends every file through the fuzzing harness.
# cmake -DSEEDS=qmvseeds -DCORPUS=qmvcorpus -DREPLAY=qmvreplay -DDIR=... -P Replay.cmake
file(REMOVE_RECURSE "${DIR}")
foreach(step "${SEEDS};${DIR}/seeds" "${CORPUS};${DIR}/hostile" "${REPLAY};${DIR}/seeds;${DIR}/hostile")
  execute_process(COMMAND ${step} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  message("${output}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${step} failed (${result})")
  endif()
endforeach()
file(REMOVE_RECURSE "${DIR}")
