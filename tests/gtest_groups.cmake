# Registers the cases of a GoogleTest program with CTest; run after the program is
# linked (kb_test in CMakeLists.txt here):
#   cmake -D PROGRAM=... -D CTEST_FILE=... -D WORKING_DIRECTORY=... -D TIMEOUT=...
#         -D EACH=ON|OFF -D PART=N -D LABELS=a,b,c -D WAITS_COST=N -P gtest_groups.cmake
# The cases come from the program's --gtest_list_tests. With EACH=ON every case is a
# test of its own, "Suite.Case" (one process per case). Otherwise a test is a suite,
# "PROGRAM:Suite", one process for all its cases, and a suite of more than PART cases
# is cut into parts of about the same size, "PROGRAM:Suite[1/3]" ...; its cases run
# in the order the program runs them.
# Every test gets COST (ctest starts the costly ones first: the number of its cases,
# WAITS_COST for a program labelled waits, whose cases wait in real time) and the marker of
# support/gtest_main.cpp as its skip expression: a test is skipped when a case of it
# was skipped and none failed.
cmake_minimum_required(VERSION 3.20)

execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${status}):\n${listing}")
endif()

# "Suite.  # TypeParam = ..." opens a suite, "  Case  # GetParam() = ..." is a case.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
foreach(line IN LISTS lines)
  string(REGEX REPLACE " *#.*" "" line "${line}")
  if(line MATCHES "^([^ ]+)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    string(MAKE_C_IDENTIFIER "${suite}" key)
    set(cases_${key})
  elseif(line MATCHES "^  ([^ ]+)$" AND DEFINED suite)
    list(APPEND cases_${key} "${CMAKE_MATCH_1}")
  endif()
endforeach()

get_filename_component(program_name "${PROGRAM}" NAME)
string(REPLACE "," ";" LABELS "${LABELS}")
list(REMOVE_ITEM LABELS "")
set(waits OFF)
if("waits" IN_LIST LABELS)
  set(waits ON)
endif()
set(script "")
set(count 0)
macro(add_one name filter cases)
  set(cost ${cases})
  if(waits)
    set(cost ${WAITS_COST})
  endif()
  string(APPEND script "add_test([==[${name}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]"
    " TIMEOUT ${TIMEOUT} COST ${cost} LABELS [==[${LABELS}]==]"
    " SKIP_REGULAR_EXPRESSION [==[kbtest: [0-9]+ of [0-9]+ cases skipped, none failed]==])\n")
  math(EXPR count "${count} + 1")
endmacro()

foreach(suite IN LISTS suites)
  string(MAKE_C_IDENTIFIER "${suite}" key)
  set(cases ${cases_${key}})
  list(LENGTH cases n)
  if(EACH)
    foreach(case IN LISTS cases)
      add_one("${suite}.${case}" "${suite}.${case}" 1)
    endforeach()
  elseif(n LESS_EQUAL PART)
    add_one("${program_name}:${suite}" "${suite}.*" ${n})
  else()
    math(EXPR parts "(${n} + ${PART} - 1) / ${PART}")
    foreach(p RANGE 1 ${parts})
      # cases FIRST to LAST (counted from 0) of N, in PARTS parts of about the same size
      math(EXPR first "(${p} - 1) * ${n} / ${parts}")
      math(EXPR last "${p} * ${n} / ${parts} - 1")
      set(filter "")
      foreach(i RANGE ${first} ${last})
        list(GET cases ${i} case)
        string(APPEND filter ":${suite}.${case}")
      endforeach()
      string(SUBSTRING "${filter}" 1 -1 filter)
      math(EXPR size "${last} - ${first} + 1")
      add_one("${program_name}:${suite}[${p}/${parts}]" "${filter}" ${size})
    endforeach()
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} lists no test")
endif()
file(WRITE "${CTEST_FILE}" "${script}")
