#!/bin/sh
# The build's rule for a pinned time of day, shared by CMake's HOST_TIME (the Linux and the
# Windows builds, cmake/time_of_day.cmake) and the DOS makefile's DOS_TIME (advert-capture's --time and the page's ?time= keep the same rule, and
# one test holds all of them to one table of cases):
#   time-of-day.sh HH:MM:SS.CC
# Exactly two digits a field, hours 00..23, minutes and seconds 00..59, hundredths 00..99.
# Prints the four numbers as a TimeOfDay initialiser takes them ("21,9,42,17": no leading
# zero, as 08 is no C number); anything else prints nothing and exits 1.
LC_ALL=C
export LC_ALL
case "$1" in
  [0-9][0-9]:[0-9][0-9]:[0-9][0-9].[0-9][0-9]) ;;
  *) exit 1 ;;
esac
awk -v t="$1" 'BEGIN {
  h = substr(t, 1, 2) + 0; m = substr(t, 4, 2) + 0; s = substr(t, 7, 2) + 0; c = substr(t, 10, 2) + 0
  if (h > 23 || m > 59 || s > 59) exit 1
  printf "%d,%d,%d,%d\n", h, m, s, c
}'
