# The payload tool built natively inside a Windows build tree, so that the build can pack archives.
include(ExternalProject)
set(QUORVEL_HOST_TOOLS "${CMAKE_BINARY_DIR}/host-tools")
ExternalProject_Add(host_tools
  SOURCE_DIR "${PROJECT_SOURCE_DIR}"
  BINARY_DIR "${QUORVEL_HOST_TOOLS}"
  CMAKE_ARGS
    -DQUORVEL_TOOLS_ONLY=ON
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DCMAKE_C_COMPILER=gcc
    -DCMAKE_CXX_COMPILER=g++
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS "${QUORVEL_HOST_TOOLS}/tools/payload"
  LOG_CONFIGURE ON)
set(QUORVEL_HOST_PAYLOAD "${QUORVEL_HOST_TOOLS}/tools/payload")
