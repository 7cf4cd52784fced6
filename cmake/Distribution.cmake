# The distribution in dist/, made as a vendor makes theirs: one "payload dist" run of the natively built
# tool, from the sample product and the programs of the kit.
set(dist "${CMAKE_BINARY_DIR}/dist")
set(stage "${CMAKE_BINARY_DIR}/dist-stage")
set(license "${PROJECT_SOURCE_DIR}/assets/license.txt")

# The kit's setup.exe is stripped there by ui/; the payload tool is stripped as the programs are.
add_custom_command(OUTPUT "${QUORVEL_KIT}/Uninstaller.exe" "${QUORVEL_KIT}/payload.exe"
  COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:uninstaller>" "${QUORVEL_KIT}/Uninstaller.exe"
  COMMAND "${CMAKE_OBJCOPY}" --strip-all "$<TARGET_FILE:payload>" "${QUORVEL_KIT}/payload.exe"
  DEPENDS uninstaller payload
  COMMENT "Filling the vendor kit"
  VERBATIM)

# dist never overwrites a distribution: the earlier one goes first. The end-to-end tests compare the
# installed files with the product folder (dist-stage/Setup.dat) and with the uninstaller as built
# (dist-stage/Uninstaller.dat).
add_custom_command(OUTPUT "${dist}/Setup.dat" "${dist}/Uninstaller.dat" "${dist}/setup.exe" "${dist}/license.txt"
  COMMAND "${CMAKE_COMMAND}" -E rm -rf "${dist}" "${stage}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${stage}/Setup.dat" "${stage}/Uninstaller.dat"
  COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:sample_quorvel>" "${stage}/Setup.dat/Quorvel.exe"
  COMMAND "${CMAKE_COMMAND}" -E copy "${QUORVEL_KIT}/Uninstaller.exe" "${stage}/Uninstaller.dat/Uninstaller.exe"
  COMMAND "${QUORVEL_HOST_PAYLOAD}" dist --programs "${QUORVEL_KIT}" "${stage}/Setup.dat" "${license}" "${dist}"
  COMMAND "${CMAKE_COMMAND}" "-DFILE=${dist}/setup.exe" -P "${PROJECT_SOURCE_DIR}/cmake/PrintSize.cmake"
  DEPENDS setup sample_quorvel "${QUORVEL_KIT}/Uninstaller.exe" "${QUORVEL_KIT}/payload.exe" "${license}"
          host_tools "${QUORVEL_HOST_PAYLOAD}"
  COMMENT "Making the distribution"
  VERBATIM)

add_custom_target(distribution ALL DEPENDS "${dist}/Setup.dat" "${dist}/Uninstaller.dat" "${dist}/setup.exe"
  "${dist}/license.txt")
