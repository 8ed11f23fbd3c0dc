# Sourced first by every test script. A test that needs a program the build did not find
# when it was configured (tests/CMakeLists.txt names them in ZEF_MISSING_TOOLS) is
# skipped: exit code 77, which ctest counts as a skip, and a line that says why.
if [ -n "${ZEF_MISSING_TOOLS:-}" ]; then
  echo "skipped: needs ${ZEF_MISSING_TOOLS}, which the build did not find when configured"
  exit 77
fi
