# The seed the ranking file's key is derived from, a build setting. A build with another
# seed derives another key, so it reads the files of this one as damaged (default table).
set(KOTARUN_RANKING_KEY_SEED "3A9F1C7E52D04B86E1297FA4C05D8B63" CACHE STRING
    "Ranking file key seed: 16 bytes as 32 hex digits")
string(LENGTH "${KOTARUN_RANKING_KEY_SEED}" kotarun_seed_length)
if(NOT kotarun_seed_length EQUAL 32 OR NOT KOTARUN_RANKING_KEY_SEED MATCHES "^[0-9A-Fa-f]+$")
  message(FATAL_ERROR
    "KOTARUN_RANKING_KEY_SEED must be exactly 32 hex digits (16 bytes), "
    "got \"${KOTARUN_RANKING_KEY_SEED}\" (${kotarun_seed_length} characters).")
endif()
# Only the key's source sees the value, so changing it rebuilds that one file.
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/ranking_key.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "KOTARUN_RANKING_KEY_SEED=\"${KOTARUN_RANKING_KEY_SEED}\"")
