# Runs the frames tour and keeps what it prints for the suite that checks it.
#   cmake -DTOUR=<path of frames-tour> -DOUTPUT=<file> [-DEMULATOR=<runner>] -P RunFramesTour.cmake
execute_process(COMMAND ${EMULATOR} ${TOUR} RESULT_VARIABLE status OUTPUT_FILE ${OUTPUT} ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "frames-tour failed (${status}):\n${err}")
endif()
