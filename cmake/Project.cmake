# Compiler settings shared by every target of our own (never applied to third-party code).
function(quorvel_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(QUORVEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(WIN32)
    # Unicode throughout: the bare names of the system's functions are their W forms.
    target_compile_definitions(${target} PRIVATE NOMINMAX UNICODE _UNICODE _WIN32_WINNT=0x0601 WINVER=0x0601)
    # Lets the linker drop what a program does not use. Optimised for size: the run's time is the file
    # system's and the inflaters' (third-party code, built for speed), not this code's. No IPA-SRA: its
    # clones of the C++ library's inline functions are private copies in each object that calls them,
    # which MinGW's linker keeps with the object's .eh_frame: some 35 KiB in each program.
    target_compile_options(${target} PRIVATE -Os -fno-ipa-sra -ffunction-sections -fdata-sections)
  endif()
endfunction()

# Host tests run under AddressSanitizer and UndefinedBehaviorSanitizer.
set(QUORVEL_SANITIZE_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
