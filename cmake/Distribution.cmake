# The distribution in dist/: setup.exe and license.txt (made with setup) and the two payload archives,
# packed from the sample product and the uninstaller by the natively built payload tool.
set(dist "${CMAKE_BINARY_DIR}/dist")
set(stage "${CMAKE_BINARY_DIR}/dist-stage")

function(quorvel_pack archive program name)
  add_custom_command(OUTPUT "${dist}/${archive}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${stage}/${archive}"
    COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:${program}>" "${stage}/${archive}/${name}"
    COMMAND "${QUORVEL_HOST_PAYLOAD}" create "${dist}/${archive}" -C "${stage}/${archive}" "${name}"
    DEPENDS ${program} host_tools
    COMMENT "Packing ${archive}"
    VERBATIM)
endfunction()

quorvel_pack(Setup.dat sample_quorvel Quorvel.exe)
quorvel_pack(Uninstaller.dat uninstaller Uninstaller.exe)
add_custom_target(distribution ALL DEPENDS setup "${dist}/Setup.dat" "${dist}/Uninstaller.dat")
