# The program runs for the whole desktop session and parses what comes over the network, so the
# release builds carry Debian's usual hardening: a stack protector, stack-clash probes, fortified
# libc calls, control-flow protection where the target has it, a position-independent executable
# and a GOT made read-only before main(). The sanitizer builds keep their own instrumentation
# alone. tests/build/check-hardening.sh reads the result back from the built program.

# On Windows (mingw-w64): the stack protector, and an image Windows may load anywhere (ASLR with
# 64-bit entropy) with its data never executable. GCC 12's mingw back end crashes on stack-clash
# probes; RELRO and PIE belong to ELF.
if(WIN32)
    add_compile_options(-fstack-protector-strong)
    add_link_options(-fstack-protector-strong LINKER:--dynamicbase,--nxcompat,--high-entropy-va)
    return()
endif()

include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "MORVEX_HAS${flag}" has_flag)
    check_cxx_compiler_flag(${flag} ${has_flag})
    if(${has_flag})
        add_compile_options(${flag})
    endif()
endforeach()
# -fcf-protection exists on x86 only; the hardening test asks for its ELF note when it was used.
set(MORVEX_CF_PROTECTION ${MORVEX_HAS_fcf_protection})

# glibc's checked calls need the optimiser (it warns without it), so not in a Debug build. The
# -U first keeps a compiler that defines the macro itself from warning about the redefinition.
add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")

# Full RELRO: relocations resolved at start (now), then the GOT made read-only (relro).
check_linker_flag(CXX "LINKER:-z,relro,-z,now" MORVEX_HAS_FULL_RELRO)
if(MORVEX_HAS_FULL_RELRO)
    add_link_options(LINKER:-z,relro,-z,now)
endif()

# With policy CMP0083 NEW (cmake_minimum_required 3.25 sets it) POSITION_INDEPENDENT_CODE puts
# -pie on the executables' link line, not only -fPIE on their compile lines.
check_pie_supported(OUTPUT_VARIABLE pie_output LANGUAGES CXX)
if(CMAKE_CXX_LINK_PIE_SUPPORTED)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
else()
    message(WARNING "morvex: the linker cannot build a position-independent executable: ${pie_output}")
endif()
