# The installed library as the imported target qelcore::qelcore.
include("${CMAKE_CURRENT_LIST_DIR}/qelcoreTargets.cmake")
