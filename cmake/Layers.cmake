# qb_layer(NAME SOURCES files... [POSIX files...] [WINDOWS files...]
#          [LINK deps...]): a static library of the listed sources of the
# calling folder, with the project root on the include path, so sources
# include "layer/File.h". The per-OS sources are chosen here, by the build,
# never by an #ifdef in a body: POSIX on Linux and the like, WINDOWS on
# Windows. Every source is named, so a new file is a visible change.
function(qb_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;POSIX;WINDOWS;LINK")
  set(sources ${arg_SOURCES})
  if(WIN32)
    list(APPEND sources ${arg_WINDOWS})
  else()
    list(APPEND sources ${arg_POSIX})
  endif()
  list(TRANSFORM sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${arg_LINK})
endfunction()
