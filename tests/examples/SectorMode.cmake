# geomutil-demo --sector: one passage of an 8-blade row, its pair checked and
# the annulus read as periodic images. The VTK files are read back by the
# checker and compared with VTK's angular periodic filter (Debian's
# python3-vtk9; the comparison is skipped when it is missing). Under MPI the
# digest must be the serial build's for 1, 2 and 3 ranks. Included from
# CMakeLists.txt, after the variables it sets (launch, digest_demo).
set(sector_args --sector 8)
add_test(NAME examples.demo.sector.run COMMAND geomutil-demo ${sector_args})
set_tests_properties(examples.demo.sector.run PROPERTIES PASS_REGULAR_EXPRESSION "\nall checks passed\n")

set(sector_vtk_dir ${CMAKE_CURRENT_BINARY_DIR}/demo-sector-vtk)
add_test(NAME examples.demo.sector.vtk-clean COMMAND ${CMAKE_COMMAND} -E rm -rf ${sector_vtk_dir})
add_test(NAME examples.demo.sector.vtk COMMAND geomutil-demo ${sector_args} --vtk ${sector_vtk_dir})
add_test(NAME examples.demo.sector.vtk-check COMMAND geomutil-vtk-check --expect-files 2 ${sector_vtk_dir})
set_tests_properties(examples.demo.sector.vtk-clean PROPERTIES FIXTURES_SETUP demo-sector-vtk-dir)
set_tests_properties(examples.demo.sector.vtk PROPERTIES FIXTURES_REQUIRED demo-sector-vtk-dir FIXTURES_SETUP demo-sector-vtk)
set_tests_properties(examples.demo.sector.vtk-check PROPERTIES FIXTURES_REQUIRED demo-sector-vtk)

# The first python3 on PATH whose VTK has the filter, else Debian's, else any.
if(NOT CMAKE_CROSSCOMPILING AND NOT WIN32)
  find_program(GEOMUTIL_PATH_PYTHON3 python3)
  set(sector_python "")
  foreach(candidate ${GEOMUTIL_PATH_PYTHON3} /usr/bin/python3)
    if(EXISTS ${candidate})
      if(NOT sector_python)
        set(sector_python ${candidate})
      endif()
      execute_process(COMMAND ${candidate} -c "import numpy, vtkmodules.vtkFiltersParallel"
        RESULT_VARIABLE imports OUTPUT_QUIET ERROR_QUIET)
      if(imports EQUAL 0)
        set(sector_python ${candidate})
        break()
      endif()
    endif()
  endforeach()
  if(sector_python)
    add_test(NAME examples.demo.sector.angular-periodic-filter
      COMMAND ${sector_python} ${CMAKE_CURRENT_SOURCE_DIR}/CheckAngularPeriodic.py ${sector_vtk_dir} 8)
    # 77: VTK's Python modules are missing, and the script says so.
    set_tests_properties(examples.demo.sector.angular-periodic-filter PROPERTIES
      FIXTURES_REQUIRED demo-sector-vtk SKIP_RETURN_CODE 77)
  else()
    message(STATUS "no python3: the annulus is not compared with VTK's angular periodic filter")
  endif()
endif()

if(GEOMUTIL_DEMO_MPI)
  string(REPLACE ";" "\\;" sector_args_arg "${sector_args}")
  foreach(n 1 2 3)
    string(REPLACE ";" "\\;" launch_arg "${launch};${MPIEXEC_NUMPROC_FLAG};${n}")
    add_test(NAME examples.demo.sector.mpi.np${n}
      COMMAND ${CMAKE_COMMAND} -DSERIAL=$<TARGET_FILE:geomutil-demo-serial> -DDEMO=$<TARGET_FILE:geomutil-demo>
        -DLAUNCH=${launch_arg} -DARGS=${sector_args_arg} -P ${CMAKE_CURRENT_SOURCE_DIR}/CheckRanks.cmake)
    set_tests_properties(examples.demo.sector.mpi.np${n} PROPERTIES
      ENVIRONMENT "OMPI_ALLOW_RUN_AS_ROOT=1;OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1")
  endforeach()
endif()
