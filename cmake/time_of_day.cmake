# A pinned time of day for a build (HOST_TIME=HH:MM:SS.CC), read by the build's one rule
# (scripts/time-of-day.sh, which the DOS makefile runs too):
#   time_of_day_numbers(OUT TEXT)  OUT := "H,M,S,C", the four numbers of a TimeOfDay;
#                                  a TEXT that is no time of day stops the configuration.
function(time_of_day_numbers out text)
  execute_process(COMMAND sh ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../scripts/time-of-day.sh "${text}"
    OUTPUT_VARIABLE numbers OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE refused)
  if(refused)
    message(FATAL_ERROR "HOST_TIME must be a time of day HH:MM:SS.CC, not '${text}'")
  endif()
  set(${out} ${numbers} PARENT_SCOPE)
endfunction()
