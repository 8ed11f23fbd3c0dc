# The changelog and the copyright file of the Debian package, made from the project's
# own CHANGELOG.md and LICENSE when the build is configured: the changelog in Debian's
# changelog format, the copyright file in Debian's machine-readable format. Either
# source that cannot be read as expected stops the configuration with the line at fault.

# ZefRfc2822Date(YEAR MONTH DAY OUT): the day at midnight UTC as a changelog's trailer
# writes it, "Thu, 24 Dec 2026 00:00:00 +0000". The day of the week by Sakamoto's method.
function(ZefRfc2822Date year month day out)
  math(EXPR month "${month} + 0")  # "08" as the number 8
  math(EXPR day "${day} + 0")
  set(monthOffsets 0 3 2 5 0 3 5 1 4 6 2 4)
  set(monthNames Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  set(dayNames Sun Mon Tue Wed Thu Fri Sat)
  math(EXPR index "${month} - 1")
  list(GET monthOffsets ${index} offset)
  list(GET monthNames ${index} monthName)
  set(weekYear ${year})
  if(month LESS 3)
    math(EXPR weekYear "${year} - 1")
  endif()
  math(EXPR weekday
    "(${weekYear} + ${weekYear} / 4 - ${weekYear} / 100 + ${weekYear} / 400 + ${offset} + ${day}) % 7")
  list(GET dayNames ${weekday} dayName)
  if(day LESS 10)
    set(day "0${day}")
  endif()
  set(${out} "${dayName}, ${day} ${monthName} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

# ZefWriteIfChanged(PATH TEXT): writes the file only when its text changes, so that a new
# configuration rebuilds nothing made from it.
function(ZefWriteIfChanged path text)
  file(WRITE "${path}.new" "${text}")
  file(COPY_FILE "${path}.new" "${path}" ONLY_IF_DIFFERENT)
  file(REMOVE "${path}.new")
endfunction()

# ZefDebianChangelog(SOURCE OUTPUT PACKAGE VERSION MAINTAINER): the changelog of a native
# package from SOURCE (CHANGELOG.md). Each release heading "## 1.0.0 (2026-12-24)" opens
# an entry; each point "- text" and the lines after it indented by two spaces become the
# entry's "  * text" and its continuation lines; blank lines fall away, and so does all
# before the first heading. The newest release must be VERSION.
function(ZefDebianChangelog source output package version maintainer)
  file(READ "${source}" text)
  string(APPEND text "\n")
  set(changelog "")
  set(trailer "")
  set(newest "")
  set(lineNumber 0)
  # Line by line without CMake lists, so that a semicolon in the text stays one.
  while(NOT text STREQUAL "")
    string(FIND "${text}" "\n" end)
    string(SUBSTRING "${text}" 0 ${end} line)
    math(EXPR end "${end} + 1")
    string(SUBSTRING "${text}" ${end} -1 text)
    math(EXPR lineNumber "${lineNumber} + 1")
    if(line MATCHES "^## ")
      if(NOT line MATCHES "^## ([0-9][0-9A-Za-z.+~]*) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
        message(FATAL_ERROR "${source}:${lineNumber}: a release's heading is \"## VERSION (YYYY-MM-DD)\", not \"${line}\"")
      endif()
      if(newest STREQUAL "")
        set(newest "${CMAKE_MATCH_1}")
      endif()
      set(release "${CMAKE_MATCH_1}")
      ZefRfc2822Date(${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4} date)
      string(APPEND changelog "${trailer}${package} (${release}) unstable; urgency=medium\n\n")
      set(trailer "\n -- ${maintainer}  ${date}\n\n")
    elseif(newest STREQUAL "" OR line STREQUAL "")
      # The title and the words before the first release, or a blank line.
    elseif(line MATCHES "^- (.+)$")
      string(APPEND changelog "  * ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^  ([^ ].*)$")
      string(APPEND changelog "    ${CMAKE_MATCH_1}\n")
    else()
      message(FATAL_ERROR "${source}:${lineNumber}: a release holds points (\"- \") and their lines indented by two spaces, not \"${line}\"")
    endif()
  endwhile()
  if(NOT newest STREQUAL version)
    message(FATAL_ERROR "${source}: the newest release is \"${newest}\", but the project's version is ${version}")
  endif()
  string(REGEX REPLACE "\n\n$" "\n" trailer "${trailer}")
  ZefWriteIfChanged("${output}" "${changelog}${trailer}")
endfunction()

# ZefDebianCopyright(SOURCE OUTPUT PACKAGE): the copyright file from SOURCE (LICENSE, the
# MIT licence), with its copyright line and its text as they stand there. Debian's name
# for this licence is Expat.
function(ZefDebianCopyright source output package)
  file(READ "${source}" text)
  if(NOT text MATCHES "^MIT License\n")
    message(FATAL_ERROR "${source}: the copyright file names the MIT (Expat) licence, but the file does not begin with \"MIT License\"")
  endif()
  if(NOT text MATCHES "\nCopyright \\(c\\) ([^\n]+)\n")
    message(FATAL_ERROR "${source}: no line \"Copyright (c) YEAR HOLDER\"")
  endif()
  set(holder "${CMAKE_MATCH_1}")
  string(FIND "${text}" "Permission is hereby granted" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "${source}: no licence text beginning \"Permission is hereby granted\"")
  endif()
  string(SUBSTRING "${text}" ${start} -1 licence)
  # Each line of the text one space in; a blank line as " .".
  string(STRIP "${licence}" licence)
  string(REGEX REPLACE "\n\n" "\n.\n" licence "${licence}")
  string(REPLACE "\n" "\n " licence "${licence}")
  ZefWriteIfChanged("${output}"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${package}

Files: *
Copyright: ${holder}
License: Expat
 ${licence}
")
endfunction()
