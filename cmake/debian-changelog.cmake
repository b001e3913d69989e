# Writes CHANGELOG.md (Keep a Changelog) as a Debian changelog, the form a
# package's changelog.gz must have:
#   cmake -DINPUT=CHANGELOG.md -DOUTPUT=changelog -DPACKAGE=veltrane
#         -DMAINTAINER="Name <address>" -P debian-changelog.cmake
# Each "## [version] - YYYY-MM-DD" section becomes one entry, its "- " items
# the entry's "* " items; the "### Added" headings and the preamble are left out.
file(STRINGS "${INPUT}" lines)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(days Sun Mon Tue Wed Thu Fri Sat)

# The RFC 2822 date Debian wants, at midnight UTC, of YYYY-MM-DD.
function(rfc2822_date iso result)
  string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" _ "${iso}")
  math(EXPR year "${CMAKE_MATCH_1}")
  math(EXPR month "${CMAKE_MATCH_2}")
  math(EXPR day "${CMAKE_MATCH_3}")
  # Sakamoto's rule for the day of the week.
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${month} - 1")
  list(GET offsets ${index} offset)
  set(y ${year})
  if(month LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
  list(GET days ${weekday} weekday_name)
  list(GET months ${index} month_name)
  set(${result} "${weekday_name}, ${CMAKE_MATCH_3} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

set(text "")
set(trailer "")
foreach(line IN LISTS lines)
  if(line MATCHES "^## \\[([^]]+)\\] - ([0-9-]+)")
    rfc2822_date("${CMAKE_MATCH_2}" date)
    string(APPEND text "${trailer}${PACKAGE} (${CMAKE_MATCH_1}) unstable; urgency=medium\n\n")
    set(trailer "\n -- ${MAINTAINER}  ${date}\n\n")
  elseif(trailer STREQUAL "" OR line MATCHES "^#" OR line STREQUAL "")
  elseif(line MATCHES "^- (.*)")
    string(APPEND text "  * ${CMAKE_MATCH_1}\n")
  else()
    string(STRIP "${line}" line)
    string(APPEND text "    ${line}\n")
  endif()
endforeach()
string(REGEX REPLACE "\n\n$" "\n" trailer "${trailer}")
file(WRITE "${OUTPUT}" "${text}${trailer}")
