# The distribution in dist/: setup.exe and license.txt (made with setup) and the two payload archives,
# packed from the sample product and the uninstaller by the natively built payload tool.
set(dist "${CMAKE_BINARY_DIR}/dist")
set(stage "${CMAKE_BINARY_DIR}/dist-stage")

add_custom_command(OUTPUT "${dist}/Setup.dat"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${stage}/Setup.dat"
  COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:sample_quorvel>" "${stage}/Setup.dat/Quorvel.exe"
  COMMAND "${QUORVEL_HOST_PAYLOAD}" create "${dist}/Setup.dat" -C "${stage}/Setup.dat" Quorvel.exe
  DEPENDS sample_quorvel host_tools
  COMMENT "Packing Setup.dat"
  VERBATIM)

# The uninstaller travels with the list of the files that Setup.dat installs.
add_custom_command(OUTPUT "${dist}/Uninstaller.dat"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${stage}/Uninstaller.dat"
  COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:uninstaller>" "${stage}/Uninstaller.dat/Uninstaller.exe"
  COMMAND "${QUORVEL_HOST_PAYLOAD}" names "${dist}/Setup.dat" "${stage}/Uninstaller.dat/Uninstaller.lst"
  COMMAND "${QUORVEL_HOST_PAYLOAD}" create "${dist}/Uninstaller.dat" -C "${stage}/Uninstaller.dat"
          Uninstaller.exe Uninstaller.lst
  DEPENDS uninstaller "${dist}/Setup.dat" host_tools
  COMMENT "Packing Uninstaller.dat"
  VERBATIM)

add_custom_target(distribution ALL DEPENDS setup "${dist}/Setup.dat" "${dist}/Uninstaller.dat")
