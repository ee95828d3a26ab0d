# XmlLite for the markup reader. mingw-w64 10 (Debian 12) has xmllite.h but no import library for
# xmllite.dll; one is made here with dlltool from the two functions the reader calls
# (xmllite.def). The system loads the DLL as it loads any other (every Windows since Vista has it,
# and Wine too), the calls stay plain typed calls, and once mingw-w64 ships libxmllite.a this file
# becomes a link by name.
if(CMAKE_DLLTOOL)
    set(MORVEX_DLLTOOL ${CMAKE_DLLTOOL})
else()
    find_program(MORVEX_DLLTOOL NAMES x86_64-w64-mingw32-dlltool dlltool REQUIRED)
endif()
set(MORVEX_XMLLITE_IMPORT ${CMAKE_CURRENT_BINARY_DIR}/libxmllite.a)
add_custom_command(
    OUTPUT ${MORVEX_XMLLITE_IMPORT}
    COMMAND ${MORVEX_DLLTOOL} --input-def ${CMAKE_CURRENT_SOURCE_DIR}/windows/xmllite.def
            --output-lib ${MORVEX_XMLLITE_IMPORT}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/windows/xmllite.def
    COMMENT "Making the import library for xmllite.dll"
    VERBATIM)
add_custom_target(morvex_xmllite_import DEPENDS ${MORVEX_XMLLITE_IMPORT})
