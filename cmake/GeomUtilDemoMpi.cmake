# Whether geomutil-demo is built with MPI, for runs under mpirun: on when
# CMake finds MPI. Included by examples/ (which builds it) and by the tests
# (which run it on several ranks, and are configured first). Only the demo
# links MPI, never the libraries.
find_package(MPI COMPONENTS CXX QUIET)
option(GEOMUTIL_DEMO_MPI "Build geomutil-demo with MPI, for runs under mpirun" ${MPI_CXX_FOUND})
if(GEOMUTIL_DEMO_MPI AND NOT MPI_CXX_FOUND)
  message(FATAL_ERROR "GEOMUTIL_DEMO_MPI is ON but no MPI was found (on Debian: openmpi-bin libopenmpi-dev)")
endif()
