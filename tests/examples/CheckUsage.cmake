# Runs geomutil-demo with bad arguments and checks that each is refused with
# exit status 2, a message naming the fault and the usage text; --help must
# print the usage text and succeed.
#   cmake -DDEMO=<path of geomutil-demo> [-DEMULATOR=<runner, e.g. wine>] -P CheckUsage.cmake
# A Windows program run under an emulator ends its lines with "\r\n"; the
# texts are compared with the "\r" taken out.

# Each case: the arguments (separated by blanks), "|", the expected message.
set(cases
  "--cells|--cells needs a value"
  "--cells abc|--cells: expected a whole number, got \"abc\""
  "--cells 12x|--cells: expected a whole number, got \"12x\""
  "--cells 5|--cells: 5 is outside 16 to 50000000"
  "--cells 99999999999999999999999|--cells: 99999999999999999999999 is too large"
  "--steps -1|--steps: expected a whole number, got \"-1\""
  "--rpm|--rpm needs a value"
  "--rpm fast|--rpm: expected revolutions per minute, got \"fast\""
  "--rpm 12rpm|--rpm: expected revolutions per minute, got \"12rpm\""
  "--rpm 0|--rpm: the speed must be non-zero and at most 1000000 either way, got \"0\""
  "--rpm -2e6|--rpm: the speed must be non-zero and at most 1000000 either way, got \"-2e6\""
  "--rpm nan|--rpm: the speed must be non-zero and at most 1000000 either way, got \"nan\""
  "--threads 0|--threads: 0 is outside 1 to 256"
  "--threads x|--threads: expected a whole number, got \"x\""
  "--memory-limit 12Q|--memory-limit: expected a whole number, got \"12Q\""
  "--memory-limit 99999999999G|--memory-limit: 99999999999G is too large"
  "--vtk|--vtk needs a value"
  "--cuts 10,x|--cuts: expected angles in degrees separated by commas, got \"10,x\""
  "--cuts 10,,20|--cuts: expected angles in degrees separated by commas, got \"10,,20\""
  "--cuts 20,10|--cuts: the angles must ascend strictly between 0 and 360, got \"20,10\""
  "--cuts 360|--cuts: the angles must ascend strictly between 0 and 360, got \"360\""
  "--sector 0|--sector: 0 is outside 1 to 1000"
  "--sector|--sector needs a value"
  "--frobnicate|unknown argument \"--frobnicate\""
)

set(failed 0)
foreach(case IN LISTS cases)
  string(FIND "${case}" "|" bar)
  string(SUBSTRING "${case}" 0 ${bar} arguments)
  math(EXPR start "${bar} + 1")
  string(SUBSTRING "${case}" ${start} -1 message)
  separate_arguments(arguments UNIX_COMMAND "${arguments}")
  execute_process(COMMAND ${EMULATOR} ${DEMO} ${arguments} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE "\r" "" err "${err}")
  string(FIND "${err}" "geomutil-demo: ${message}\n" hasMessage)
  string(FIND "${err}" "usage: geomutil-demo" hasUsage)
  if(NOT status EQUAL 2 OR hasMessage EQUAL -1 OR hasUsage EQUAL -1 OR NOT out STREQUAL "")
    message(SEND_ERROR "arguments [${arguments}]: status ${status}, expected 2 and \"${message}\"; stderr:\n${err}")
    set(failed 1)
  endif()
endforeach()

execute_process(COMMAND ${EMULATOR} ${DEMO} --help RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REPLACE "\r" "" out "${out}")
string(FIND "${out}" "usage: geomutil-demo [--cells N]" hasUsage)
if(NOT status EQUAL 0 OR hasUsage EQUAL -1)
  message(SEND_ERROR "--help: status ${status}; stdout:\n${out}")
  set(failed 1)
endif()
if(failed)
  message(FATAL_ERROR "geomutil-demo accepted or misreported bad arguments")
endif()
