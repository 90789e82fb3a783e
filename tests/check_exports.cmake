# Fails unless the shared library exports exactly the ten functions and the version datum.
execute_process(COMMAND nm -D --defined-only ${LIB} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIB}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${out}")
set(names "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^.* " "" name "${line}")
  list(APPEND names "${name}")
endforeach()
list(SORT names)
set(expected QEL_CORE_VERSION qelcore_create_ch_withdraw qelcore_create_deposit
  qelcore_create_refund qelcore_create_report qelcore_create_rollback qelcore_create_sale
  qelcore_create_withdraw qelcore_free_buffer qelcore_get_version qelcore_register_order)
list(SORT expected)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "exported symbols differ:\n  got:      ${names}\n  expected: ${expected}")
endif()
