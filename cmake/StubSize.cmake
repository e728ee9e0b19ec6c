# Prints the size of the stub program and, with BUDGET set, fails when the
# file is larger: cmake -DSTUB=<exe> [-DBUDGET=<bytes>] -P StubSize.cmake
file(SIZE "${STUB}" size)
math(EXPR kib "(${size} + 1023) / 1024")
if(BUDGET)
  if(size GREATER BUDGET)
    message(FATAL_ERROR "DunvexStub.exe is ${size} bytes (${kib} KiB), over its budget of ${BUDGET} bytes")
  endif()
  message(STATUS "DunvexStub.exe: ${size} bytes, budget ${BUDGET}")
else()
  message(STATUS "DunvexStub.exe: ${size} bytes (${kib} KiB)")
endif()
