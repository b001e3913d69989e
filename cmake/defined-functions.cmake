# Fails unless every function named is defined in the objects and archives
# given, so that a list of mangled names (the web build's functions allowed
# to catch) cannot go stale silently when a function is renamed or moved:
#   cmake -DNM=emnm -DNAMES=name,name... -P defined-functions.cmake FILE...
string(REPLACE "," ";" names "${NAMES}")
# The files: every argument after the script's own path.
set(files "")
set(afterScript FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(index RANGE 1 ${last})
  if(afterScript)
    list(APPEND files "${CMAKE_ARGV${index}}")
  elseif(CMAKE_ARGV${index} STREQUAL "-P")
    set(afterScript TRUE)
  endif()
endforeach()
list(REMOVE_AT files 0)
execute_process(COMMAND ${NM} ${files} OUTPUT_VARIABLE symbols RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} failed: ${errors}")
endif()
foreach(name IN LISTS names)
  string(REGEX MATCH "[0-9a-f]+ [Tt] ${name}\n" found "${symbols}")
  if(NOT found)
    message(FATAL_ERROR "the function ${name}, allowed to catch in the web build, is defined nowhere: "
                        "renamed or moved? Update VELTRANE_WEB_CATCHING in src/CMakeLists.txt.")
  endif()
endforeach()
