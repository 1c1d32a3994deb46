# Checks that the last install of the package (made by the install test)
# put geomutil-demo into bin/ exactly when GEOMUTIL_INSTALL_DEMO asked for
# it: a library package puts no program of its own on a user's path unless
# told to. The install manifest lists what that install wrote, so files left
# in the prefix by an earlier install do not count.
#   cmake -DMANIFEST=<build dir>/install_manifest.txt -DBINDIR=<bin dir> -DWANTED=<ON|OFF> -P CheckDemoInstall.cmake
if(NOT EXISTS ${MANIFEST})
  message(FATAL_ERROR "no install manifest at ${MANIFEST}")
endif()
file(STRINGS ${MANIFEST} installed REGEX "/${BINDIR}/geomutil-demo(\\.exe)?$")
if(WANTED AND NOT installed)
  message(FATAL_ERROR "GEOMUTIL_INSTALL_DEMO is ON, but the install did not write ${BINDIR}/geomutil-demo")
elseif(NOT WANTED AND installed)
  message(FATAL_ERROR "GEOMUTIL_INSTALL_DEMO is OFF, but the install wrote ${installed}")
endif()
