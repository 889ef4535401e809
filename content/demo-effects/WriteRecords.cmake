# Turns a text file into a file of 32-byte configuration records: every line
# that is not empty and does not start with '#' becomes one record of 29 text
# columns, ';' in column 29 and CR LF. A line longer than 29 characters is an error, so no
# value is ever cut off silently.
#   cmake -DSOURCE=<text file> -DDESTINATION=<record file> -P WriteRecords.cmake
if(NOT DEFINED SOURCE OR NOT DEFINED DESTINATION)
  message(FATAL_ERROR "WriteRecords.cmake needs SOURCE and DESTINATION")
endif()

file(STRINGS "${SOURCE}" lines ENCODING UTF-8)
string(ASCII 13 cr)
string(ASCII 10 lf)
set(records "")
set(number 0)
foreach(line IN LISTS lines)
  math(EXPR number "${number} + 1")
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  string(LENGTH "${line}" length)
  if(length GREATER 29)
    message(FATAL_ERROR "${SOURCE}:${number}: longer than the 29 columns of a record: '${line}'")
  endif()
  set(padded "${line}")
  while(length LESS 29)
    string(APPEND padded " ")
    math(EXPR length "${length} + 1")
  endwhile()
  string(APPEND records "${padded};${cr}${lf}")
endforeach()

get_filename_component(folder "${DESTINATION}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
# Written beside the destination, then moved over it in one step.
file(WRITE "${DESTINATION}.tmp" "${records}")
file(RENAME "${DESTINATION}.tmp" "${DESTINATION}")
